/*
 * Builds a Bullet world in its constructor from the nodes the caller's visitor hands over, and
 * leaves stepping it to the caller. Active nodes with a box or mesh collider become fixed
 * collision objects, while the truck node becomes a rigid body with mass. Bullet holds plain
 * pointers to the shapes, mesh arrays and number buffers, so the struct owns them all beside the
 * world that uses them.
 */
#pragma once
// The game's colliders rebuilt on Bullet alone: the reference world the physics and vehicle
// benchmarks step beside the game's own, so that both measure the same objects.

#include <btBulletDynamicsCommon.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/engine.h"

namespace muatan::bench {

struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btTriangleIndexVertexArray>> meshes;
  // Bullet's mesh arrays point into the inner vectors without copying. Adding a mesh may move the
  // outer vector's elements, but a moved vector keeps its buffer, so earlier pointers hold;
  // resizing an inner vector would break them.
  std::vector<std::vector<int>> indices;
  std::vector<std::vector<btScalar>> vertices;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::unique_ptr<btRigidBody> truck;

  static btTransform PoseOf(const SceneNode& n, Vec3 offset) {
    const Quat q = n.Rotation();
    const Vec3 p = n.Position() + q * offset;
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
  }

  // `each` visits every node of the loaded scenes; `truckNode` (a box collider) becomes a dynamic body
  // with `truckSettings`, kept awake when `keepTruckAwake` (a vehicle drives it every step).
  BareWorld(const std::function<void(const std::function<void(SceneNode&)>&)>& each, const SceneNode* truckNode,
            const RigidBodySettings& truckSettings, bool zonesMeetGround, bool keepTruckAwake = false) {
    world.setGravity({0, -9.81f, 0});
    // Bullet's default filter pairs two objects only when each one's group is in the other's mask.
    // Still never meets still. With `zonesMeetGround` false, still objects and triggers have mask
    // 4 and meet the truck alone; with it true, a trigger's mask is 1 | 2 | 4 = 7.
    const int still = 1, trigger = 2, dynamic = 4;
    const int triggerMask = zonesMeetGround ? (still | trigger | dynamic) : dynamic;
    const int stillMask = zonesMeetGround ? (trigger | dynamic) : dynamic;
    auto addStill = [&](btCollisionShape* shape, const btTransform& pose, bool isTrigger) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shape);
      o->setWorldTransform(pose);
      o->setFriction(1);  // as the game's still colliders: the truck slides with its own friction
      o->setRestitution(1);
      if (isTrigger) o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      world.addCollisionObject(o.get(), isTrigger ? trigger : still, isTrigger ? triggerMask : stillMask);
      objects.push_back(std::move(o));
    };
    each([&](SceneNode& n) {
      if (!n.ActiveInHierarchy()) return;
      if (&n == truckNode) {
        const BoxCollider& box = *n.Get<BoxCollider>();
        const RigidBodySettings& s = truckSettings;
        auto* child = new btBoxShape(btVector3(box.size.x, box.size.y, box.size.z) * 0.5f);
        shapes.emplace_back(child);
        // The compound puts the body's origin at the centre of mass. With the box centre at y 1
        // and the centre of mass at y 0.4, the child sits 0.6 above the origin and the body starts
        // 0.4 up the node's own axis, so the box is still centred at 1.
        auto* compound = new btCompoundShape(false, 1);
        shapes.emplace_back(compound);
        const Vec3 offset = box.centre - s.centreOfMassM;
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(offset.x, offset.y, offset.z)), child);
        btVector3 inertia;
        // Needs the child added first: a compound's inertia comes from its bounds.
        compound->calculateLocalInertia(s.massKg, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(s.massKg, nullptr, compound, inertia);
        info.m_startWorldTransform = PoseOf(n, s.centreOfMassM);
        info.m_friction = s.frictionCoefficient;
        info.m_angularDamping = s.angularDamping;
        truck = std::make_unique<btRigidBody>(info);
        if (keepTruckAwake) truck->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(truck.get(), dynamic, still | trigger | dynamic);
        return;
      }
      if (const BoxCollider* box = n.Get<BoxCollider>()) {
        const Vec3 size = Scale(box->size, n.LossyScale());
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
        addStill(shapes.back().get(), PoseOf(n, Scale(box->centre, n.LossyScale())), box->trigger);
      }
      if (const MeshCollider* mc = n.Get<MeshCollider>(); mc && mc->mesh) {
        const Mesh& m = *mc->mesh;
        auto& v = vertices.emplace_back();
        for (const Vec3& p : m.positions) v.insert(v.end(), {p.x, p.y, p.z});
        auto& ix = indices.emplace_back(m.indices.begin(), m.indices.end());
        meshes.push_back(std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(ix.size() / 3), ix.data(),
                                                                      3 * sizeof(int), static_cast<int>(m.positions.size()),
                                                                      v.data(), 3 * sizeof(btScalar)));
        shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(meshes.back().get(), true));
        addStill(shapes.back().get(), PoseOf(n, {}), mc->trigger);
      }
    });
  }
  ~BareWorld() {
    // Members die in reverse order, so the truck and the objects go before `world`, whose
    // destructor would otherwise still reach them through its list.
    if (truck) world.removeRigidBody(truck.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
};

}  // namespace muatan::bench
