#pragma once
// A camera: how a front end draws the world from its node. The highest depth draws last, over
// the others; a target texture name draws into that picture instead of the window.

#include <string>
#include <string_view>

#include "base/math.h"
#include "scene/component.h"

namespace muatan {

struct Camera : Component {
  static constexpr std::string_view kComponentName = "Camera";
  float fieldOfViewDeg = 60;  // vertical
  float nearClipM = 0.3f;
  float farClipM = 1000;
  Colour clearColour;
  int depth = 0;
  std::string targetTexture;  // empty: the window
  bool enabled = true;
  static void Register(ComponentBuilder<Camera>& c);
};

}  // namespace muatan
