#include "scene/sphere_collider.h"

#include "scene/component_registry.h"

namespace muatan {

void SphereCollider::Register(ComponentBuilder<SphereCollider>& c) {
  c.Property("centre", &SphereCollider::centre)
      .Property("radius", &SphereCollider::radius)
      .Property("trigger", &SphereCollider::trigger);
}

}  // namespace muatan
