/*
 * Paints a square RGBA picture of a truck on a rounded badge, testing each pixel's centre against
 * shapes given as fractions of the side, so the same drawing serves different sizes.
 */
#include "frontend/window_icon.h"

#include <cmath>

namespace muatan {

ImageTexture GameIcon(int size) {
  ImageTexture icon;
  icon.name = "icon";
  icon.width = icon.height = size;
  // Starts fully transparent, so pixels skipped outside the badge keep zero alpha.
  icon.rgba.assign(static_cast<size_t>(size * size) * 4, 0);
  const float s = static_cast<float>(size);
  auto put = [&](int x, int y, Colour c) {
    uint8_t* p = &icon.rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
    // The conversion cuts off rather than rounds: 0.98 * 255 = 249.9 is stored as 249.
    p[0] = static_cast<uint8_t>(c.r * 255), p[1] = static_cast<uint8_t>(c.g * 255), p[2] = static_cast<uint8_t>(c.b * 255);
    p[3] = static_cast<uint8_t>(c.a * 255);
  };
  // In units of the icon's side, y down.
  auto inBox = [](float x, float y, float x0, float y0, float x1, float y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
  auto inCircle = [](float x, float y, float cx, float cy, float r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; };
  const Colour badge{0.98f, 0.70f, 0.16f, 1}, body{0.78f, 0.16f, 0.16f, 1}, glass{0.62f, 0.79f, 0.89f, 1},
      timber{0.55f, 0.36f, 0.22f, 1}, tyre{0.12f, 0.12f, 0.14f, 1};
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      const float x = (static_cast<float>(px) + 0.5f) / s, y = (static_cast<float>(py) + 0.5f) / s;
      const float corner = 0.18f;
      // Distance past the inner square, zero within it, so only corners are rounded. At size 64,
      // pixel (0, 0) gives 0.172 both ways: 0.059 exceeds 0.0324 and is skipped.
      const float dx = std::fmax(std::fabs(x - 0.5f) - (0.5f - corner), 0.0f), dy = std::fmax(std::fabs(y - 0.5f) - (0.5f - corner), 0.0f);
      if (dx * dx + dy * dy > corner * corner) continue;  // outside the rounded badge
      // Later shapes overwrite earlier ones, so the window must follow the cab and the wheels the
      // bed.
      Colour c = badge;
      if (inBox(x, y, 0.12f, 0.36f, 0.62f, 0.48f)) c = timber;                                  // the load
      if (inBox(x, y, 0.12f, 0.48f, 0.66f, 0.66f)) c = body;                                    // the bed
      if (inBox(x, y, 0.66f, 0.38f, 0.88f, 0.66f)) c = body;                                    // the cab
      if (inBox(x, y, 0.71f, 0.43f, 0.84f, 0.53f)) c = glass;                                   // its window
      if (inCircle(x, y, 0.26f, 0.70f, 0.08f) || inCircle(x, y, 0.54f, 0.70f, 0.08f) || inCircle(x, y, 0.78f, 0.70f, 0.08f))
        c = tyre;
      put(px, py, c);
    }
  return icon;
}

}  // namespace muatan
