#pragma once
// Physics for what the game needs: box and mesh colliders, trigger volumes reporting when an
// overlap begins, and a ray cast against one given collider. Collision detection is Bullet's.

#include <memory>
#include <utility>
#include <vector>

#include "platform/components.h"
#include "platform/math.h"
#include "platform/node.h"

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

  // The nearest hit of a ray against this one collider within maxDistance, in world space.
  bool RayCast(const MeshCollider& collider, Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) const;
  bool RayCast(const BoxCollider& collider, Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) const;

  struct Impl;

 private:
  friend struct PhysicsBody;
  std::unique_ptr<Impl> impl_;
};

}  // namespace muatan
