#include "scene/box_collider.h"

#include "scene/component_registry.h"

namespace muatan {

void BoxCollider::Register(ComponentBuilder<BoxCollider>& c) {
  c.Property("centre", &BoxCollider::centre)
      .Property("size", &BoxCollider::size)
      .Property("trigger", &BoxCollider::trigger);
}

}  // namespace muatan
