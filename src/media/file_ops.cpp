/*
 * Forwards each file operation to its system call, and offers a variant that makes one chosen call
 * fail. FaultyFileOps asks Fail() first in each override and reaches the real call only when that
 * returns false, so an injected failure leaves the disk unchanged, except that Close() still
 * releases the descriptor.
 */
#include "media/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace muatan {

const char* FileOpName(FileOp op) {
  switch (op) {
    case FileOp::Open: return "open";
    case FileOp::Write: return "write";
    case FileOp::Sync: return "sync";
    case FileOp::Close: return "close";
    case FileOp::Rename: return "rename";
    case FileOp::Unlink: return "unlink";
    case FileOp::MakeDir: return "mkdir";
  }
  return "?";
}

int FileOps::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileOps::Write(int fd, const void* data, size_t bytes) { return ::write(fd, data, bytes); }
int FileOps::Sync(int fd) { return ::fsync(fd); }
int FileOps::Close(int fd) { return ::close(fd); }
int FileOps::Rename(const char* from, const char* to) { return std::rename(from, to); }
int FileOps::Unlink(const char* path) { return ::unlink(path); }
int FileOps::MakeDir(const char* path, mode_t mode) { return ::mkdir(path, mode); }

FileOps& SystemFileOps() {
  static FileOps ops;  // stateless
  return ops;
}

// With failAt 2 and Only(FileOp::Sync), opens and writes are not counted, the first sync passes
// and the second fails. The count then moves past failAt, so later calls, such as a clean-up
// Unlink(), run normally. With failAt 0 it only counts.
bool FaultyFileOps::Fail(FileOp op) {
  if (onlySet_ && op != only_) return false;
  if (++count_ != failAt_) return false;
  failed_ = true;
  errno = error_;
  return true;
}

int FaultyFileOps::Open(const char* path, int flags, mode_t mode) {
  return Fail(FileOp::Open) ? -1 : FileOps::Open(path, flags, mode);
}
ssize_t FaultyFileOps::Write(int fd, const void* data, size_t bytes) {
  return Fail(FileOp::Write) ? -1 : FileOps::Write(fd, data, bytes);
}
int FaultyFileOps::Sync(int fd) { return Fail(FileOp::Sync) ? -1 : FileOps::Sync(fd); }
int FaultyFileOps::Close(int fd) {
  // The descriptor is released even when the close reports an error, as on Linux.
  if (Fail(FileOp::Close)) {
    FileOps::Close(fd);
    // Set again because the real close may have changed errno.
    errno = error_;
    return -1;
  }
  return FileOps::Close(fd);
}
int FaultyFileOps::Rename(const char* from, const char* to) {
  return Fail(FileOp::Rename) ? -1 : FileOps::Rename(from, to);
}
int FaultyFileOps::Unlink(const char* path) { return Fail(FileOp::Unlink) ? -1 : FileOps::Unlink(path); }
int FaultyFileOps::MakeDir(const char* path, mode_t mode) {
  return Fail(FileOp::MakeDir) ? -1 : FileOps::MakeDir(path, mode);
}

}  // namespace muatan
