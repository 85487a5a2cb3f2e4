#include "media/text_resources.h"

#include "base/log.h"
#include "media/data_directory.h"
#include "media/game_file.h"

namespace muatan {

TextResources::TextResources(std::filesystem::path assetRoot, Log& log) : root_(std::move(assetRoot)), log_(log) {}

std::optional<std::string> TextResources::Read(std::string_view name) const {
  const std::string quoted = "text resource \"" + std::string(name) + "\"";
  if (name.ends_with(kExtension)) {
    log_.Error(quoted + ": a resource is named without its " + std::string(kExtension) + " extension");
    return std::nullopt;
  }
  Result<std::filesystem::path> path = PathInside(root_, std::string(name) + std::string(kExtension), "asset folder");
  if (!path) {
    log_.Error(quoted + ": " + path.Error());
    return std::nullopt;
  }
  std::error_code ec;
  // A folder of that name is no resource, as a missing file is; anything else is read as every
  // file the game reads, and a pipe, a device or a huge file is refused with an error.
  if (!std::filesystem::exists(*path, ec) || std::filesystem::is_directory(*path, ec)) return std::nullopt;
  Result<std::vector<uint8_t>> bytes = ReadGameFile(*path, kMaxBytes, quoted);
  if (!bytes) {
    log_.Error(bytes.Error());
    return std::nullopt;
  }
  std::string s(bytes->begin(), bytes->end());
  if (s.starts_with("\xEF\xBB\xBF")) s.erase(0, 3);
  if (!IsUtf8(s)) {
    log_.Error(quoted + " is not UTF-8 text: " + path->string());
    return std::nullopt;
  }
  return s;
}

// Decodes each sequence to its value before judging it: C3 A9 gives 3 << 6 | 0x29 = 0xE9. Empty
// text is valid.
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    uint32_t cp;
    if ((b & 0xE0) == 0xC0) length = 2, cp = b & 0x1Fu;
    else if ((b & 0xF0) == 0xE0) length = 3, cp = b & 0x0Fu;
    else if ((b & 0xF8) == 0xF0) length = 4, cp = b & 0x07u;
    else return false;
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3Fu);
    }
    // The smallest value that needs each length, indexed by length. C0 80 decodes to 0, under
    // 0x80, so it is overlong and refused.
    const uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace muatan
