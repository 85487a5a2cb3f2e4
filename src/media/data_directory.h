#pragma once
// Files of the game's data directory (livery pictures and the like), for scripts: whole-file
// reads and writes by a path relative to the directory ("SkinImg/TrukAPF.png").
//
// A relative path that leaves the directory is refused: an absolute path, a ".." part, or a
// symbolic link inside that leads out. The file itself must be a plain file: a link or a special
// file (a FIFO, a device, a socket) in its place is moved aside, said in the log, and the name then
// reads as absent; a folder is left as it is (reads and writes of it fail). A write is whole or nothing: the bytes go to a temporary
// file in the same folder, which is synced and renamed over the old file, and then the folder is
// synced; a kill at any moment leaves the old file or the new one, never a mix. Folders on the
// way are created. Every failure is a value with a message naming the file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/file_ops.h"
#include "base/result.h"

namespace muatan {

class Log;

// `root / relative` when `relative` names something inside `root` (lexically, and through any
// symbolic links that exist on the way); an error otherwise. `what` names the folder in errors.
Result<std::filesystem::path> PathInside(const std::filesystem::path& root, std::string_view relative,
                                         std::string_view what);

class DataDirectory {
 public:
  // No data directory: reads and writes fail with a clear error.
  DataDirectory() = default;
  explicit DataDirectory(std::filesystem::path root, FileOps& ops = SystemFileOps());

  bool Available() const { return !root_.empty(); }
  const std::filesystem::path& Root() const { return root_; }
  // The system calls writes go through (a test's FaultyFileOps); it must outlive this object.
  void UseFileOps(FileOps& ops) { ops_ = &ops; }
  // Where a file moved aside is said; it must outlive this object. None: not said.
  void UseLog(Log& log) { log_ = &log; }

  // The full path of `relative`, checked to stay inside and to name a plain file, a folder or nothing.
  Result<std::filesystem::path> Resolve(std::string_view relative) const;
  Result<bool> Exists(std::string_view relative) const;
  // The whole file; an error when it is missing, unreadable or larger than `maxBytes`.
  Result<std::vector<uint8_t>> Read(std::string_view relative, uint64_t maxBytes = uint64_t{512} << 20) const;
  Status Write(std::string_view relative, std::span<const uint8_t> bytes) const;
  Status Write(std::string_view relative, std::string_view text) const;

  // The temporary file a write of `file` goes through (beside it, hidden).
  static std::filesystem::path TemporaryFor(const std::filesystem::path& file);

 private:
  Status MakeFolders(const std::filesystem::path& folder, const std::string& what) const;
  Status SyncFolder(const std::filesystem::path& folder, const std::string& what) const;
  // An error when something other than a plain file is at `path` and cannot be moved aside.
  Status KeepPlain(const std::filesystem::path& path) const;

  std::filesystem::path root_;
  FileOps* ops_ = &SystemFileOps();
  Log* log_ = nullptr;
};

}  // namespace muatan
