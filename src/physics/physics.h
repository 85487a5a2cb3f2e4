#pragma once
// Physics for what the game needs: box, sphere and mesh colliders, rigid bodies under gravity and
// contacts, trigger volumes reporting when an overlap begins, and ray casts against the whole
// world or one given collider. The world is Bullet's dynamics world; ray casts against a mesh
// collider use a grid of the mesh's triangles of our own (mesh_ray_grid.h), several times faster
// than Bullet's tree for the vertical rays that place things on the ground.
//
// What each collider needs at run time (its Bullet object, the copy of its triangles, its ray
// grid) lives in this system's own tables, keyed by the component and stamped with a serial in
// the order colliders were attached. An entry goes when its node goes: a removed node's body
// leaves the world at the next step and is skipped by ray casts from the moment the node is gone.
//
// A collider without a RigidBody stands still where its node is (moved only when its node
// moves). A collider on a node with a RigidBody belongs to that body (rigid_body.h).
//
// Time: Step is given the frame's game time and advances the world in fixed steps of
// kFixedStepSeconds, carrying what is left over to the next frame, so the world moves the same at
// any display rate. Zone entries are gathered after every fixed step; a frame that runs no fixed
// step reports none.
//
// A collider's mesh is read when the collider is first used and again whenever the collider is
// given another mesh; changing the vertices of a mesh in place is not noticed. Bullet's tree of a
// mesh numbers triangles with 21 bits, so meshes of more triangles are given to it in parts.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math.h"
#include "scene/node.h"

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace muatan {
class ComponentHooks;
struct BoxCollider;
struct Bounds;
struct MeshCollider;
struct SphereCollider;
struct RigidBody;
class WorkerPool;
}

namespace muatan {

struct RayHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  NodeRef node;  // world ray casts: the node of the collider hit
};

// What a world ray cast skips.
struct RayFilter {
  bool hitTriggers = false;
  const SceneNode* ignore = nullptr;  // this node and every node under it (a truck's own body)
};

// Two nodes whose overlap began this step; at least one of them is a trigger. `a` is the one
// whose collider was attached first.
struct ZoneEntry {
  NodeRef a, b;
};

class MeshRayGrid;
class RayPacket;

// A mesh collider's ray casts as they stand, for another thread: the grid is shared (it never
// changes once built) and the node's placement copied, so casts agree with Physics::RayCast on
// the collider as it was then (hit.node left empty). Empty when the collider has nothing to hit.
class MeshRaySnapshot {
 public:
  bool Cast(Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) const;
  // The first `count` rays of a packet (physics/ray_packet.h) at once, at most sixteen, each as
  // Cast would take it (maxT its greatest distance): bit i of the result says whether ray i hit,
  // and packet.hits[i] is then its hit.
  uint32_t CastPacket(RayPacket& packet, int count) const;
  bool Empty() const { return !grid_; }

  struct Where {
    bool shiftOnly = true;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    bool rotated = false, scaled = false;
  };

 private:
  friend class Physics;
  std::shared_ptr<const MeshRayGrid> grid_;
  Where where_;
};

class Physics {
 public:
  static constexpr float kFixedStepSeconds = 1.0f / 60.0f;
  // A frame longer than this many fixed steps drops the rest: the world slows down rather than
  // spending ever longer frames catching up.
  static constexpr int kMaxStepsPerFrame = 8;

  Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;
  ~Physics();

  // Takes in the colliders and bodies that files add to nodes from now on.
  void SubscribeTo(ComponentHooks& hooks);
  // The threads that build mesh colliders' trees and grids ahead of their first step; they
  // outlive this world. Without them, each is built when the step first needs it.
  void UseWorkers(WorkerPool& workers);
  // Takes a component in. Called when the node's components are built; calling again is harmless.
  void Attach(BoxCollider& box);
  void Attach(SphereCollider& sphere);
  void Attach(MeshCollider& mesh);
  void Attach(RigidBody& body);

  // Advances the world by `seconds` of game time: still colliders and kinematic bodies move to
  // their nodes' poses (those of inactive or removed nodes leave the world), the fixed steps run,
  // dynamic bodies write their poses to their nodes. Returns the overlaps that began, each pair at
  // most once, ordered by the attach order of their colliders.
  std::vector<ZoneEntry> Step(float seconds);
  // The share of a fixed step carried over to the next frame (0 to 1), for drawing between steps.
  float CarriedStepFraction() const;
  // The time carried over, in seconds, and set again (a recording's replay starts with what the
  // recorded game carried): 0 up to a fixed step.
  double CarriedSeconds() const;
  void SetCarriedSeconds(double seconds);

  Vec3 Gravity() const;
  void SetGravity(Vec3 metresPerSecond2);

  // A dynamic body's velocities (zero for one that is kinematic or not in the world), and an
  // impulse at a world point, which wakes it.
  Vec3 LinearVelocity(const RigidBody& body) const;
  Vec3 AngularVelocity(const RigidBody& body) const;
  void SetVelocity(const RigidBody& body, Vec3 linearMps, Vec3 angularRadps);
  void ApplyImpulse(const RigidBody& body, Vec3 impulseNs, Vec3 worldPoint);

  // The nearest hit of a ray against everything in the world within maxDistance (as of the last
  // step; mesh colliders without a body are cast through their grid). The normal faces the ray's
  // origin. Safe to call from inside a fixed step (a vehicle's wheels).
  bool RayCast(Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit, const RayFilter& filter = {}) const;
  // The first thing a ball of `radiusM` meets when swept from `origin` along `direction` for
  // maxDistance: `hit.distance` is how far the ball's centre got, `hit.point` where it touched.
  // A ball that starts inside something does not see it.
  bool SphereCast(Vec3 origin, Vec3 direction, float maxDistance, float radiusM, RayHit& hit,
                  const RayFilter& filter = {}) const;

  // Which structure answers a ray cast against a mesh collider: the grid, or Bullet's tree, kept
  // as the reference the grid is checked and measured against.
  enum class MeshRayMethod { Grid, Bullet };

  // The nearest hit of a ray against this one collider within maxDistance, in world space, where
  // its node is now. Both faces of a mesh's triangles are hit; the normal faces the ray's origin.
  bool RayCast(const MeshCollider& collider, Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit,
               MeshRayMethod method = MeshRayMethod::Grid) const;
  bool RayCast(const BoxCollider& collider, Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) const;
  // The collider's grid and placement as they are now, to cast from another thread.
  MeshRaySnapshot RaySnapshot(const MeshCollider& collider) const;

  // The world-space box around the collider's triangles as its node places them; false when the
  // collider has no mesh or no triangle that can be hit.
  bool WorldBounds(const MeshCollider& collider, Bounds& bounds) const;

  // Components taken in whose nodes still exist, or whose entries the next step will free.
  size_t EntryCount() const;
  // Triangle trees this world has built for still mesh colliders: a mesh seen before (the same
  // triangles at the same scale, in any load of this world) builds none.
  int MeshTreesBuilt() const;
  // Ray grids built for mesh colliders, the same way: one for each mesh's positions and indices.
  int MeshGridsBuilt() const;

  // For code built on Bullet's own classes (a vehicle): the world, and a body's live object
  // (nullptr until the body is first in the world; made anew when its settings, colliders or
  // scale change, so hold it no longer than a frame). Changes made through them are theirs to
  // undo; objects they add to the world keep a null user pointer, which marks them as not ours.
  // Actions added to the world (btActionInterface) run at every fixed step.
  btDiscreteDynamicsWorld& NativeWorld();
  btRigidBody* NativeBody(const RigidBody& body) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace muatan
