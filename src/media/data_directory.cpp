#include "media/data_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/log.h"
#include "base/plain_file.h"
#include "media/game_file.h"

namespace muatan {

namespace {

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Reads errno, so call it before anything else that may change errno.
std::string SysError(const char* op) { return std::string(op) + " failed: " + std::strerror(errno); }

// True when `inner` is `outer` or below it; both are normalised absolute paths.
bool IsWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  // Compares whole path parts, not characters: "/data/a.png" is within "/data", but "/database" is
  // not, though its text begins the same way.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

Result<std::filesystem::path> PathInside(const std::filesystem::path& root, std::string_view relative,
                                         std::string_view what) {
  using R = Result<std::filesystem::path>;
  const std::string name = Quoted(relative);
  if (root.empty()) return R::Fail("no " + std::string(what) + ": " + name + " cannot be reached");
  if (relative.empty()) return R::Fail("an empty name does not name a file in the " + std::string(what));
  // c_str() ends at a NUL, so the system would open a shorter name than the one checked here.
  if (relative.find('\0') != std::string_view::npos) return R::Fail(name + " holds a NUL character");
  const std::filesystem::path rel(relative);
  // `root / rel` drops the root when `rel` is absolute.
  if (rel.is_absolute() || relative.front() == '/') return R::Fail(name + " is an absolute path, refused");
  // Refused wherever it stands, so even "a/../b", which would stay inside, is an error.
  for (const auto& part : rel)
    if (part == "..") return R::Fail(name + " leaves the " + std::string(what) + ", refused");

  const std::filesystem::path full = root / rel;
  // Links that exist on the way are followed; where they lead must still be inside.
  std::error_code ec;
  // weakly_canonical resolves the part that exists and keeps the rest, so a file yet to be created
  // can be checked too. The root is resolved as well, because it may itself be reached through a
  // link.
  const std::filesystem::path realRoot = std::filesystem::weakly_canonical(root, ec);
  if (ec) return R::Fail("the " + std::string(what) + " cannot be looked at: " + ec.message());
  const std::filesystem::path realFull = std::filesystem::weakly_canonical(full, ec);
  if (ec) return R::Fail(name + " cannot be looked at: " + ec.message());
  // The root itself is no file inside it: the name "." ends here.
  if (!IsWithin(realFull, realRoot) || realFull == realRoot)
    return R::Fail(name + " leads out of the " + std::string(what) + " through a link, refused");
  return full;
}

DataDirectory::DataDirectory(std::filesystem::path root, FileOps& ops) : root_(std::move(root)), ops_(&ops) {}

Result<std::filesystem::path> DataDirectory::Resolve(std::string_view relative) const {
  Result<std::filesystem::path> path = PathInside(root_, relative, "data directory");
  if (!path) return path;
  if (Status plain = KeepPlain(*path); !plain) return Result<std::filesystem::path>::Fail(plain.Error());
  return path;
}

Status DataDirectory::KeepPlain(const std::filesystem::path& path) const {
  const PlainFileCheck check = KeepPlainFile(path, FolderThere::kLeave);
  if (!check.Usable()) return Status::Fail(check.Message(path));
  if (check.outcome == PlainFileCheck::Outcome::kMovedAside && log_)
    log_->Warning("data directory: " + check.Message(path));
  return Status::Success();
}

// "SkinImg/TrukAPF.png" gives "SkinImg/.TrukAPF.png.writing". Staying in the same folder keeps the
// rename within one file system, where it can replace the old file in one step.
std::filesystem::path DataDirectory::TemporaryFor(const std::filesystem::path& file) {
  return file.parent_path() / ("." + file.filename().string() + ".writing");
}

Result<bool> DataDirectory::Exists(std::string_view relative) const {
  Result<std::filesystem::path> path = Resolve(relative);
  if (!path) return Result<bool>::Fail(path.Error());
  struct stat st {};
  if (::stat(path->c_str(), &st) == 0) return true;
  // ENOTDIR means a part on the way is a plain file, as in "a.png/b", so nothing can exist below
  // it.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return Result<bool>::Fail(Quoted(relative) + " cannot be looked at: " + std::strerror(errno));
}

Result<std::vector<uint8_t>> DataDirectory::Read(std::string_view relative, uint64_t maxBytes) const {
  using R = Result<std::vector<uint8_t>>;
  Result<std::filesystem::path> path = Resolve(relative);
  if (!path) return R::Fail(path.Error());
  // Never through a link, and never waiting on a FIFO put there since Resolve looked.
  return ReadGameFile(*path, maxBytes, Quoted(relative) + " in the data directory", Links::Refuse);
}

Status DataDirectory::Write(std::string_view relative, std::string_view text) const {
  return Write(relative, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Climbs until it meets an existing folder or root_, then creates on the way back, outermost
// first. With only "/d" present, "/d/a/b" makes "a", syncs "/d", makes "b", then syncs "/d/a".
Status DataDirectory::MakeFolders(const std::filesystem::path& folder, const std::string& what) const {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return Status::Success();
  if (folder != root_ && folder.has_parent_path())
    if (Status parent = MakeFolders(folder.parent_path(), what); !parent) return parent;
  // EEXIST is accepted because another process may have made the folder since the check above.
  if (ops_->MakeDir(folder.c_str(), 0755) != 0 && errno != EEXIST) return Status::Fail(what + SysError("mkdir"));
  // The new folder's entry must reach the disk too, or a crash could lose the file inside it.
  return SyncFolder(folder.parent_path(), what);
}

Status DataDirectory::SyncFolder(const std::filesystem::path& folder, const std::string& what) const {
  const int fd = ops_->Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return Status::Fail(what + SysError("open of the folder"));
  const bool synced = ops_->Sync(fd) == 0;
  // The text is built before Close(), which may change errno.
  const std::string error = synced ? "" : SysError("sync of the folder");
  ops_->Close(fd);
  return synced ? Status::Success() : Status::Fail(what + error);
}

Status DataDirectory::Write(std::string_view relative, std::span<const uint8_t> bytes) const {
  Result<std::filesystem::path> path = Resolve(relative);
  if (!path) return Status::Fail(path.Error());
  const std::string what = "cannot write " + Quoted(relative) + " in the data directory: ";
  if (!path->has_filename()) return Status::Fail(what + "not a file name");
  if (Status made = MakeFolders(path->parent_path(), what); !made) return made;

  // A temporary left by a writer killed earlier is simply overwritten.
  const std::filesystem::path temp = TemporaryFor(*path);
  if (Status plain = KeepPlain(temp); !plain) return Status::Fail(what + plain.Error());
  const int fd = ops_->Open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Status::Fail(what + SysError("open"));
  auto abandon = [&](const std::string& error, bool open) {
    if (open) ops_->Close(fd);
    ops_->Unlink(temp.c_str());
    return Status::Fail(what + error);
  };
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ops_->Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon(n < 0 ? SysError("write") : "write wrote nothing", true);
    done += static_cast<size_t>(n);
  }
  if (ops_->Sync(fd) != 0) return abandon(SysError("sync"), true);
  if (ops_->Close(fd) != 0) return abandon(SysError("close"), false);
  if (ops_->Rename(temp.c_str(), path->c_str()) != 0) return abandon(SysError("rename"), false);
  // The file is whole in place now; the folder sync makes the rename itself last.
  return SyncFolder(path->parent_path(), what);
}

}  // namespace muatan
