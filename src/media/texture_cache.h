#pragma once
// Decoded pictures kept per file: a file is decoded on its first request and again only when it
// changed (another file put in its place, a new size or modification time), so showing the same
// livery twice decodes once while the file stays the truth.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "media/image.h"

namespace muatan {

// What tells one version of a file from another.
struct FileStamp {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modifiedNs = 0, changedNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// The stamp of the file at `path`; an error when it cannot be looked at (it is missing, say).
Result<FileStamp> StampOf(const std::filesystem::path& path);

class TextureCache {
 public:
  // The picture of the PNG file at `path`. An error (naming the file) when it is missing, too
  // large for `limits` or does not decode; the entry of a file that failed is dropped, so a
  // later request tries again.
  Result<TextureRef> Get(const std::filesystem::path& path, const ImageLimits& limits = {},
                         const TextureSettings& settings = {});
  // Drops every picture (those still held elsewhere live on with their holders).
  void Clear() { entries_.clear(); }
  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    FileStamp stamp;
    TextureSettings settings;
    TextureRef picture;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace muatan
