#pragma once
// A rigid body: the node's colliders move under gravity and contacts instead of standing still.
//
// A node with a RigidBody and a BoxCollider, SphereCollider or MeshCollider is one body made of
// those shapes (a mesh as its convex hull), its origin at the node plus centreOfMassM. A
// dynamic body writes its pose back to its node after each physics step; a kinematic one follows
// its node and pushes dynamic bodies aside. A RigidBody without a collider does nothing.
//
// Friction and bounce: Bullet multiplies the coefficients of the two sides of a contact, and
// colliders without a body count 1 for both, so a body on the ground slides with its own
// frictionCoefficient and bounces with its own restitution.

#include <string>
#include <string_view>

#include "base/math.h"
#include "scene/component.h"

namespace muatan {

struct RigidBodySettings {
  float massKg = 1;
  Vec3 centreOfMassM{};      // in the node's frame, in metres (turned with the node, not scaled)
  float linearDamping = 0;   // 0 to 1: the share of velocity lost each second
  float angularDamping = 0.05f;
  float frictionCoefficient = 0.6f;
  float restitution = 0;     // 0 to 1
  bool kinematic = false;    // follows its node instead of gravity and contacts
  bool useGravity = true;

  // What is wrong with these settings ("" when nothing): a mass that is not above 0, a number
  // that is not finite, damping or restitution outside 0 to 1, negative friction.
  std::string Problem() const;

  friend bool operator==(const RigidBodySettings&, const RigidBodySettings&) = default;
};

struct RigidBody : Component, RigidBodySettings {
  static constexpr std::string_view kComponentName = "RigidBody";
  // Settings that Problem() refuses are a load error; valid ones join the physics world.
  static void Register(ComponentBuilder<RigidBody>& c);
};

}  // namespace muatan
