#pragma once
// A light: the sun (directional: shining along its node's forward axis from afar) or a street or
// truck lamp (point: shining all around from its node).

#include <string_view>

#include "base/math.h"
#include "scene/component.h"

namespace muatan {

enum class ShadowMode { None, Soft };
enum class LightType { Directional, Point };

struct LightSource : Component {
  static constexpr std::string_view kComponentName = "LightSource";
  bool enabled = true;
  LightType type = LightType::Directional;
  Colour colour = Colour::White();
  float intensity = 1.0f;
  ShadowMode shadows = ShadowMode::None;
  static void Register(ComponentBuilder<LightSource>& c);
};

}  // namespace muatan
