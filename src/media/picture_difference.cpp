#include "media/picture_difference.h"

#include <algorithm>
#include <cstdlib>

namespace muatan {

PictureDifference ComparePictures(const ImageTexture& actual, const ImageTexture& expected, int thresholdOf255) {
  PictureDifference d;
  const int w = std::max(actual.width, expected.width), h = std::max(actual.height, expected.height);
  d.pixels = static_cast<long long>(w) * h;
  d.picture.name = "difference";
  d.picture.width = w;
  d.picture.height = h;
  d.picture.rgba.assign(static_cast<size_t>(d.pixels) * 4, 0);
  const bool sameSize = actual.width == expected.width && actual.height == expected.height &&
                        actual.rgba.size() == static_cast<size_t>(d.pixels) * 4 && expected.rgba.size() == actual.rgba.size();
  for (long long i = 0; i < d.pixels; ++i) {
    uint8_t* out = &d.picture.rgba[static_cast<size_t>(i) * 4];
    out[3] = 255;
    int largest = 255;
    if (sameSize) {
      largest = 0;
      for (int c = 0; c < 4; ++c) {
        const size_t k = static_cast<size_t>(i) * 4 + static_cast<size_t>(c);
        largest = std::max(largest, std::abs(int(actual.rgba[k]) - int(expected.rgba[k])));
      }
    }
    if (largest > thresholdOf255) ++d.differing;
    out[0] = static_cast<uint8_t>(largest);
  }
  return d;
}

bool WithinTolerance(const PictureDifference& d, double fraction) {
  return d.pixels > 0 && static_cast<double>(d.differing) <= fraction * static_cast<double>(d.pixels);
}

}  // namespace muatan
