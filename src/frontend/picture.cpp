#include "frontend/picture.h"

#include <spng.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace muatan {

namespace {

struct SpngDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngPtr = std::unique_ptr<spng_ctx, SpngDeleter>;

}  // namespace

bool WritePicture(const std::filesystem::path& path, const ImageTexture& picture, std::string& error) {
  const size_t expected = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
  if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() != expected) {
    error = "not a complete RGBA picture";
    return false;
  }
  SpngPtr ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    error = "out of memory";
    return false;
  }
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(picture.width);
  ihdr.height = static_cast<uint32_t>(picture.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx.get(), &ihdr);
  if (int r = spng_encode_image(ctx.get(), picture.rgba.data(), picture.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
    error = std::string("PNG encoding failed: ") + spng_strerror(r);
    return false;
  }
  size_t size = 0;
  int r = 0;
  std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(ctx.get(), &size, &r), &std::free);
  if (!buffer) {
    error = std::string("PNG encoding failed: ") + spng_strerror(r);
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(buffer.get()), static_cast<std::streamsize>(size));
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

std::optional<ImageTexture> ReadPicture(const std::filesystem::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path.string();
    return std::nullopt;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SpngPtr ctx(spng_ctx_new(0));
  if (!ctx) {
    error = "out of memory";
    return std::nullopt;
  }
  // Pictures come from the assets and the data directory; refuse absurd sizes before decoding.
  spng_set_image_limits(ctx.get(), 16384, 16384);
  spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
  spng_ihdr ihdr{};
  size_t size = 0;
  int r = spng_get_ihdr(ctx.get(), &ihdr);
  if (r == 0) r = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
  ImageTexture picture;
  if (r == 0) {
    picture.rgba.resize(size);
    r = spng_decode_image(ctx.get(), picture.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  }
  if (r != 0) {
    error = path.string() + " is not a valid PNG: " + spng_strerror(r);
    return std::nullopt;
  }
  picture.name = path.filename().string();
  picture.width = static_cast<int>(ihdr.width);
  picture.height = static_cast<int>(ihdr.height);
  return picture;
}

PictureDifference ComparePictures(const ImageTexture& actual, const ImageTexture& expected, int thresholdOf255) {
  PictureDifference d;
  const int w = std::max(actual.width, expected.width), h = std::max(actual.height, expected.height);
  d.pixels = static_cast<long long>(w) * h;
  d.picture.name = "difference";
  d.picture.width = w;
  d.picture.height = h;
  d.picture.rgba.assign(static_cast<size_t>(d.pixels) * 4, 0);
  // Checking the buffer lengths as well keeps the indexing below inside both pictures.
  const bool sameSize = actual.width == expected.width && actual.height == expected.height &&
                        actual.rgba.size() == static_cast<size_t>(d.pixels) * 4 && expected.rgba.size() == actual.rgba.size();
  for (long long i = 0; i < d.pixels; ++i) {
    uint8_t* out = &d.picture.rgba[static_cast<size_t>(i) * 4];
    out[3] = 255;
    // Stays at 255 when sizes differ: 2 x 3 against 3 x 2 gives a 3 x 3 picture, all red.
    int largest = 255;
    if (sameSize) {
      largest = 0;
      for (int c = 0; c < 4; ++c) {
        const size_t k = static_cast<size_t>(i) * 4 + static_cast<size_t>(c);
        largest = std::max(largest, std::abs(int(actual.rgba[k]) - int(expected.rgba[k])));
      }
    }
    // With a threshold of 16, a gap of 16 passes and 17 counts, yet both show in the red channel.
    if (largest > thresholdOf255) ++d.differing;
    out[0] = static_cast<uint8_t>(largest);
  }
  return d;
}

bool WithinTolerance(const PictureDifference& d, double fraction) {
  // Comparing two empty pictures fails. At 0.01, a 100 x 100 picture may have 100 differing
  // pixels.
  return d.pixels > 0 && static_cast<double>(d.differing) <= fraction * static_cast<double>(d.pixels);
}

}  // namespace muatan
