/*
 * Registers the ball's three fields as named properties and, through the OnAdded hook, attaches an
 * added ball to the engine's physics.
 */
#include "engine/sphere_collider.h"

#include "engine/component_registry.h"
#include "engine/engine.h"

namespace muatan {

void SphereCollider::Register(ComponentBuilder<SphereCollider>& c) {
  c.Property("centre", &SphereCollider::centre)
      .Property("radius", &SphereCollider::radius)
      .Property("trigger", &SphereCollider::trigger)
      .OnAdded([](Engine& engine, SphereCollider& ball) { engine.GetPhysics().Attach(ball); });
}

}  // namespace muatan
