#pragma once
// The physics world's body of a collider, owned by the collider; physics.cpp defines it.

#include <memory>

namespace muatan {

struct PhysicsBody;
struct PhysicsBodyDeleter {
  void operator()(PhysicsBody* body) const;
};
using PhysicsBodyPtr = std::unique_ptr<PhysicsBody, PhysicsBodyDeleter>;

}  // namespace muatan
