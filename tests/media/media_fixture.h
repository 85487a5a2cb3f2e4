#pragma once
// Small helpers of the media tests: fixture files, PNG files and a PNG header built by hand (the temporary folder
// is the shared one).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/image.h"
#include "support/temp_folder.h"

namespace muatan::testing {

// A path that cannot be opened gives an empty vector and no error, so a test that depends on the
// file should check the size or the result.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path Fixture(const std::string& name) {
  return std::filesystem::path(MUATAN_TEST_DATA_DIR) / "media" / name;
}

// A PNG file of one colour.
inline std::vector<uint8_t> Png(int w, int h, uint32_t colour) { return *EncodePng(ImageTexture::Filled(w, h, colour)); }

inline uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The mask is 0 - 1 = 0xFFFFFFFF when the low bit is set and 0 otherwise, so the polynomial is
    // applied just for set bits without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG signature and IHDR chunk (valid CRC) claiming a size, with nothing after it but an
// empty IDAT and IEND: the header says "huge", the file is tiny.
inline std::vector<uint8_t> PngHeaderClaiming(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<uint8_t>(v >> s));
  };
  auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
    be32(static_cast<uint32_t>(body.size()));
    // Taken after the length is written, because a PNG chunk's checksum covers its type and body
    // but not its length. The length in turn counts the body alone: 13 for IHDR, two sizes of 4
    // bytes and the 5 bytes below.
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    be32(Crc32(png.data() + start, png.size() - start));
  };
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  chunk("IHDR", ihdr);
  chunk("IDAT", {});
  chunk("IEND", {});
  return png;
}

}  // namespace muatan::testing
