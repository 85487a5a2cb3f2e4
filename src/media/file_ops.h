#pragma once
// The system calls a whole-file write makes, behind an interface, so that a test can make the
// Nth of them fail (a full disk, a failing sync) and check that nothing half-written is left.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace muatan {

enum class FileOp { Open, Write, Sync, Close, Rename, Unlink, MakeDir };
const char* FileOpName(FileOp op);

// Each call returns what the POSIX call returns and sets errno the same way.
class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, size_t bytes);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  virtual int MakeDir(const char* path, mode_t mode);
};

// The real calls.
FileOps& SystemFileOps();

// The real calls, except that the operation numbered `failAt` (counting from 1, every kind
// together, or only those of kind `only` when it is set) fails with `error`. Counts what ran.
class FaultyFileOps : public FileOps {
 public:
  explicit FaultyFileOps(uint64_t failAt, int error = 5 /* EIO */) : failAt_(failAt), error_(error) {}
  FaultyFileOps& Only(FileOp op) { only_ = op, onlySet_ = true; return *this; }
  int Open(const char* path, int flags, mode_t mode) override;
  ssize_t Write(int fd, const void* data, size_t bytes) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Rename(const char* from, const char* to) override;
  int Unlink(const char* path) override;
  int MakeDir(const char* path, mode_t mode) override;

  // Operations counted so far, and whether the failure was injected.
  uint64_t Count() const { return count_; }
  bool Failed() const { return failed_; }

 private:
  // True when this operation is the one to fail (errno set).
  bool Fail(FileOp op);
  uint64_t failAt_;
  int error_;
  FileOp only_ = FileOp::Open;
  bool onlySet_ = false;
  uint64_t count_ = 0;
  bool failed_ = false;
};

}  // namespace muatan
