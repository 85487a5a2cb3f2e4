#include "physics/native_body.h"

#include <btBulletDynamicsCommon.h>

namespace muatan {

std::unique_ptr<btRigidBody> BuildRigidBody(const RigidBodySettings& s, btCollisionShape& shape, btMotionState* motion,
                                            const btTransform& start) {
  const btScalar mass = s.kinematic ? 0 : s.massKg;
  btVector3 inertia(0, 0, 0);
  if (mass > 0) shape.calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(mass, motion, &shape, inertia);
  info.m_startWorldTransform = start;
  info.m_linearDamping = s.linearDamping;
  info.m_angularDamping = s.angularDamping;
  info.m_friction = s.frictionCoefficient;
  info.m_restitution = s.restitution;
  auto body = std::make_unique<btRigidBody>(info);
  if (!motion) body->setWorldTransform(start);
  body->setInterpolationWorldTransform(start);
  if (s.kinematic) {
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setActivationState(DISABLE_DEACTIVATION);
  }
  if (!s.useGravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  return body;
}

}  // namespace muatan
