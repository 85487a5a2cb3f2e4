#include "media/game_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace muatan {

namespace {

std::string SysError(const char* call) { return std::string(call) + ": " + std::strerror(errno); }

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

Result<GameFile> GameFile::Open(const std::filesystem::path& path, uint64_t maxBytes, const std::string& what, Links links) {
  using R = Result<GameFile>;
  // Non-blocking, so that opening a pipe with no writer returns at once; the kind is then read
  // from the open descriptor, never from the name, which may have changed in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0));
  if (fd < 0) return R::Fail(what + " cannot be opened (" + path.string() + "): " + SysError("open"));
  GameFile file(fd, 0, what);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return R::Fail(what + " cannot be looked at: " + SysError("stat"));
  if (!S_ISREG(st.st_mode)) return R::Fail(what + " is " + KindOf(st.st_mode) + ", not a file, refused (" + path.string() + ")");
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > maxBytes)
    return R::Fail(what + " is " + std::to_string(size) + " bytes, more than the limit of " + std::to_string(maxBytes) +
                   ", refused (" + path.string() + ")");
  // Reads of a regular file never block; the flag goes so that none can see it later.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.size_ = size;
  return file;
}

GameFile::GameFile(GameFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), at_(other.at_), what_(std::move(other.what_)) {}

GameFile& GameFile::operator=(GameFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    at_ = other.at_;
    what_ = std::move(other.what_);
  }
  return *this;
}

GameFile::~GameFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status GameFile::ReadExactly(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd_, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::Fail(what_ + " cannot be read: " + SysError("read"));
    if (n == 0) return Status::Fail(what_ + " became shorter while it was read");
    done += static_cast<size_t>(n);
  }
  at_ += done;
  return Status::Success();
}

Result<std::vector<uint8_t>> GameFile::ReadRest() {
  using R = Result<std::vector<uint8_t>>;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size_ - std::min(at_, size_)));
  } catch (const std::bad_alloc&) {
    return R::Fail(what_ + ": not enough memory for its " + std::to_string(size_) + " bytes");
  }
  if (Status read = ReadExactly(bytes); !read) return R::Fail(read.Error());
  return bytes;
}

Result<std::vector<uint8_t>> ReadGameFile(const std::filesystem::path& path, uint64_t maxBytes, const std::string& what,
                                          Links links) {
  Result<GameFile> file = GameFile::Open(path, maxBytes, what, links);
  if (!file) return Result<std::vector<uint8_t>>::Fail(file.Error());
  return file->ReadRest();
}

}  // namespace muatan
