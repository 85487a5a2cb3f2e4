#pragma once
// Questions about the physics world as it stands, for code above the physics that must not reach
// Bullet itself (getting a truck unstuck asks where the world ends and whether a place is free).

#include <optional>

#include "base/math.h"

namespace muatan {

class Physics;
struct RigidBody;

// The lowest point of the still mesh colliders in the world (the ground, the roads, the yards),
// from the boxes the world keeps round them; nullopt when there is none.
std::optional<float> LowestStillMeshY(Physics& physics);

// Whether a box of half-extents `halfM`, centred at `centreM` and turned by `turn`, overlaps
// something solid: trigger zones and `self` (a truck's own body) do not count.
bool BoxOverlapsSolid(Physics& physics, Vec3 centreM, Quat turn, Vec3 halfM, const RigidBody* self);

}  // namespace muatan
