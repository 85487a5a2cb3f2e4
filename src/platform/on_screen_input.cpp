/*
 * Passes on the engine's axis values, clamped to 36000 either way for "hor" and 1 for others, with
 * NaN and infinity read as 0.
 */
#include "platform/on_screen_input.h"

#include <algorithm>
#include <cmath>

namespace muatan {

float LocalOnScreenInput::GetAxis(std::string_view axis) const {
  const float v = input_.GetAxis(axis);
  const float range = axis == "hor" ? kMaxStageTurnDegreesPerSecond : 1.0f;
  return std::isfinite(v) ? std::clamp(v, -range, range) : 0.0f;
}

}  // namespace muatan
