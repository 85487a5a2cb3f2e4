#pragma once
// A box collider: centre and size in the node's local space, scaled by its world scale. Its live
// body is the physics system's (physics.h), taken in when the collider is attached.

#include <string_view>

#include "base/math.h"
#include "scene/component.h"

namespace muatan {

struct BoxCollider : Component {
  static constexpr std::string_view kComponentName = "BoxCollider";
  Vec3 centre;
  Vec3 size{1, 1, 1};
  bool trigger = false;
  static void Register(ComponentBuilder<BoxCollider>& c);
};

}  // namespace muatan
