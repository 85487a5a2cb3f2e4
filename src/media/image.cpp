#include "media/image.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <new>

#include "media/game_file.h"

namespace muatan {

namespace {

// Lets SpngPtr free the context on every return path, early errors included.
struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngPtr = std::unique_ptr<spng_ctx, SpngFree>;

// Metadata chunks are small; a file claiming more is refused rather than buffered.
constexpr size_t kChunkLimitBytes = size_t{8} << 20;
// Also serves in LoadPngFile() as the allowance for file bytes beyond the pixel size.
constexpr size_t kChunkCacheBytes = size_t{32} << 20;
// Signature and the IHDR chunk, which the format requires to come first.
constexpr size_t kHeaderBytes = 8 + 25;

std::string Named(std::string_view name) { return "picture \"" + std::string(name) + "\""; }

SpngPtr NewDecoder(std::span<const uint8_t> png) {
  SpngPtr ctx(spng_ctx_new(0));
  if (!ctx) return nullptr;
  spng_set_chunk_limits(ctx.get(), kChunkLimitBytes, kChunkCacheBytes);
  // A damaged checksum in any chunk, the picture's own or a side chunk, makes the picture broken:
  // it is refused rather than shown with whatever the damage left.
  spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  if (spng_set_png_buffer(ctx.get(), png.data(), png.size()) != 0) return nullptr;
  return ctx;
}

Result<PngHeader> HeaderOf(spng_ctx* ctx, std::string_view name) {
  spng_ihdr ihdr{};
  if (int err = spng_get_ihdr(ctx, &ihdr); err != 0)
    return Result<PngHeader>::Fail(Named(name) + " is not a readable PNG: " + spng_strerror(err));
  PngHeader header;
  header.width = ihdr.width;
  header.height = ihdr.height;
  header.hasAlpha = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
  return header;
}

Status CheckLimits(const PngHeader& h, const ImageLimits& limits, std::string_view name) {
  const std::string size = std::to_string(h.width) + "x" + std::to_string(h.height);
  // A zero limit skips its test. A picture exactly at a limit passes.
  if ((limits.maxWidth && h.width > limits.maxWidth) || (limits.maxHeight && h.height > limits.maxHeight))
    return Status::Fail(Named(name) + " is " + size + ", larger than the limit of " + std::to_string(limits.maxWidth) +
                        "x" + std::to_string(limits.maxHeight));
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits. At the default limits,
  // 8192 x 8192 x 4 is 268435456 bytes, just the 256 MiB allowed.
  const uint64_t bytes = uint64_t{h.width} * h.height * 4;
  if (limits.maxDecodedBytes && bytes > limits.maxDecodedBytes)
    return Status::Fail(Named(name) + " is " + size + ", " + std::to_string(bytes) +
                        " bytes decoded, more than the limit of " + std::to_string(limits.maxDecodedBytes));
  return Status::Success();
}

}  // namespace

// The colour's highest byte is red: 0x11223344 is stored as 11, 22, 33, 44, with shifts of 24, 16,
// 8 and 0. Sizes must not be negative, since the cast to size_t would make them huge.
ImageTexture ImageTexture::Filled(int width, int height, uint32_t rgbaColour) {
  ImageTexture t;
  t.width = width;
  t.height = height;
  t.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0; i < t.rgba.size(); i += 4)
    for (size_t c = 0; c < 4; ++c) t.rgba[i + c] = static_cast<uint8_t>(rgbaColour >> (24 - 8 * c));
  return t;
}

// No bounds check: x must lie in 0..width-1 and y in 0..height-1. In a picture 10 wide, (3, 2)
// starts at byte (2 * 10 + 3) * 4 = 92.
uint32_t ImageTexture::Pixel(int x, int y) const {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return uint32_t{rgba[at]} << 24 | uint32_t{rgba[at + 1]} << 16 | uint32_t{rgba[at + 2]} << 8 | rgba[at + 3];
}

// The inverse of Pixel(), with the same byte order and the same bounds to keep.
void ImageTexture::SetPixel(int x, int y, uint32_t c) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  for (size_t i = 0; i < 4; ++i) rgba[at + i] = static_cast<uint8_t>(c >> (24 - 8 * i));
}

// The signature and IHDR chunk are enough input, so LoadPngFile() can pass only the start of a
// file.
Result<PngHeader> ReadPngHeader(std::span<const uint8_t> png, std::string_view name) {
  SpngPtr ctx = NewDecoder(png);
  if (!ctx) return Result<PngHeader>::Fail(Named(name) + ": the PNG decoder could not start");
  return HeaderOf(ctx.get(), name);
}

Result<ImageTexture> DecodePng(std::span<const uint8_t> png, std::string_view name, const ImageLimits& limits,
                               const TextureSettings& settings, std::stop_token stop) {
  using R = Result<ImageTexture>;
  SpngPtr ctx = NewDecoder(png);
  if (!ctx) return R::Fail(Named(name) + ": the PNG decoder could not start");
  Result<PngHeader> header = HeaderOf(ctx.get(), name);
  if (!header) return R::Fail(header.Error());
  if (Status fits = CheckLimits(*header, limits, name); !fits) return R::Fail(fits.Error());

  size_t bytes = 0;
  if (int err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes); err != 0)
    return R::Fail(Named(name) + " does not decode: " + spng_strerror(err));
  if (bytes != size_t{header->width} * header->height * 4)
    return R::Fail(Named(name) + " does not decode: unexpected decoded size");
  ImageTexture picture;
  picture.name = std::string(name);
  picture.width = static_cast<int>(header->width);
  picture.height = static_cast<int>(header->height);
  try {
    picture.rgba.resize(bytes);
  } catch (const std::bad_alloc&) {
    return R::Fail(Named(name) + " is " + std::to_string(bytes) + " bytes decoded: not enough memory for it");
  }
  // Row by row, so that a decode nobody waits for any more stops within a few rows.
  if (int err = spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE); err != 0)
    return R::Fail(Named(name) + " does not decode: " + spng_strerror(err));
  const size_t rowBytes = size_t{header->width} * 4;
  for (uint32_t rows = 0;; ++rows) {
    if (rows % 16 == 0 && stop.stop_requested()) return R::Fail(Named(name) + ": its decode was stopped");
    spng_row_info row{};
    int err = spng_get_row_info(ctx.get(), &row);
    if (err == 0 && row.row_num >= header->height) err = SPNG_EOVERFLOW;
    if (err == 0) err = spng_decode_row(ctx.get(), picture.rgba.data() + size_t{row.row_num} * rowBytes, rowBytes);
    if (err == SPNG_EOI) break;
    if (err != 0) return R::Fail(Named(name) + " does not decode: " + spng_strerror(err));
  }
  // The chunks after the pixels are read to the end too: the last pixel chunk's checksum and the
  // end chunk are only checked there. (Asking for the text chunks makes the decoder read them.)
  uint32_t texts = 0;
  if (int err = spng_get_text(ctx.get(), nullptr, &texts); err != 0 && err != SPNG_ECHUNKAVAIL)
    return R::Fail(Named(name) + " is damaged after its pixels: " + spng_strerror(err));
  spng_trns trns{};
  const bool hasAlpha = header->hasAlpha || spng_get_trns(ctx.get(), &trns) == 0;
  picture.settings = settings;
  picture.settings.format = hasAlpha ? TextureFormat::RGBA32 : TextureFormat::RGB24;
  return picture;
}

Result<ImageTexture> LoadPngFile(const std::filesystem::path& path, const ImageLimits& limits,
                                 const TextureSettings& settings, std::stop_token stop) {
  using R = Result<ImageTexture>;
  const std::string name = path.string();
  // A compressed picture is never much larger than its pixels; a file larger than the largest
  // picture allowed is refused before its header is read.
  const uint64_t mostPixelBytes = limits.maxDecodedBytes ? limits.maxDecodedBytes : uint64_t{1} << 40;
  Result<GameFile> file = GameFile::Open(path, mostPixelBytes + kChunkCacheBytes, Named(name));
  if (!file) return R::Fail(file.Error());
  const uint64_t fileBytes = file->Size();

  std::vector<uint8_t> bytes(std::min<uint64_t>(fileBytes, kHeaderBytes));
  if (Status read = file->ReadExactly(bytes); !read) return R::Fail(read.Error());
  Result<PngHeader> header = ReadPngHeader(bytes, name);
  if (!header) return R::Fail(header.Error());
  if (Status fits = CheckLimits(*header, limits, name); !fits) return R::Fail(fits.Error());
  const uint64_t pixelBytes = uint64_t{header->width} * header->height * 4;
  if (fileBytes > pixelBytes + kChunkCacheBytes)
    return R::Fail(Named(name) + " is a " + std::to_string(fileBytes) + "-byte file, too large for its size");

  const size_t headerBytes = bytes.size();
  try {
    bytes.resize(fileBytes);
  } catch (const std::bad_alloc&) {
    return R::Fail(Named(name) + ": not enough memory to read its " + std::to_string(fileBytes) + " bytes");
  }
  if (Status read = file->ReadExactly(std::span(bytes).subspan(headerBytes)); !read) return R::Fail(read.Error());
  return DecodePng(bytes, name, limits, settings, stop);
}

Result<std::vector<uint8_t>> EncodePng(const ImageTexture& picture) {
  using R = Result<std::vector<uint8_t>>;
  // The fields are public and may disagree, and spng is to be given a buffer that matches the
  // header written below.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4)
    return R::Fail(Named(picture.name) + " cannot be encoded: it has no pixels or the wrong number of them");
  SpngPtr ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return R::Fail(Named(picture.name) + ": the PNG encoder could not start");
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  // A picked photo is encoded while the player waits: zlib level 3 and three row filters encode
  // a 2048-pixel picture about three times faster than the defaults, into a file no larger.
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 3);
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB | SPNG_FILTER_CHOICE_UP | SPNG_FILTER_CHOICE_PAETH);

  const bool rgb = picture.settings.format == TextureFormat::RGB24;
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(picture.width);
  ihdr.height = static_cast<uint32_t>(picture.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = rgb ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx.get(), &ihdr);
  // Linear pictures get no sRGB chunk.
  if (picture.settings.colourSpace == ColourSpace::Srgb) spng_set_srgb(ctx.get(), 0);  // perceptual intent

  // Declared outside the branch because `pixels` may point into it until the encoding is done.
  std::vector<uint8_t> packed;
  std::span<const uint8_t> pixels = picture.rgba;
  if (rgb) {
    // Drops each fourth byte: the pixel at bytes 8 to 10 of rgba moves to bytes 6 to 8 of packed.
    packed.resize(picture.rgba.size() / 4 * 3);
    for (size_t i = 0, o = 0; i < picture.rgba.size(); i += 4, o += 3)
      std::copy_n(picture.rgba.data() + i, 3, packed.data() + o);
    pixels = packed;
  }
  // SPNG_FMT_PNG means the pixels already have the layout given in ihdr, hence the packing for
  // RGB. SPNG_ENCODE_FINALIZE writes the end of the file, without which the PNG would be
  // incomplete.
  if (int err = spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE); err != 0)
    return R::Fail(Named(picture.name) + " cannot be encoded: " + spng_strerror(err));
  size_t length = 0;
  int err = 0;
  // The finished buffer now belongs to the caller, not to the context, and is released with free()
  // after the copy below.
  std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(ctx.get(), &length, &err), &std::free);
  if (!buffer || err != 0) return R::Fail(Named(picture.name) + " cannot be encoded: " + spng_strerror(err));
  const auto* begin = static_cast<const uint8_t*>(buffer.get());
  return std::vector<uint8_t>(begin, begin + length);
}

Status WritePngFile(const std::filesystem::path& path, const ImageTexture& picture) {
  Result<std::vector<uint8_t>> png = EncodePng(picture);
  if (!png) return Status::Fail(png.Error());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  if (!out) return Status::Fail("cannot write " + path.string());
  return Status::Success();
}

ImageTexture ScaleDownToFit(const ImageTexture& picture, int maxWidth, int maxHeight) {
  if (picture.width <= maxWidth && picture.height <= maxHeight) return picture;
  // The tighter side decides: 4000 x 1000 into 1024 x 1024 gives min(0.256, 1.024) = 0.256, so
  // 1024 x 256.
  const double scale = std::min(static_cast<double>(maxWidth) / picture.width,
                                static_cast<double>(maxHeight) / picture.height);
  // Adding 0.5 rounds to nearest, and the inner min keeps rounding from passing the limit. The
  // outer max keeps thin pictures alive: 1000 x 1 into 100 x 100 has a height of 0.1, which
  // becomes 1.
  const int w = std::max(1, std::min(maxWidth, static_cast<int>(picture.width * scale + 0.5)));
  const int h = std::max(1, std::min(maxHeight, static_cast<int>(picture.height * scale + 0.5)));

  ImageTexture out;
  out.name = picture.name;
  out.settings = picture.settings;
  out.width = w;
  out.height = h;
  out.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // Each destination pixel averages the source pixels its box covers (at least one).
  std::vector<int> x0(static_cast<size_t>(w) + 1);
  // Column x covers x0[x] up to, but not including, x0[x + 1]. Shrinking 5 columns to 2 gives
  // edges 0, 2, 5, so the boxes are 2 and 3 wide and no column is lost or used twice. The product
  // is taken in 64 bits so that it cannot overflow int.
  for (int x = 0; x <= w; ++x) x0[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * picture.width / w);
  const size_t srcStride = static_cast<size_t>(picture.width) * 4;
  // Holds one sum per source column and channel for the current band of rows. Adding down the rows
  // first leaves only a short sum across for each output pixel.
  std::vector<uint32_t> rowSums(static_cast<size_t>(picture.width) * 4);
  for (int y = 0; y < h; ++y) {
    const int sy0 = static_cast<int>(int64_t{y} * picture.height / h);
    const int sy1 = std::max(sy0 + 1, static_cast<int>(int64_t{y + 1} * picture.height / h));
    // Must be cleared for each output row, or the bands above would leak into it.
    std::fill(rowSums.begin(), rowSums.end(), 0u);
    for (int sy = sy0; sy < sy1; ++sy) {
      const uint8_t* row = picture.rgba.data() + static_cast<size_t>(sy) * srcStride;
      for (size_t i = 0; i < srcStride; ++i) rowSums[i] += row[i];
    }
    uint8_t* dst = out.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
    for (int x = 0; x < w; ++x) {
      const int sx0 = x0[static_cast<size_t>(x)];
      const int sx1 = std::max(sx0 + 1, x0[static_cast<size_t>(x) + 1]);
      const uint32_t count = static_cast<uint32_t>((sx1 - sx0) * (sy1 - sy0));
      for (size_t c = 0; c < 4; ++c) {
        uint32_t sum = 0;
        for (int sx = sx0; sx < sx1; ++sx) sum += rowSums[static_cast<size_t>(sx) * 4 + c];
        // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 =
        // 3, where plain division would give 2.
        dst[static_cast<size_t>(x) * 4 + c] = static_cast<uint8_t>((sum + count / 2) / count);
      }
    }
  }
  return out;
}

}  // namespace muatan
