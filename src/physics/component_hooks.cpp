#include <functional>

#include "scene/component_registry.h"
#include "physics/physics.h"

namespace muatan {

void Physics::SubscribeTo(ComponentHooks& hooks) {
  hooks.OnAdded<BoxCollider>([this](BoxCollider& box) { Attach(box); });
  hooks.OnAdded<SphereCollider>([this](SphereCollider& ball) { Attach(ball); });
  hooks.OnAdded<MeshCollider>([this](MeshCollider& mesh) { Attach(mesh); });
  hooks.OnAdded<RigidBody>([this](RigidBody& body) { Attach(body); });
}

}  // namespace muatan
