#pragma once
// A box collider: centre and size in the node's local space, scaled by its world scale.

#include <string_view>

#include "base/math.h"
#include "engine/component.h"
#include "engine/physics_body.h"

namespace muatan {

struct BoxCollider : Component {
  static constexpr std::string_view kComponentName = "BoxCollider";
  Vec3 centre;
  Vec3 size{1, 1, 1};
  bool trigger = false;
  PhysicsBodyPtr body;
  static void Register(ComponentBuilder<BoxCollider>& c);
};

}  // namespace muatan
