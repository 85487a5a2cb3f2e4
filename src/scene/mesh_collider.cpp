#include "scene/mesh_collider.h"

#include "scene/component_registry.h"

namespace muatan {

void MeshCollider::Register(ComponentBuilder<MeshCollider>& c) {
  c.Property("mesh", &MeshCollider::mesh)
      .Property("trigger", &MeshCollider::trigger);
}

}  // namespace muatan
