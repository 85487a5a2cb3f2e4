/*
 * Serves decoded PNG pictures from a map keyed by path, decoding again when the file's stamp or
 * the settings differ. Get takes the stamp, compares it with the stored entry and goes on to
 * LoadPngFile on a mismatch; the new picture then replaces the entry.
 */
#include "media/texture_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace muatan {

Result<FileStamp> StampOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return Result<FileStamp>::Fail(path.string() + ": " + std::strerror(errno));
  FileStamp s;
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<uint64_t>(st.st_size);
  s.modifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  s.changedNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

Result<TextureRef> TextureCache::Get(const std::filesystem::path& path, const ImageLimits& limits,
                                     const TextureSettings& settings) {
  using R = Result<TextureRef>;
  const std::string key = path.string();
  // Taken before decoding: if the file changes meanwhile, the entry holds the older stamp and the
  // next call decodes again.
  Result<FileStamp> stamp = StampOf(path);
  if (!stamp) {
    entries_.erase(key);
    return R::Fail("picture \"" + key + "\" cannot be read: " + stamp.Error());
  }
  if (auto it = entries_.find(key); it != entries_.end()) {
    const Entry& e = it->second;
    if (e.stamp == *stamp && e.settings == settings) {
      // Limits are not part of the entry, so a hit is checked against those of this call; 0 means
      // no limit. A 512x512 picture fails at maxWidth 256, yet its entry stays for callers that
      // allow more.
      const ImageTexture& p = *e.picture;
      const bool fits = (!limits.maxWidth || static_cast<uint32_t>(p.width) <= limits.maxWidth) &&
                        (!limits.maxHeight || static_cast<uint32_t>(p.height) <= limits.maxHeight) &&
                        (!limits.maxDecodedBytes || p.ByteSize() <= limits.maxDecodedBytes);
      if (fits) return e.picture;
      return R::Fail("picture \"" + key + "\" is " + std::to_string(p.width) + "x" + std::to_string(p.height) +
                     ", larger than the limit");
    }
  }
  Result<ImageTexture> decoded = LoadPngFile(path, limits, settings);
  if (!decoded) {
    entries_.erase(key);
    return R::Fail(decoded.Error());
  }
  auto picture = std::make_shared<const ImageTexture>(std::move(*decoded));
  entries_[key] = Entry{*stamp, settings, picture};
  return TextureRef(picture);
}

}  // namespace muatan
