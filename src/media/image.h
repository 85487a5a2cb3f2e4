#pragma once
// Pictures: ImageTexture (RGBA8 in memory), PNG decode and encode, PNG files, and scaling down to
// fit.
//
// Every decode reads the PNG header first and refuses a picture above the caller's limits before
// any pixel memory is allocated; a picture that does not decode completely is refused with an
// error naming it, so a caller never sees half a picture.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace muatan {

// The format a front end gives the texture on the GPU. Pixels in memory are always RGBA8;
// RGB24 means the alpha channel is not used (and is not written when encoding).
enum class TextureFormat { RGBA32, RGB24 };
enum class TextureFilter { Point, Bilinear, Trilinear };
enum class ColourSpace { Srgb, Linear };

// How a texture is to be sampled and kept: data, read from scenes and code alike.
struct TextureSettings {
  TextureFormat format = TextureFormat::RGBA32;
  TextureFilter filter = TextureFilter::Bilinear;
  bool mipmaps = false;
  // A readable texture keeps its pixels in memory after upload (so it can be encoded again).
  bool readable = true;
  ColourSpace colourSpace = ColourSpace::Srgb;
  friend bool operator==(const TextureSettings&, const TextureSettings&) = default;
};

// A picture decoded in memory: RGBA8, rows top to bottom, width * height * 4 bytes.
struct ImageTexture {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  TextureSettings settings;

  // A picture of the given size filled with one colour (RGBA bytes).
  static ImageTexture Filled(int width, int height, uint32_t rgbaColour);
  size_t ByteSize() const { return rgba.size(); }
  // The pixel at (x, y) as 0xRRGGBBAA.
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t rgbaColour);
};
// Decoded pictures are shared read-only (a cache and several materials may hold one).
using TextureRef = std::shared_ptr<const ImageTexture>;

// The largest picture a caller accepts. A zero field means no limit of that kind.
struct ImageLimits {
  uint32_t maxWidth = 8192;
  uint32_t maxHeight = 8192;
  uint64_t maxDecodedBytes = uint64_t{256} << 20;  // width * height * 4
};

struct PngHeader {
  uint32_t width = 0, height = 0;
  bool hasAlpha = false;  // an alpha channel or a transparency chunk
};

// The header only: size and whether the picture has alpha. `name` names it in errors.
Result<PngHeader> ReadPngHeader(std::span<const uint8_t> png, std::string_view name);

// Decodes a whole PNG into RGBA8. The result's format is the file's (RGB24 without alpha,
// RGBA32 with); the other settings are the caller's. A chunk whose checksum is wrong makes the
// picture broken. A stop requested through `stop` ends the decode within a few rows, with an error.
Result<ImageTexture> DecodePng(std::span<const uint8_t> png, std::string_view name, const ImageLimits& limits = {},
                               const TextureSettings& settings = {}, std::stop_token stop = {});

// Reads and decodes a PNG file, opened as every file the game reads is (see game_file.h); the
// header is read and checked against the limits before the rest of the file.
Result<ImageTexture> LoadPngFile(const std::filesystem::path& path, const ImageLimits& limits = {},
                                 const TextureSettings& settings = {}, std::stop_token stop = {});

// Encodes as PNG: RGB when the picture's format is RGB24, RGBA otherwise.
Result<std::vector<uint8_t>> EncodePng(const ImageTexture& picture);
// Encodes and writes a PNG file at `path`, replacing what is there (a screenshot a script names,
// a test's picture); the game's own files go through DataDirectory's whole-or-nothing writes.
Status WritePngFile(const std::filesystem::path& path, const ImageTexture& picture);

// The picture scaled down (box filter, aspect kept) so that it fits in maxWidth x maxHeight; a
// copy of it when it already fits.
ImageTexture ScaleDownToFit(const ImageTexture& picture, int maxWidth, int maxHeight);

}  // namespace muatan
