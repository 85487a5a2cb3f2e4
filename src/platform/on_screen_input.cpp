#include "platform/on_screen_input.h"

#include <algorithm>
#include <cmath>

namespace muatan {

float LocalOnScreenInput::GetAxis(std::string_view axis) const {
  const float v = input_.GetAxis(axis);
  return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

}  // namespace muatan
