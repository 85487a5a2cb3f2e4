#pragma once
// Physics for what the game needs: box and mesh colliders, trigger volumes reporting when an
// overlap begins, and a ray cast against one given collider. Collision detection is Bullet's; ray
// casts against a mesh collider use a grid of the mesh's triangles of our own (mesh_ray_grid.h),
// several times faster than Bullet's tree for the vertical rays that place things on the ground.
//
// A collider's mesh is read when the collider is first used and again whenever the collider is
// given another mesh; changing the vertices of a mesh in place is not noticed.

#include <memory>
#include <utility>
#include <vector>

#include "engine/components.h"
#include "base/math.h"
#include "engine/node.h"

namespace muatan {

struct RayHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

// Two nodes whose overlap began this step; at least one of them is a trigger.
struct ZoneEntry {
  NodeRef a, b;
};

class Physics {
 public:
  Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;
  ~Physics();

  // Gives a collider its body. Called when the node's components are built.
  void Attach(BoxCollider& box);
  void Attach(MeshCollider& mesh);

  // Moves every body to its node's pose (bodies of inactive or removed nodes leave the world),
  // finds the overlaps and returns those that began since the last step.
  std::vector<ZoneEntry> Step();

  // Which structure answers a ray cast against a mesh collider: the grid, or Bullet's tree, kept
  // as the reference the grid is checked and measured against.
  enum class MeshRayMethod { Grid, Bullet };

  // The nearest hit of a ray against this one collider within maxDistance, in world space. Both
  // faces of a mesh's triangles are hit; the normal faces the ray's origin.
  bool RayCast(const MeshCollider& collider, Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit,
               MeshRayMethod method = MeshRayMethod::Grid) const;
  bool RayCast(const BoxCollider& collider, Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) const;

  // The world-space box around the collider's triangles as its node places them; false when the
  // collider has no mesh or no triangle that can be hit.
  bool WorldBounds(const MeshCollider& collider, Bounds& bounds) const;

  struct Impl;

 private:
  friend struct PhysicsBody;
  std::unique_ptr<Impl> impl_;
};

}  // namespace muatan
