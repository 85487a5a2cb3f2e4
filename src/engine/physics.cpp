#include "engine/physics.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/mesh_ray_grid.h"

namespace muatan {

namespace {
btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
}  // namespace

struct PhysicsBody {
  Physics::Impl* world = nullptr;
  Component* collider = nullptr;
  bool trigger = false;
  bool inWorld = false;
  bool inWorldAsTrigger = false;
  bool shapeChanged = true;  // the bounds in the broadphase need refreshing
  bool movedThisStep = true;
  Vec3 meshScale;             // the scale the mesh shape was last given; zero before any
  btCollisionObject object;
  std::unique_ptr<btCollisionShape> shape;
  // Mesh colliders: the triangles Bullet reads, and the mesh they were made from.
  std::unique_ptr<btTriangleIndexVertexArray> triangles;
  std::vector<int> indexCopy;
  std::vector<btScalar> vertexCopy;
  const Mesh* builtFrom = nullptr;
  MeshRef keepMesh;
  // Mesh colliders: the grid for ray casts, built on the first cast, and the mesh it was made from.
  std::unique_ptr<MeshRayGrid> grid;
  MeshRef gridMesh;
  bool isMesh = false;
  Vec3 boxSize, boxCentre;
};

struct Physics::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<PhysicsBody*> bodies;
  std::set<std::pair<PhysicsBody*, PhysicsBody*>> overlapping;

  void Remove(PhysicsBody* body) {
    if (body->inWorld) world.removeCollisionObject(&body->object);
    body->inWorld = false;
    std::erase(bodies, body);
    for (auto it = overlapping.begin(); it != overlapping.end();)
      it = (it->first == body || it->second == body) ? overlapping.erase(it) : std::next(it);
  }
};

void PhysicsBodyDeleter::operator()(PhysicsBody* body) const {
  if (body->world) body->world->Remove(body);
  delete body;
}

namespace {
// Two bodies that have not moved since the last step keep the contact they had: the pair's
// manifold still holds it. This spares the zones standing on the ground a box-against-terrain
// test every frame.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* a = static_cast<PhysicsBody*>(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getUserPointer());
  auto* b = static_cast<PhysicsBody*>(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getUserPointer());
  if (a && b && !a->movedThisStep && !b->movedThisStep && pair.m_algorithm) return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}
}  // namespace

Physics::Physics() : impl_(std::make_unique<Impl>()) { impl_->dispatcher.setNearCallback(NearCallback); }
Physics::~Physics() {
  // Colliders that outlive the world (they should not) must not call back into it.
  for (PhysicsBody* b : impl_->bodies) {
    if (b->inWorld) impl_->world.removeCollisionObject(&b->object);
    b->world = nullptr;
  }
}

namespace {
template <class C>
void AttachBody(Physics::Impl& world, C& collider, bool isMesh) {
  if (collider.body) return;
  collider.body.reset(new PhysicsBody);
  PhysicsBody& body = *collider.body;
  body.world = &world;
  body.collider = &collider;
  body.isMesh = isMesh;
  world.bodies.push_back(&body);
}
}  // namespace

void Physics::Attach(BoxCollider& box) { AttachBody(*impl_, box, false); }
void Physics::Attach(MeshCollider& mesh) { AttachBody(*impl_, mesh, true); }

namespace {

// Brings a body's shape up to date with its collider; false when it has no usable shape.
bool RefreshShape(PhysicsBody& body, Vec3 scale) {
  if (body.isMesh) {
    auto& c = static_cast<MeshCollider&>(*body.collider);
    body.trigger = c.trigger;
    if (!c.mesh || c.mesh->indices.size() < 3 || c.mesh->positions.empty()) {
      body.shape.reset();
      body.builtFrom = nullptr;
      return false;
    }
    if (body.builtFrom != c.mesh.get()) {
      const Mesh& m = *c.mesh;
      body.keepMesh = c.mesh;
      body.vertexCopy.resize(m.positions.size() * 3);
      for (size_t i = 0; i < m.positions.size(); ++i) {
        body.vertexCopy[i * 3] = m.positions[i].x;
        body.vertexCopy[i * 3 + 1] = m.positions[i].y;
        body.vertexCopy[i * 3 + 2] = m.positions[i].z;
      }
      // Triangles naming a vertex the mesh does not have, or one that is not a number, are left
      // out, as the ray grid does.
      auto usable = [&](uint32_t i) {
        if (i >= m.positions.size()) return false;
        const Vec3 p = m.positions[i];
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
      };
      body.indexCopy.clear();
      body.indexCopy.reserve(m.indices.size() - m.indices.size() % 3);
      for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        if (!usable(m.indices[t]) || !usable(m.indices[t + 1]) || !usable(m.indices[t + 2])) continue;
        for (size_t k = 0; k < 3; ++k) body.indexCopy.push_back(static_cast<int>(m.indices[t + k]));
      }
      if (body.indexCopy.empty()) {
        body.shape.reset();
        body.builtFrom = nullptr;
        return false;
      }
      size_t tris = body.indexCopy.size() / 3;
      body.triangles = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(tris), body.indexCopy.data(), 3 * sizeof(int), static_cast<int>(m.positions.size()),
          body.vertexCopy.data(), 3 * sizeof(btScalar));
      body.shape = std::make_unique<btBvhTriangleMeshShape>(body.triangles.get(), true);
      body.builtFrom = c.mesh.get();
      body.object.setCollisionShape(body.shape.get());
      body.shapeChanged = true;
      body.meshScale = {};
    }
    // Rescaling a triangle mesh walks all its triangles, so it is done only when the scale changes.
    if (!(body.meshScale == scale)) {
      body.shape->setLocalScaling(ToBt(scale));
      body.meshScale = scale;
      body.shapeChanged = true;
    }
    return true;
  }
  auto& c = static_cast<BoxCollider&>(*body.collider);
  body.trigger = c.trigger;
  Vec3 size = Scale(c.size, scale);
  size = {std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)};
  if (!body.shape || !(body.boxSize == size)) {
    body.shape = std::make_unique<btBoxShape>(ToBt(size * 0.5f));
    body.boxSize = size;
    body.object.setCollisionShape(body.shape.get());
    body.shapeChanged = true;
  }
  body.boxCentre = Scale(c.centre, scale);
  return true;
}

btTransform WorldTransform(const PhysicsBody& body) {
  const SceneNode& node = *body.collider->node;
  Quat q = node.Rotation();
  btTransform t;
  t.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
  Vec3 origin = node.Position();
  if (!body.isMesh) origin += q * body.boxCentre;
  t.setOrigin(ToBt(origin));
  return t;
}

}  // namespace

constexpr int kSolidGroup = 1;
constexpr int kTriggerGroup = 2;

std::vector<ZoneEntry> Physics::Step() {
  Impl& w = *impl_;
  for (PhysicsBody* body : w.bodies) {
    SceneNode* node = body->collider->node;
    bool wanted = node && node->GetScene() && node->ActiveInHierarchy() && !node->PendingRemoval() &&
                  RefreshShape(*body, node->LossyScale());
    if (!wanted) {
      if (body->inWorld) w.world.removeCollisionObject(&body->object);
      body->inWorld = false;
      continue;
    }
    // Only overlaps with a trigger matter, so solid bodies are never paired with each other: a
    // truck resting on the ground costs no contact work.
    if (body->inWorld && body->inWorldAsTrigger != body->trigger) {
      w.world.removeCollisionObject(&body->object);
      body->inWorld = false;
    }
    const btTransform pose = WorldTransform(*body);
    const bool moved = !(pose == body->object.getWorldTransform());
    body->object.setWorldTransform(pose);
    body->object.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    body->object.setUserPointer(body);
    if (!body->inWorld) {
      const int group = body->trigger ? kTriggerGroup : kSolidGroup;
      const int mask = body->trigger ? (kTriggerGroup | kSolidGroup) : kTriggerGroup;
      w.world.addCollisionObject(&body->object, group, mask);
      body->inWorld = true;
      body->inWorldAsTrigger = body->trigger;
      body->movedThisStep = true;
    } else {
      body->movedThisStep = moved || body->shapeChanged;
      if (body->movedThisStep) w.world.updateSingleAabb(&body->object);
    }
    body->shapeChanged = false;
  }
  w.world.performDiscreteCollisionDetection();

  std::set<std::pair<PhysicsBody*, PhysicsBody*>> now;
  int manifolds = w.dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
    bool touching = false;
    for (int p = 0; p < m->getNumContacts() && !touching; ++p) touching = m->getContactPoint(p).getDistance() <= 0;
    if (!touching) continue;
    auto* a = static_cast<PhysicsBody*>(m->getBody0()->getUserPointer());
    auto* b = static_cast<PhysicsBody*>(m->getBody1()->getUserPointer());
    if (!a || !b || (!a->trigger && !b->trigger)) continue;
    if (b < a) std::swap(a, b);
    now.insert({a, b});
  }
  std::vector<ZoneEntry> began;
  for (const auto& pair : now)
    if (!w.overlapping.contains(pair))
      began.push_back({pair.first->collider->node->Self(), pair.second->collider->node->Self()});
  w.overlapping = std::move(now);
  return began;
}

namespace {

bool CastAgainst(const PhysicsBody* body, Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) {
  if (!body || !body->collider->node) return false;
  auto& mutableBody = const_cast<PhysicsBody&>(*body);
  if (!RefreshShape(mutableBody, body->collider->node->LossyScale())) return false;
  float len = direction.Length();
  if (len <= 0 || maxDistance <= 0) return false;
  Vec3 dir = direction / len;
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
  btTransform from_t, to_t;
  from_t.setIdentity();
  to_t.setIdentity();
  from_t.setOrigin(from);
  to_t.setOrigin(to);
  btCollisionWorld::ClosestRayResultCallback result(from, to);
  mutableBody.object.setWorldTransform(WorldTransform(*body));
  btCollisionWorld::rayTestSingle(from_t, to_t, &mutableBody.object, body->shape.get(),
                                  mutableBody.object.getWorldTransform(), result);
  if (!result.hasHit()) return false;
  hit.point = FromBt(result.m_hitPointWorld);
  hit.normal = FromBt(result.m_hitNormalWorld);
  hit.distance = result.m_closestHitFraction * maxDistance;
  return true;
}

// The collider's grid, built when first needed or when the collider was given another mesh.
const MeshRayGrid* GridOf(const MeshCollider& c) {
  PhysicsBody* body = c.body.get();
  if (!body || !c.mesh) return nullptr;
  if (!body->grid || body->gridMesh != c.mesh) {
    body->grid = std::make_unique<MeshRayGrid>(*c.mesh);
    body->gridMesh = c.mesh;
  }
  return body->grid->Empty() ? nullptr : body->grid.get();
}

struct Placement {
  Vec3 position;
  Quat rotation;
  Vec3 scale;
  bool rotated;
  bool scaled;
};

// False when the node flattens the collider to nothing along some axis.
bool PlacementOf(const SceneNode& node, Placement& p) {
  if (node.Parent()) {
    p.position = node.Position();
    p.rotation = node.Rotation();
    p.scale = node.LossyScale();
  } else {  // the common case, without the calls
    p.position = node.LocalPosition();
    p.rotation = node.LocalRotation();
    p.scale = node.LocalScale();
  }
  p.rotated = !(p.rotation.x == 0 && p.rotation.y == 0 && p.rotation.z == 0);
  p.scaled = !(p.scale == Vec3{1, 1, 1});
  return p.scale.x != 0 && p.scale.y != 0 && p.scale.z != 0;
}

Vec3 Divide(Vec3 a, Vec3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

}  // namespace

bool Physics::RayCast(const MeshCollider& c, Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit,
                      MeshRayMethod method) const {
  if (method == MeshRayMethod::Bullet) return CastAgainst(c.body.get(), origin, direction, maxDistance, hit);
  if (!c.node) return false;
  const float length2 = Dot(direction, direction);
  if (!(length2 > 0) || !(maxDistance > 0)) return false;
  const MeshRayGrid* grid = GridOf(c);
  if (!grid) return false;
  const Vec3 dir = length2 == 1 ? direction : direction / std::sqrt(length2);
  const SceneNode& node = *c.node;
  // A collider at the root, turned and scaled not at all (ground, mostly): only a shift.
  if (!node.Parent()) {
    const Quat q = node.LocalRotation();
    const Vec3 s = node.LocalScale();
    if (q.x == 0 && q.y == 0 && q.z == 0 && s.x == 1 && s.y == 1 && s.z == 1) {
      const Vec3 shift = node.LocalPosition();
      MeshRayHit local;
      if (!grid->Cast(origin - shift, dir, maxDistance, local)) return false;
      hit.point = local.point + shift;
      hit.normal = local.normal;
      hit.distance = local.t;
      return true;
    }
  }
  Placement p;
  if (!PlacementOf(node, p)) return false;
  // Into mesh space; the ray parameter keeps its meaning there, so distances need no conversion.
  Vec3 localOrigin = origin - p.position, localDir = dir;
  if (p.rotated) {
    const Quat inverse = p.rotation.Inverse();
    localOrigin = inverse * localOrigin;
    localDir = inverse * localDir;
  }
  if (p.scaled) {
    localOrigin = Divide(localOrigin, p.scale);
    localDir = Divide(localDir, p.scale);
  }
  MeshRayHit local;
  if (!grid->Cast(localOrigin, localDir, maxDistance, local)) return false;
  Vec3 point = local.point, normal = local.normal;
  if (p.scaled) {
    point = Scale(point, p.scale);
    normal = Divide(normal, p.scale);  // normals take the inverse scale
  }
  if (p.rotated) {
    point = p.rotation * point;
    normal = p.rotation * normal;
  }
  hit.point = point + p.position;
  if (p.scaled) {
    const float n = normal.Length();
    normal = n > 0 ? normal / n : Vec3{0, 1, 0};
  }
  hit.normal = normal;
  hit.distance = local.t;
  return true;
}

bool Physics::WorldBounds(const MeshCollider& c, Bounds& bounds) const {
  if (!c.node) return false;
  const MeshRayGrid* grid = GridOf(c);
  Placement p;
  if (!grid || !PlacementOf(*c.node, p)) return false;
  const Vec3 lo = grid->Min(), hi = grid->Max();
  Vec3 wlo, whi;
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 local{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
    Vec3 w = Scale(local, p.scale);
    if (p.rotated) w = p.rotation * w;
    w += p.position;
    wlo = corner == 0 ? w : Min(wlo, w);
    whi = corner == 0 ? w : Max(whi, w);
  }
  bounds.centre = (wlo + whi) * 0.5f;
  bounds.extents = (whi - wlo) * 0.5f;
  return true;
}

bool Physics::RayCast(const BoxCollider& c, Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) const {
  return CastAgainst(c.body.get(), origin, direction, maxDistance, hit);
}

}  // namespace muatan
