#include "scene/render_assets.h"

#include <limits>

namespace muatan {

Colour RenderMaterial::GetColour(const std::string& property) const {
  auto it = colours.find(property);
  return it == colours.end() ? Colour{0, 0, 0, 0} : it->second;
}

float RenderMaterial::GetFloat(const std::string& property) const {
  auto it = floats.find(property);
  return it == floats.end() ? 0.0f : it->second;
}

void Mesh::RecalculateBounds() {
  if (positions.empty()) {
    bounds = {};
    return;
  }
  Vec3 lo = positions.front(), hi = positions.front();
  for (const Vec3& p : positions) lo = Min(lo, p), hi = Max(hi, p);
  bounds.centre = (lo + hi) * 0.5f;
  bounds.extents = (hi - lo) * 0.5f;
}

}  // namespace muatan
