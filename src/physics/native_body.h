#pragma once
// Bullet's side of a rigid body, for the physics world alone.

#include <memory>

#include "scene/rigid_body.h"

class btRigidBody;
class btCollisionShape;
class btMotionState;
class btTransform;

namespace muatan {

// The live body for valid settings, its shape given, starting at `start` (the centre of mass).
// A kinematic body reads its pose from `motion` each step and has no mass.
std::unique_ptr<btRigidBody> BuildRigidBody(const RigidBodySettings& settings, btCollisionShape& shape,
                                            btMotionState* motion, const btTransform& start);

}  // namespace muatan
