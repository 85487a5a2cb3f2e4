#pragma once
// A collider made from a mesh, in the node's local space.

#include <string_view>

#include "scene/component.h"
#include "scene/render_assets.h"

namespace muatan {

struct MeshCollider : Component {
  static constexpr std::string_view kComponentName = "MeshCollider";
  MeshRef mesh;
  bool trigger = false;
  static void Register(ComponentBuilder<MeshCollider>& c);
};

}  // namespace muatan
