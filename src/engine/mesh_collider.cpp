/*
 * Binds the collider's mesh and trigger flag to properties, and hands each added collider to the
 * engine's physics.
 */
#include "engine/mesh_collider.h"

#include "engine/component_registry.h"
#include "engine/engine.h"

namespace muatan {

void MeshCollider::Register(ComponentBuilder<MeshCollider>& c) {
  c.Property("mesh", &MeshCollider::mesh)
      .Property("trigger", &MeshCollider::trigger)
      .OnAdded([](Engine& engine, MeshCollider& mesh) { engine.GetPhysics().Attach(mesh); });
}

}  // namespace muatan
