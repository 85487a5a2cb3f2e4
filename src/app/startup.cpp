#include "app/startup.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/plain_file.h"
#include "store/keys.h"
#include "store/pref_store.h"

namespace muatan {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempPrefix = "muatan-temp-";

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The owner pid in a temporary folder's name; 0 when the name is not one of ours.
pid_t OwnerOf(const std::string& name) {
  if (!name.starts_with(kTempPrefix)) return 0;
  std::string_view rest = std::string_view(name).substr(kTempPrefix.size());
  long long pid = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
  // The number must be positive and followed by '-': "muatan-temp-4211-Ab3xYz" gives 4211, while
  // "muatan-temp-4211" gives 0. Zero and negative ids are refused because kill() would take them
  // as process groups.
  if (ec != std::errc() || end == rest.data() || end == rest.data() + rest.size() || *end != '-' || pid <= 0)
    return 0;
  return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only tests that the process exists. Any error but ESRCH, such as
// no permission to signal another user's process, counts as running, so its folder stays.
bool Running(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

void TakeHeapInLargeSteps() {
  // A new thread's heap starts at this size too, so it grows no more while it stays under it.
  constexpr int kStepBytes = 16 << 20;
  mallopt(M_TOP_PAD, kStepBytes);
}

fs::path FindAssetDir(const fs::path& given, const char* fromEnvironment, const fs::path& executable,
                      const fs::path& installed, std::string& error) {
  if (!given.empty()) {
    if (IsFolder(given)) return given;
    error = "--assets " + given.string() + ": there is no such folder";
    return {};
  }
  if (fromEnvironment && *fromEnvironment) {
    if (IsFolder(fromEnvironment)) return fromEnvironment;
    error = std::string("MUATAN_ASSETS=") + fromEnvironment + ": there is no such folder";
    return {};
  }
  const fs::path beside = executable.empty() ? fs::path() : (executable.parent_path() / installed).lexically_normal();
  if (!beside.empty() && IsFolder(beside)) return beside;
  error = "no asset folder found (" + (beside.empty() ? "the system does not say where the executable is"
                                                      : "none at " + beside.string()) +
          "); give one with --assets DIR or MUATAN_ASSETS";
  return {};
}

fs::path ExecutablePath() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self;
}

fs::path MakeTempDataDir(const fs::path& base, std::string& error) {
  std::string pattern = (base / (std::string(kTempPrefix) + std::to_string(getpid()) + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern then holds the
  // real name.
  if (!mkdtemp(pattern.data())) {
    error = "cannot make a temporary data directory under " + base.string();
    return {};
  }
  return pattern;
}

int RemoveStaleTempDataDirs(const fs::path& base) {
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    pid_t owner = OwnerOf(entry.path().filename().string());
    if (owner == 0 || Running(owner) || !entry.is_directory(ec)) continue;
    std::error_code rm;
    // remove_all returns the largest value on failure, so a folder that could not be wholly
    // removed is not counted.
    if (fs::remove_all(entry.path(), rm) != static_cast<std::uintmax_t>(-1) && !rm) ++removed;
  }
  return removed;
}

DataFolderLock DataFolderLock::Take(const fs::path& folder) {
  DataFolderLock lock;
  const fs::path file = folder / kFileName;
  auto notLocked = [&](const std::string& why) {
    lock.state_ = State::kNotLocked;
    lock.note_ = "the data folder " + folder.string() + " is not locked against a second copy of the game (" + why + ")";
    return std::move(lock);
  };
  std::error_code ec;
  fs::create_directories(folder, ec);
  const PlainFileCheck check = KeepPlainFile(file);
  if (!check.Usable()) return notLocked(check.Message(file));
  if (check.outcome == PlainFileCheck::Outcome::kMovedAside) lock.note_ = "lock: " + check.Message(file);
  // Never through a link, and never waiting on a FIFO put there since the look above.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  bool writable = true;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A read-only folder: an existing lock file still takes a lock opened to read.
    writable = false;
    fd = ::open(file.c_str(), O_RDONLY | kFlags);
  }
  if (fd < 0) return notLocked(file.string() + " cannot be opened: " + std::strerror(errno));
  lock.fd_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return notLocked(file.string() + " is not a plain file");
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return notLocked(file.string() + " cannot be locked: " + std::strerror(errno));
    lock.state_ = State::kInUse;
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    long pid = 0;
    if (n > 0 && std::from_chars(text, text + n, pid).ec == std::errc() && pid > 0) lock.holder_ = pid;
    return lock;
  }
  lock.state_ = State::kHeld;
  if (writable) {
    // Who holds it, for the message a second copy gives. The lock itself is what counts: when this
    // fails, that message names no process, and that is all.
    const std::string pid = std::to_string(getpid()) + "\n";
    const bool written =
        ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    (void)written;
  }
  return lock;
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      state_(std::exchange(other.state_, State::kNone)),
      holder_(other.holder_),
      note_(std::move(other.note_)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    state_ = std::exchange(other.state_, State::kNone);
    holder_ = other.holder_;
    note_ = std::move(other.note_);
  }
  return *this;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

int LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  const char* locale = nullptr;
  for (const char* v : {lcAll, lcMessages, lang})
    if (v && *v) {
      locale = v;
      break;
    }
  if (!locale) return 0;
  const std::string_view l(locale);
  const bool indonesian = l.starts_with("id") && (l.size() == 2 || l[2] == '_' || l[2] == '.' || l[2] == '@');
  return indonesian ? 1 : 0;
}

bool ChooseFirstLanguage(PrefStore& prefs, int language) {
  if (prefs.HasKey(keys::kOtherLanguageValue) || language != 1) return false;
  prefs.SetInt(keys::kOtherLanguageValue, 1);
  return true;
}

fs::path ConfigDirFor(const fs::path& given, const fs::path& ownDataDir, const char* xdgConfigHome, const char* home) {
  if (!given.empty()) return given;
  if (!ownDataDir.empty()) return ownDataDir / "config";
  if (xdgConfigHome && *xdgConfigHome) return fs::path(xdgConfigHome) / "muatan";
  if (home && *home) return fs::path(home) / ".config" / "muatan";
  return fs::current_path() / "muatan-config";
}

bool ParseScreenSize(std::string_view text, int& width, int& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  auto number = [](std::string_view part, int& out) {
    constexpr int kLargest = 16384;
    int n = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // The whole part must be digits: "1600x900x2" splits at the first x and fails, because "900x2"
    // leaves characters over.
    if (ec != std::errc() || end != part.data() + part.size() || part.empty() || part[0] == '+' || n < 1 || n > kLargest)
      return false;
    out = n;
    return true;
  };
  int w = 0, h = 0;
  // Both halves are parsed into locals first, so "800xabc" does not change the caller's width.
  if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) return false;
  width = w;
  height = h;
  return true;
}

OptionWord SplitOption(std::string_view word) {
  if (word.starts_with("--")) {
    const size_t equals = word.find('=');
    if (equals == std::string_view::npos) return {std::string(word), std::nullopt};
    return {std::string(word.substr(0, equals)), std::string(word.substr(equals + 1))};
  }
  constexpr std::pair<char, std::string_view> kShort[] = {
      {'f', "--fullscreen"}, {'w', "--windowed"}, {'s', "--screensize"}, {'v', "--version"}, {'h', "--help"}};
  if (word.size() >= 2 && word[0] == '-')
    for (const auto& [letter, name] : kShort) {
      if (word[1] != letter) continue;
      if (word.size() == 2) return {std::string(name), std::nullopt};
      if (letter == 's') return {std::string(name), std::string(word.substr(2))};  // -s1600x900
    }
  return {std::string(word), std::nullopt};
}

}  // namespace muatan
