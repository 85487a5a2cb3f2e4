#pragma once
// A ball: centre in the node's local space; the radius grows with the node's largest scale.

#include <string_view>

#include "base/math.h"
#include "scene/component.h"

namespace muatan {

struct SphereCollider : Component {
  static constexpr std::string_view kComponentName = "SphereCollider";
  Vec3 centre;
  float radius = 0.5f;
  bool trigger = false;
  static void Register(ComponentBuilder<SphereCollider>& c);
};

}  // namespace muatan
