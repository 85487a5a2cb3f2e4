#pragma once
// An on-screen button that pushes an axis while it is held: the keypad's left and right feed
// "Horizontal" -1 and 1, the pedals "Vertical" 1 and -1. Let go, its push is gone.

#include <string>
#include <string_view>

#include "scene/component.h"

namespace muatan {

struct AxisButton : Component {
  static constexpr std::string_view kComponentName = "AxisButton";
  std::string axis;
  float value = 1;  // -1 to 1
  static void Register(ComponentBuilder<AxisButton>& c);
};

}  // namespace muatan
