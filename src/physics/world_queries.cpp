#include "physics/world_queries.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "physics/physics.h"

namespace muatan {

namespace {

// Something solid that the probe overlaps, other than the truck's own body and trigger zones.
struct Overlaps : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* probe = nullptr;
  const btCollisionObject* self = nullptr;
  bool found = false;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return !found && other != probe && other != self &&
           !(other->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (point.getDistance() < 0) found = true;
    return 0;
  }
};

}  // namespace

std::optional<float> LowestStillMeshY(Physics& physics) {
  std::optional<float> lowest;
  const btCollisionObjectArray& objects = physics.NativeWorld().getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    const btCollisionObject* o = objects[i];
    const btCollisionShape* shape = o->getCollisionShape();
    if (!o->isStaticObject() || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) || !shape ||
        !(shape->isConcave() || shape->isCompound()))
      continue;
    btVector3 lo, hi;
    shape->getAabb(o->getWorldTransform(), lo, hi);
    if (std::isfinite(lo.y())) lowest = lowest ? std::min(*lowest, static_cast<float>(lo.y())) : static_cast<float>(lo.y());
  }
  return lowest;
}

bool BoxOverlapsSolid(Physics& physics, Vec3 centreM, Quat turn, Vec3 halfM, const RigidBody* self) {
  btBoxShape shape(btVector3(halfM.x, halfM.y, halfM.z));
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(btTransform(btQuaternion(turn.x, turn.y, turn.z, turn.w),
                                      btVector3(centreM.x, centreM.y, centreM.z)));
  Overlaps overlaps;
  overlaps.probe = &probe;
  overlaps.self = self ? physics.NativeBody(*self) : nullptr;
  physics.NativeWorld().contactTest(&probe, overlaps);
  return overlaps.found;
}

}  // namespace muatan
