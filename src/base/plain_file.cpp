#include "base/plain_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace muatan {

namespace fs = std::filesystem;

namespace {

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  fs::path result = path;
  result += std::string(suffix);
  return result;
}

bool Taken(const fs::path& candidate, std::initializer_list<std::string_view> companions) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(candidate, ec))) return true;
  for (std::string_view s : companions)
    if (fs::exists(fs::symlink_status(WithSuffix(candidate, s), ec))) return true;
  return false;
}

const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISDIR(mode)) return "a folder";
  return "not a plain file";
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

}  // namespace

fs::path AsideName(const fs::path& path, std::string_view tag, std::initializer_list<std::string_view> companions) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const fs::path base = WithSuffix(path, std::string(tag) + stamp);
  fs::path target = base;
  for (int n = 2; Taken(target, companions); ++n) target = WithSuffix(base, "-" + std::to_string(n));
  return target;
}

PlainFileCheck KeepPlainFile(const fs::path& path, FolderThere folder) {
  PlainFileCheck check;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return check;  // absent
    check.outcome = PlainFileCheck::Outcome::kRefused;
    check.error = std::string("it cannot be looked at: ") + std::strerror(errno);
    return check;
  }
  if (S_ISREG(st.st_mode) || (S_ISDIR(st.st_mode) && folder == FolderThere::kLeave)) {
    check.outcome = PlainFileCheck::Outcome::kPlain;
    return check;
  }
  check.found = KindOf(st.st_mode);
  const fs::path target = AsideName(path, ".not-a-file-");
  if (std::rename(path.c_str(), target.c_str()) != 0) {
    check.outcome = PlainFileCheck::Outcome::kRefused;
    check.error = "cannot rename it to " + Quoted(target) + ": " + std::strerror(errno);
    return check;
  }
  check.outcome = PlainFileCheck::Outcome::kMovedAside;
  check.movedTo = target;
  return check;
}

std::string PlainFileCheck::Message(const fs::path& path) const {
  switch (outcome) {
    case Outcome::kPlain:
    case Outcome::kAbsent: return {};
    case Outcome::kMovedAside:
      return Quoted(path) + " was " + found + ", not a file; moved it to " + Quoted(movedTo) + " and left it unread";
    case Outcome::kRefused:
      if (found.empty()) return Quoted(path) + " is left unused (" + error + ")";
      return Quoted(path) + " is " + found + ", not a file, and is left unused (" + error + ")";
  }
  return {};
}

}  // namespace muatan
