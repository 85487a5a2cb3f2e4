#pragma once
// An interface picture, filled from 0 (empty) to 1 (full): loading bars, gauges.

#include <string_view>

#include "base/math.h"
#include "scene/component.h"
#include "scene/render_assets.h"

namespace muatan {

struct FillImage : Component {
  static constexpr std::string_view kComponentName = "FillImage";
  float fill = 1.0f;  // 0 to 1
  SpriteRef sprite;
  bool shown = true;
  Colour colour = Colour::White();
  float rotationDeg = 0;  // the picture turned about its rect's centre, anticlockwise on screen (a button's face never turns)
  static void Register(ComponentBuilder<FillImage>& c);
};

}  // namespace muatan
