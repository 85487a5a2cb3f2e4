#include "scene/rigid_body.h"

#include <cmath>

#include "scene/component_registry.h"

namespace muatan {

std::string RigidBodySettings::Problem() const {
  const auto finite = [](Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  if (!(std::isfinite(massKg) && massKg > 0)) return "\"massKg\" must be above 0";
  if (!finite(centreOfMassM)) return "\"centreOfMassM\" must be finite";
  if (!(linearDamping >= 0 && linearDamping <= 1)) return "\"linearDamping\" must be 0 to 1";
  if (!(angularDamping >= 0 && angularDamping <= 1)) return "\"angularDamping\" must be 0 to 1";
  if (!(std::isfinite(frictionCoefficient) && frictionCoefficient >= 0)) return "\"frictionCoefficient\" must not be negative";
  if (!(restitution >= 0 && restitution <= 1)) return "\"restitution\" must be 0 to 1";
  return {};
}

namespace {
// The settings' members, seen as members of the component the registry builds.
template <class M>
M RigidBody::*Member(M RigidBodySettings::*m) {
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
      .OnAdded([](RigidBody& body) {
        if (std::string problem = body.Problem(); !problem.empty()) throw LoadError("RigidBody: " + problem);
      });
}

}  // namespace muatan
