#pragma once
// A picture that stands in for a photo in the picture benchmarks: smooth colour with grain, so it
// compresses about as well as a photo does.

#include <algorithm>
#include <cstdint>

#include "media/image.h"

namespace muatan::bench {

inline ImageTexture Photo(int w, int h) {
  ImageTexture t = ImageTexture::Filled(w, h, 0);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>(seed >> 28) - 8;
      auto c = [&](int v) { return static_cast<uint32_t>(std::clamp(v + grain, 0, 255)); };
      t.SetPixel(x, y, c(x * 255 / w) << 24 | c(y * 255 / h) << 16 | c((x + y) * 127 / (w + h) + 64) << 8 | 0xFF);
    }
  t.settings.format = TextureFormat::RGB24;
  return t;
}

}  // namespace muatan::bench
