/*
 * Checks rigid body settings, turns them into a Bullet body, and registers the component that
 * scene files configure. When a RigidBody is added, its settings must pass Problem before the body
 * is attached to the physics world. BuildRigidBody does no checking of its own and relies on valid
 * settings.
 */
#include "engine/rigid_body.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/component_registry.h"
#include "engine/engine.h"

namespace muatan {

std::string RigidBodySettings::Problem() const {
  const auto finite = [](Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  // The range tests are written as negated conditions because every comparison with NaN is false,
  // so NaN is refused too.
  if (!(std::isfinite(massKg) && massKg > 0)) return "\"massKg\" must be above 0";
  if (!finite(centreOfMassM)) return "\"centreOfMassM\" must be finite";
  if (!(linearDamping >= 0 && linearDamping <= 1)) return "\"linearDamping\" must be 0 to 1";
  if (!(angularDamping >= 0 && angularDamping <= 1)) return "\"angularDamping\" must be 0 to 1";
  if (!(std::isfinite(frictionCoefficient) && frictionCoefficient >= 0)) return "\"frictionCoefficient\" must not be negative";
  if (!(restitution >= 0 && restitution <= 1)) return "\"restitution\" must be 0 to 1";
  return {};
}

// The body keeps plain pointers to the shape and motion state, so both must outlive it.
// centreOfMassM is not read here; the caller has to work it into the shape and start.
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
  // With a motion state, Bullet's constructor has already taken the pose from it.
  if (!motion) body->setWorldTransform(start);
  body->setInterpolationWorldTransform(start);
  if (s.kinematic) {
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bullet stops reading the motion state of a sleeping kinematic body, so this one must never
    // fall asleep.
    body->setActivationState(DISABLE_DEACTIVATION);
  }
  // Bullet checks this flag when a body joins the world, so it has to be set before then.
  if (!s.useGravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  return body;
}

}  // namespace muatan

namespace muatan {

namespace {
// The settings' members, seen as members of the component the registry builds.
template <class M>
M RigidBody::*Member(M RigidBodySettings::*m) {
  // The cast makes the owning class RigidBody, as its ComponentBuilder expects, instead of the
  // base that declares the member.
  return static_cast<M RigidBody::*>(m);
}
}  // namespace

void RigidBody::Register(ComponentBuilder<RigidBody>& c) {
  c.Property("massKg", Member(&RigidBodySettings::massKg))
      .Property("centreOfMassM", Member(&RigidBodySettings::centreOfMassM))
      .Property("linearDamping", Member(&RigidBodySettings::linearDamping))
      .Property("angularDamping", Member(&RigidBodySettings::angularDamping))
      .Property("frictionCoefficient", Member(&RigidBodySettings::frictionCoefficient))
      .Property("restitution", Member(&RigidBodySettings::restitution))
      .Property("kinematic", Member(&RigidBodySettings::kinematic))
      .Property("useGravity", Member(&RigidBodySettings::useGravity))
      .OnAdded([](Engine& engine, RigidBody& body) {
        if (std::string problem = body.Problem(); !problem.empty()) throw LoadError("RigidBody: " + problem);
        engine.GetPhysics().Attach(body);
      });
}

}  // namespace muatan
