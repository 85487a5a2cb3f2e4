#pragma once
// A light: the sun, street and truck lamps.

#include <string_view>

#include "base/math.h"
#include "engine/component.h"

namespace muatan {

enum class ShadowMode { None, Soft };

struct LightSource : Component {
  static constexpr std::string_view kComponentName = "LightSource";
  bool enabled = true;
  Colour colour = Colour::White();
  float intensity = 1.0f;
  ShadowMode shadows = ShadowMode::None;
  static void Register(ComponentBuilder<LightSource>& c);
};

}  // namespace muatan
