#include "physics/physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <unordered_map>

#include "physics/bvh_cache.h"
#include "physics/mesh_ray_grid.h"
#include "physics/native_body.h"
#include "physics/pair_cache.h"
#include "physics/ray_packet.h"
#include "scene/box_collider.h"
#include "scene/component_registry.h"
#include "scene/mesh_collider.h"
#include "scene/render_assets.h"
#include "scene/rigid_body.h"
#include "scene/sphere_collider.h"

namespace muatan {

namespace {

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
bool Same(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Who meets whom: still solids never meet each other (the ground and a parked truck cost no
// contact work), triggers meet everything, kinematic bodies meet what can react to them.
constexpr int kStillGroup = 1;
constexpr int kTriggerGroup = 2;
constexpr int kDynamicGroup = 4;
constexpr int kKinematicGroup = 8;
constexpr int kAllGroups = kStillGroup | kTriggerGroup | kDynamicGroup | kKinematicGroup;


bool Live(const SceneNode* node) {
  return node && node->GetScene() && node->ActiveInHierarchy() && !node->PendingRemoval();
}

bool Usable(Vec3 scale) { return scale.x != 0 && scale.y != 0 && scale.z != 0; }

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float Largest(Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

enum class ShapeKind { Box, Sphere, Mesh };

}  // namespace

// What both tables hand to Bullet as an object's user pointer.
struct PhysicsObject {
  uint64_t serial = 0;  // attach order: sorts zone entries
  NodeRef node;
  bool trigger = false;
  bool moved = true;  // since the last fixed step; two unmoved still objects keep their contact
  bool still = false;    // a collider without a body
  bool changed = false;  // still: moved or reshaped since it joined the world
  struct ColliderEntry* stillMesh = nullptr;  // a still mesh: world ray casts use its grid
};

// The local poses of a node and its ancestors as last seen: while none of them changes, neither
// does the node's world pose, and it need not be worked out again.
struct PoseChain {
  static constexpr int kLevels = 8;
  // Ten floats compared as their bits, several at a time: a pose holding a NaN (never equal to
  // itself) is not recorded, so equal bits mean equal values.
  struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  struct Level {
    const SceneNode* node;
    Pose pose;
  };
  int depth = -1;  // -1: nothing recorded, deeper than kLevels, or a NaN in it
  Level levels[kLevels];

  static Pose PoseOf(const SceneNode& n) { return {n.LocalPosition(), n.LocalRotation(), n.LocalScale()}; }

  bool Same(const SceneNode& node) const {
    int i = 0;
    for (const SceneNode* n = &node; n; n = n->Parent(), ++i) {
      if (i >= depth) return false;
      const Level& l = levels[i];
      const Pose now = PoseOf(*n);
      if (l.node != n || std::memcmp(&l.pose, &now, sizeof(Pose)) != 0) return false;
    }
    return i == depth;
  }
  void Record(const SceneNode& node) {
    int i = 0;
    for (const SceneNode* n = &node; n; n = n->Parent(), ++i) {
      const Pose p = PoseOf(*n);
      const float* f = &p.position.x;
      static_assert(sizeof(Pose) == 10 * sizeof(float));
      bool numbers = true;
      for (int k = 0; k < 10; ++k) numbers &= f[k] == f[k];
      if (i == kLevels || !numbers) {
        depth = -1;
        return;
      }
      levels[i] = {n, p};
    }
    depth = i;
  }
};

struct ColliderEntry : PhysicsObject {
  ColliderEntry() { still = true; }
  Component* component = nullptr;  // valid while `node` is
  PoseChain chain;
  Vec3 chainScale;  // the node's LossyScale when `chain` was recorded
  ShapeKind kind = ShapeKind::Box;
  bool inWorld = false;
  bool inWorldAsTrigger = false;
  bool shapeChanged = true;  // the bounds in the broadphase need refreshing
  btCollisionObject object;
  std::unique_ptr<btCollisionShape> shape;
  Vec3 boxSize, centre;  // box and sphere, as last built (scaled)
  float radius = 0;
  // Meshes: the triangles Bullet reads, the mesh they were made from, the scale last given.
  MeshTriangles triangles;
  const Mesh* builtFrom = nullptr;
  MeshRef keepMesh;
  Vec3 meshScale;
  // The triangle tree the shape reads: shared through the world's cache, never owned by the shape.
  BvhCache* bvhCache = nullptr;
  std::shared_ptr<btOptimizedBvh> bvh;
  // The cache's key of the mesh's content (at scale one), worked out once for each mesh given.
  const Mesh* keyOf = nullptr;
  BvhCache::Key key;
  BvhCache::Key KeyAt(const Mesh& mesh, Vec3 scale) {
    if (keyOf != &mesh) {
      const float one[3] = {1, 1, 1};
      key = BvhCache::KeyOf(mesh, one);
      keyOf = &mesh;
    }
    BvhCache::Key k = key;
    k.scale[0] = scale.x, k.scale[1] = scale.y, k.scale[2] = scale.z;
    return k;
  }
  // Meshes: the grid for ray casts, built on the first cast, and the mesh it was made from.
  std::shared_ptr<const MeshRayGrid> grid;  // shared with snapshots cast from other threads
  MeshRef gridMesh;
};

namespace {

// A kinematic body's pose for the coming steps, read by Bullet at each one.
struct KinematicTarget : btMotionState {
  btTransform pose = btTransform::getIdentity();
  void getWorldTransform(btTransform& out) const override { out = pose; }
  void setWorldTransform(const btTransform&) override {}
};

// What a body's Bullet object was built from; any change rebuilds it.
struct BodyShapeKey {
  bool box = false, sphere = false, mesh = false;
  Vec3 boxCentre, boxSize, sphereCentre;
  float radius = 0;
  const Mesh* meshData = nullptr;
  Vec3 scale;
  bool trigger = false;
  RigidBodySettings settings;
  friend bool operator==(const BodyShapeKey&, const BodyShapeKey&) = default;
};

}  // namespace

struct BodyEntry : PhysicsObject {
  RigidBody* component = nullptr;  // valid while `node` is
  BodyShapeKey built;
  MeshRef keepMesh;
  std::vector<std::unique_ptr<btCollisionShape>> parts;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<KinematicTarget> motion;
  std::unique_ptr<btRigidBody> body;
  bool inWorld = false;
  Vec3 seenPosition;  // the node's pose as last written or read, to notice a script moving it
  Quat seenRotation;
};

namespace {

// Bullet's dispatcher, with what the near callback keeps of the pairs it settles.
struct ZoneDispatcher : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  bool settledPairs = false;  // some pair was ever settled: zone entries look for them too
  btManifoldArray scratch;
};

// The mark a settled pair carries in Bullet's slot for the pair cache's user (which Bullet hands
// back on removal and otherwise leaves alone): what its one test found. Unmarked pairs hold null.
void* SettledMark(bool touching) { return reinterpret_cast<void*>(uintptr_t{touching ? 2u : 1u}); }

// Bullet's pools hold this many contact manifolds and pair algorithms before it takes more from
// the heap; its default of 4096 each means megabytes written at every start for a handful of pairs.
btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

}  // namespace

struct Physics::Impl {
  btDefaultCollisionConfiguration config{PoolSizes()};
  ZoneDispatcher dispatcher{&config};
  PartnerPairCache pairCache;  // before the broadphase, which uses it to its end
  btDbvtBroadphase broadphase{&pairCache};
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  uint64_t nextSerial = 0;
  // In attach order, which is also the order objects join the world: Bullet's results depend
  // on that order, never on where things sit in memory.
  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  std::unordered_map<const Component*, ColliderEntry*> colliderOf;
  std::unordered_map<const RigidBody*, BodyEntry*> bodyOf;
  std::vector<std::pair<uint64_t, uint64_t>> overlapping;  // sorted serial pairs
  std::vector<std::pair<uint64_t, uint64_t>> touching;     // scratch of GatherZones
  double carriedSeconds = 0;
  BvhCache bvhCache;  // the colliders hold their trees too, so either may go first
  bool stillSolidMoved = false;  // this frame: sleeping bodies near it must wake
  std::vector<const SceneNode*> bodyNodes;  // scratch of SyncColliders

  ColliderEntry* Find(const Component& c) const {
    auto it = colliderOf.find(&c);
    return it != colliderOf.end() && c.node && it->second->node.Get() == c.node ? it->second : nullptr;
  }
  BodyEntry* Find(const RigidBody& b) const {
    auto it = bodyOf.find(&b);
    return it != bodyOf.end() && b.node && it->second->node.Get() == b.node ? it->second : nullptr;
  }
  void Leave(ColliderEntry& e) {
    if (e.inWorld) world.removeCollisionObject(&e.object);
    e.inWorld = false;
  }
  void Leave(BodyEntry& b) {
    if (b.inWorld) world.removeRigidBody(b.body.get());
    b.inWorld = false;
  }

  template <class Entry, class C>
  Entry& AttachTo(std::vector<std::unique_ptr<Entry>>& list, std::unordered_map<const C*, Entry*>& index, C& c) {
    if (Entry* live = Find(c)) return *live;
    // An entry left at this address by a component whose node is gone: free it first.
    if (auto it = index.find(&c); it != index.end()) {
      Entry* stale = it->second;
      Leave(*stale);
      index.erase(it);
      std::erase_if(list, [&](const std::unique_ptr<Entry>& e) { return e.get() == stale; });
    }
    auto entry = std::make_unique<Entry>();
    entry->serial = ++nextSerial;
    entry->node = c.node->Self();
    entry->component = &c;
    Entry& e = *entry;
    list.push_back(std::move(entry));
    index[&c] = &e;
    return e;
  }

  void Purge();
  void SyncColliders();
  void SyncBodies();
  void Rebuild(BodyEntry& b, const BodyShapeKey& key, const SceneNode& node);
  void GatherZones(std::vector<std::tuple<uint64_t, uint64_t, NodeRef, NodeRef>>& began);
  void WriteBack();
};

namespace {

bool Touching(const btPersistentManifold& m) {
  for (int p = 0; p < m.getNumContacts(); ++p)
    if (m.getContactPoint(p).getDistance() <= 0) return true;
  return false;
}

// Two objects that have not moved since the last step keep the contact they had: the pair's
// manifold still holds it. This spares the zones standing on the ground a box-against-terrain
// test every step.
//
// Two still zones that have not changed since they joined the world are tested once, when the
// later one joins, and never again while both stay as they are; so what Bullet's test found is
// kept as a mark on the pair, and the pair's algorithm and contact manifold (near a kilobyte) go
// at once. A scene of many overlapping zones then holds no manifolds, and taking it down frees
// none. A zone that moves or changes goes back to Bullet's own pairs from then on.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* a = static_cast<PhysicsObject*>(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getUserPointer());
  auto* b = static_cast<PhysicsObject*>(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getUserPointer());
  const bool settled = a && b && a->still && b->still && a->trigger && b->trigger && !a->changed && !b->changed;
  if (a && b && !a->moved && !b->moved && (pair.m_algorithm || (settled && pair.m_internalInfo1))) return;
  if (!settled) pair.m_internalInfo1 = nullptr;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  if (!settled || !pair.m_algorithm) return;
  auto& zones = static_cast<ZoneDispatcher&>(dispatcher);
  zones.scratch.resizeNoInitialize(0);
  pair.m_algorithm->getAllContactManifolds(zones.scratch);
  bool touching = false;
  for (int i = 0; i < zones.scratch.size(); ++i) touching |= Touching(*zones.scratch[i]);
  // As the pair cache frees a pair's algorithm.
  pair.m_algorithm->~btCollisionAlgorithm();
  dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
  pair.m_algorithm = nullptr;
  pair.m_internalInfo1 = SettledMark(touching);
  zones.settledPairs = true;
}

}  // namespace

Physics::Physics() : impl_(std::make_unique<Impl>()) {
  impl_->dispatcher.setNearCallback(NearCallback);
  // Still objects are moved (and their bounds refreshed) only when their nodes move.
  impl_->world.setForceUpdateAllAabbs(false);
  impl_->world.setGravity({0, -9.81f, 0});
}

void Physics::UseWorkers(WorkerPool& workers) { impl_->bvhCache.UseWorkers(&workers); }

Physics::~Physics() {
  for (auto& b : impl_->bodies) impl_->Leave(*b);
  for (auto& c : impl_->colliders) impl_->Leave(*c);
}

void Physics::Attach(BoxCollider& box) {
  if (box.node) impl_->AttachTo(impl_->colliders, impl_->colliderOf, static_cast<Component&>(box)).kind = ShapeKind::Box;
}
void Physics::Attach(SphereCollider& sphere) {
  if (sphere.node)
    impl_->AttachTo(impl_->colliders, impl_->colliderOf, static_cast<Component&>(sphere)).kind = ShapeKind::Sphere;
}
void Physics::Attach(MeshCollider& mesh) {
  if (!mesh.node) return;
  ColliderEntry& e = impl_->AttachTo(impl_->colliders, impl_->colliderOf, static_cast<Component&>(mesh));
  e.kind = ShapeKind::Mesh;
  e.bvhCache = &impl_->bvhCache;
  // Its first step will want its tree and its grid: other threads start on them now, while the
  // rest of its scene loads.
  if (mesh.mesh && mesh.node) impl_->bvhCache.Prefetch(mesh.mesh, e.KeyAt(*mesh.mesh, mesh.node->LossyScale()));
}
void Physics::Attach(RigidBody& body) {
  if (body.node) impl_->AttachTo(impl_->bodies, impl_->bodyOf, body);
}

size_t Physics::EntryCount() const { return impl_->colliders.size() + impl_->bodies.size(); }
int Physics::MeshTreesBuilt() const { return impl_->bvhCache.Built(); }
int Physics::MeshGridsBuilt() const { return impl_->bvhCache.GridsBuilt(); }

void Physics::Impl::Purge() {
  auto dead = [](const auto& e) { return e->node.Get() == nullptr; };
  // Bodies first: nothing of theirs is shared with the colliders, but they leave the world first.
  std::erase_if(bodies, [&](const std::unique_ptr<BodyEntry>& b) {
    if (!dead(b)) return false;
    Leave(*b);
    bodyOf.erase(b->component);
    return true;
  });
  std::erase_if(colliders, [&](const std::unique_ptr<ColliderEntry>& c) {
    if (!dead(c)) return false;
    Leave(*c);
    colliderOf.erase(c->component);
    return true;
  });
}

namespace {

// Brings a still collider's shape up to date with its component; false when it has none usable.
bool RefreshShape(ColliderEntry& e, Vec3 scale) {
  if (e.kind == ShapeKind::Mesh) {
    auto& c = static_cast<MeshCollider&>(*e.component);
    e.trigger = c.trigger;
    const auto drop = [&] {
      e.shape.reset();
      e.bvh.reset();
      e.triangles.parts.reset();
      e.builtFrom = nullptr;
      return false;
    };
    if (!c.mesh || c.mesh->indices.size() < 3 || c.mesh->positions.empty() || c.mesh->positions.size() > INT_MAX)
      return drop();
    if (e.builtFrom != c.mesh.get()) {
      e.keepMesh = c.mesh;
      if (!e.triangles.From(*c.mesh)) return drop();
      e.builtFrom = c.mesh.get();
      e.shape.reset();  // it reads the triangles just replaced
      e.bvh.reset();
    }
    // Rescaling a triangle mesh walks all its triangles and needs another tree, so the shape is
    // made again only when the scale changes. The tree comes from the cache: Bullet would build
    // one in the constructor and again for any scale but one.
    if (!e.shape || !(e.meshScale == scale)) {
      e.shape.reset();
      // The box a found tree was built in stands for Bullet's own walk over the triangles; a box
      // given once stays with the triangles, so another scale starts from fresh ones.
      if (e.triangles.parts->hasPremadeAabb() && !e.triangles.From(*e.keepMesh)) return drop();
      const BvhCache::Key key = e.KeyAt(*e.keepMesh, scale);
      BvhCache local;  // an entry made outside a world (none in the game) keeps its own tree
      BvhCache& cache = e.bvhCache ? *e.bvhCache : local;
      // Scaled before the shape is made, so its box comes from the triangles as they lie, without a tree.
      e.triangles.parts->setScaling(ToBt(scale));
      const BvhCache::Tree* tree = cache.Find(key);
      if (tree) e.triangles.parts->setPremadeAabb(tree->min, tree->max);
      auto shape = std::make_unique<btBvhTriangleMeshShape>(e.triangles.parts.get(), true, false);
      if (!tree) tree = &cache.Add(key, *shape);
      e.bvh = tree->bvh;
      shape->setOptimizedBvh(e.bvh.get(), ToBt(scale));
      e.shape = std::move(shape);
      e.object.setCollisionShape(e.shape.get());
      e.meshScale = scale;
      e.shapeChanged = true;
    }
    return true;
  }
  if (e.kind == ShapeKind::Sphere) {
    auto& c = static_cast<SphereCollider&>(*e.component);
    e.trigger = c.trigger;
    const float radius = std::fabs(c.radius) * Largest(scale);
    if (!(radius > 0) || !std::isfinite(radius)) {
      e.shape.reset();
      return false;
    }
    if (!e.shape || e.radius != radius) {
      e.shape = std::make_unique<btSphereShape>(radius);
      e.radius = radius;
      e.object.setCollisionShape(e.shape.get());
      e.shapeChanged = true;
    }
    e.centre = Scale(c.centre, scale);
    return true;
  }
  auto& c = static_cast<BoxCollider&>(*e.component);
  e.trigger = c.trigger;
  const Vec3 size = Abs(Scale(c.size, scale));
  if (!e.shape || !(e.boxSize == size)) {
    e.shape = std::make_unique<btBoxShape>(ToBt(size * 0.5f));
    e.boxSize = size;
    e.object.setCollisionShape(e.shape.get());
    e.shapeChanged = true;
  }
  e.centre = Scale(c.centre, scale);
  return true;
}

// The node's world rotation and position in one walk down from its root, with the very
// arithmetic of SceneNode::Rotation and Position (which each walk up again at every level).
btTransform StillPoseOf(const SceneNode& node, Vec3 scaledOffset) {
  const SceneNode* chain[32];
  int depth = 0;
  for (const SceneNode* n = &node; n; n = n->Parent()) {
    if (depth == 32) {  // deeper than any scene: the slow way
      const Quat q = node.Rotation();
      return btTransform(ToBt(q), ToBt(node.Position() + q * scaledOffset));
    }
    chain[depth++] = n;
  }
  const SceneNode* root = chain[depth - 1];
  Vec3 position = root->LocalPosition(), scale = root->LocalScale();
  Quat rotation = root->LocalRotation();
  for (int i = depth - 2; i >= 0; --i) {
    const SceneNode* n = chain[i];
    position = position + rotation * Scale(scale, n->LocalPosition());
    rotation = (rotation * n->LocalRotation()).Normalized();
    scale = Scale(scale, n->LocalScale());
  }
  return btTransform(ToBt(rotation), ToBt(position + rotation * scaledOffset));
}

btTransform PoseOf(const SceneNode& node, Vec3 offset) {
  const Quat q = node.Rotation();
  btTransform t;
  t.setRotation(ToBt(q));
  t.setOrigin(ToBt(node.Position() + q * offset));
  return t;
}

btTransform WorldTransform(const ColliderEntry& e) {
  return StillPoseOf(*e.component->node, e.kind == ShapeKind::Mesh ? Vec3{} : e.centre);
}

}  // namespace

void Physics::Impl::SyncColliders() {
  // A collider belongs to a body only on a node that has a body entry: those few nodes are
  // looked at first, so the still colliders need not search their components at every step.
  bodyNodes.clear();
  for (const auto& b : bodies)
    if (const SceneNode* n = b->node.Get()) bodyNodes.push_back(n);
  for (auto& entry : colliders) {
    ColliderEntry& e = *entry;
    SceneNode* node = e.node.Get();
    bool owned = false;
    if (std::find(bodyNodes.begin(), bodyNodes.end(), node) != bodyNodes.end()) {
      const RigidBody* owner = node->Get<RigidBody>();
      owned = owner && Find(*owner);
    }
    const Vec3 oldCentre = e.centre;
    // While the local poses up the chain stay, so does the scale they make.
    const bool sameChain = e.chain.Same(*node);
    const Vec3 scale = sameChain ? e.chainScale : node->LossyScale();
    const bool wanted = !owned && Live(node) && RefreshShape(e, scale);
    if (!wanted) {
      Leave(e);
      continue;
    }
    if (e.inWorld && e.inWorldAsTrigger != e.trigger) Leave(e);
    bool moved = false;
    if (!e.inWorld || e.shapeChanged || !(e.centre == oldCentre) || !sameChain) {
      const btTransform pose = WorldTransform(e);
      moved = !(pose == e.object.getWorldTransform());
      e.object.setWorldTransform(pose);
      e.chain.Record(*node);
      e.chainScale = scale;
    }
    e.stillMesh = e.kind == ShapeKind::Mesh ? &e : nullptr;
    // A still object that has not moved sleeps: Bullet neither refreshes its bounds nor pairs it
    // with another sleeper. One that moved is awake for the steps until the next frame's.
    if (!e.inWorld) {
      e.object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                 (e.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
      e.object.setFriction(1);
      e.object.setRestitution(1);
      e.object.setUserPointer(static_cast<PhysicsObject*>(&e));
      const int group = e.trigger ? kTriggerGroup : kStillGroup;
      const int mask = e.trigger ? kAllGroups : (kTriggerGroup | kDynamicGroup);
      world.addCollisionObject(&e.object, group, mask);
      e.inWorld = true;
      e.inWorldAsTrigger = e.trigger;
      e.moved = true;
      e.changed = false;
      e.object.forceActivationState(ACTIVE_TAG);
    } else if (moved || e.shapeChanged) {
      world.updateSingleAabb(&e.object);
      e.moved = true;
      e.changed = true;
      e.object.forceActivationState(ACTIVE_TAG);
      stillSolidMoved |= !e.trigger;
    }
    e.shapeChanged = false;
  }
}

namespace {

BodyShapeKey KeyOf(const SceneNode& node, const RigidBody& rb, const Physics::Impl& w) {
  BodyShapeKey k;
  k.settings = rb;
  k.scale = node.LossyScale();
  bool anySolid = false;
  if (const BoxCollider* c = node.Get<BoxCollider>(); c && w.Find(*c)) {
    k.box = true;
    k.boxCentre = c->centre;
    k.boxSize = c->size;
    anySolid |= !c->trigger;
  }
  if (const SphereCollider* c = node.Get<SphereCollider>(); c && w.Find(*c)) {
    k.sphere = true;
    k.sphereCentre = c->centre;
    k.radius = c->radius;
    anySolid |= !c->trigger;
  }
  if (const MeshCollider* c = node.Get<MeshCollider>(); c && w.Find(*c) && c->mesh) {
    k.mesh = true;
    k.meshData = c->mesh.get();
    anySolid |= !c->trigger;
  }
  k.trigger = !anySolid;
  return k;
}

// The convex hull of a mesh's finite vertices, scaled; nullptr when there are none.
std::unique_ptr<btCollisionShape> HullOf(const Mesh& mesh, Vec3 scale) {
  auto hull = std::make_unique<btConvexHullShape>();
  int points = 0;
  for (const Vec3& p : mesh.positions) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    hull->addPoint(ToBt(Scale(p, scale)), false);
    ++points;
  }
  if (points == 0) return nullptr;
  hull->recalcLocalAabb();
  hull->optimizeConvexHull();
  return hull;
}

}  // namespace

void Physics::Impl::Rebuild(BodyEntry& b, const BodyShapeKey& key, const SceneNode& node) {
  btVector3 linear(0, 0, 0), angular(0, 0, 0);
  const bool keepVelocity = b.body && !b.built.settings.kinematic && !key.settings.kinematic;
  if (keepVelocity) {
    linear = b.body->getLinearVelocity();
    angular = b.body->getAngularVelocity();
  }
  Leave(b);
  b.body.reset();
  b.compound.reset();
  b.parts.clear();
  b.keepMesh.reset();
  b.built = key;
  const Vec3 com = key.settings.centreOfMassM;
  std::vector<std::pair<btCollisionShape*, Vec3>> placed;  // shape, offset from the centre of mass
  auto add = [&](std::unique_ptr<btCollisionShape> shape, Vec3 offset) {
    if (!shape) return;
    placed.push_back({shape.get(), offset});
    b.parts.push_back(std::move(shape));
  };
  const Vec3 size = Abs(Scale(key.boxSize, key.scale));
  if (key.box && size.x > 0 && size.y > 0 && size.z > 0)
    add(std::make_unique<btBoxShape>(ToBt(size * 0.5f)), Scale(key.boxCentre, key.scale) - com);
  const float radius = std::fabs(key.radius) * Largest(key.scale);
  if (key.sphere && radius > 0 && std::isfinite(radius))
    add(std::make_unique<btSphereShape>(radius), Scale(key.sphereCentre, key.scale) - com);
  if (key.mesh) {
    b.keepMesh = node.Get<MeshCollider>()->mesh;
    add(HullOf(*b.keepMesh, key.scale), -com);
  }
  if (placed.empty()) return;
  btCollisionShape* shape = placed.front().first;
  if (placed.size() > 1 || !(placed.front().second == Vec3{})) {
    b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(placed.size()));
    for (const auto& [part, offset] : placed) b.compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(offset)), part);
    shape = b.compound.get();
  }
  const btTransform start = PoseOf(node, com);
  if (key.settings.kinematic) {
    b.motion = std::make_unique<KinematicTarget>();
    b.motion->pose = start;
  } else {
    b.motion.reset();
  }
  b.body = BuildRigidBody(key.settings, *shape, b.motion.get(), start);
  if (key.trigger) b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  b.body->setUserPointer(static_cast<PhysicsObject*>(&b));
  if (keepVelocity) {
    b.body->setLinearVelocity(linear);
    b.body->setAngularVelocity(angular);
  }
}

void Physics::Impl::SyncBodies() {
  for (auto& entry : bodies) {
    BodyEntry& b = *entry;
    SceneNode* node = b.node.Get();
    const BodyShapeKey key = KeyOf(*node, *b.component, *this);
    const bool usable = Live(node) && (key.box || key.sphere || key.mesh) && Usable(key.scale) &&
                        key.settings.Problem().empty();
    if (!usable) {
      Leave(b);
      continue;
    }
    if (!b.body || !(key == b.built)) Rebuild(b, key, *node);
    if (!b.body) continue;
    b.trigger = key.trigger;
    b.moved = true;
    const Vec3 com = key.settings.centreOfMassM;
    if (!b.inWorld) {
      const btTransform pose = PoseOf(*node, com);
      b.body->setWorldTransform(pose);
      b.body->setInterpolationWorldTransform(pose);
      if (b.motion) b.motion->pose = pose;
      const int group = key.trigger ? kTriggerGroup : key.settings.kinematic ? kKinematicGroup : kDynamicGroup;
      const int mask = key.trigger || !key.settings.kinematic ? kAllGroups : (kTriggerGroup | kDynamicGroup);
      world.addRigidBody(b.body.get(), group, mask);
      if (!key.settings.useGravity) b.body->setGravity({0, 0, 0});
      b.inWorld = true;
    } else if (key.settings.kinematic) {
      b.motion->pose = PoseOf(*node, com);
    } else if (!(node->Position() == b.seenPosition) || !Same(node->Rotation(), b.seenRotation)) {
      // A script (or the console) put the body somewhere: it goes there, keeping its velocity.
      const btTransform pose = PoseOf(*node, com);
      b.body->setWorldTransform(pose);
      b.body->setInterpolationWorldTransform(pose);
      b.body->activate(true);
    }
    // Bullet wakes a sleeping body for moving bodies only; a still collider moved into it (or
    // away from under it) must wake it too.
    if (stillSolidMoved && !key.settings.kinematic) b.body->activate(true);
    b.seenPosition = node->Position();
    b.seenRotation = node->Rotation();
  }
  stillSolidMoved = false;
}

void Physics::Impl::GatherZones(std::vector<std::tuple<uint64_t, uint64_t, NodeRef, NodeRef>>& began) {
  std::vector<std::pair<uint64_t, uint64_t>>& now = touching;
  now.clear();
  auto meet = [&](const btCollisionObject* first, const btCollisionObject* second) {
    auto* a = static_cast<const PhysicsObject*>(first->getUserPointer());
    auto* b = static_cast<const PhysicsObject*>(second->getUserPointer());
    if (!a || !b || (!a->trigger && !b->trigger)) return;
    if (b->serial < a->serial) std::swap(a, b);
    now.push_back({a->serial, b->serial});
    if (!std::binary_search(overlapping.begin(), overlapping.end(), now.back())) began.emplace_back(a->serial, b->serial, a->node, b->node);
  };
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (Touching(*m)) meet(m->getBody0(), m->getBody1());
  }
  if (dispatcher.settledPairs) {
    const btBroadphasePairArray& pairs = pairCache.getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i)
      if (pairs[i].m_internalInfo1 == SettledMark(true))
        meet(static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject),
             static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject));
  }
  std::sort(now.begin(), now.end());
  now.erase(std::unique(now.begin(), now.end()), now.end());
  overlapping.swap(now);
}

void Physics::Impl::WriteBack() {
  for (auto& entry : bodies) {
    BodyEntry& b = *entry;
    if (!b.inWorld || b.built.settings.kinematic) continue;
    SceneNode* node = b.node.Get();
    const btTransform& t = b.body->getWorldTransform();
    const Quat q = FromBt(t.getRotation());
    node->SetPosition(FromBt(t.getOrigin()) - q * b.built.settings.centreOfMassM);
    node->SetRotation(q);
    b.seenPosition = node->Position();
    b.seenRotation = node->Rotation();
  }
}

std::vector<ZoneEntry> Physics::Step(float seconds) {
  Impl& w = *impl_;
  w.Purge();
  w.SyncColliders();
  w.SyncBodies();

  if (std::isfinite(seconds) && seconds > 0) w.carriedSeconds += seconds;
  // A frame time that is a rounding error short of a whole step still makes that step.
  constexpr double kSlack = 1e-6;
  int steps = 0;
  while (w.carriedSeconds + kSlack >= kFixedStepSeconds && steps < kMaxStepsPerFrame) {
    w.carriedSeconds -= kFixedStepSeconds;
    ++steps;
  }
  if (w.carriedSeconds + kSlack >= kFixedStepSeconds) w.carriedSeconds = 0;  // dropped, not owed
  w.carriedSeconds = std::max(0.0, w.carriedSeconds);

  std::vector<std::tuple<uint64_t, uint64_t, NodeRef, NodeRef>> began;
  // Without anything that moves by itself a step is only the search for overlaps, and Bullet's
  // step around it (islands, solver, the clock) costs more than the search in the menus.
  const bool dynamics = w.world.getNonStaticRigidBodies().size() > 0 || w.world.getNumConstraints() > 0;
  for (int i = 0; i < steps; ++i) {
    if (dynamics) w.world.stepSimulation(kFixedStepSeconds, 0, kFixedStepSeconds);
    else w.world.performDiscreteCollisionDetection();
    w.GatherZones(began);
    for (auto& c : w.colliders)
      if (c->moved && c->inWorld) {
        c->moved = false;
        c->object.forceActivationState(ISLAND_SLEEPING);
      }
  }
  if (steps > 0) w.WriteBack();

  std::stable_sort(began.begin(), began.end(), [](const auto& x, const auto& y) {
    return std::tie(std::get<0>(x), std::get<1>(x)) < std::tie(std::get<0>(y), std::get<1>(y));
  });
  std::vector<ZoneEntry> out;
  for (size_t i = 0; i < began.size(); ++i) {
    if (i > 0 && std::get<0>(began[i]) == std::get<0>(began[i - 1]) && std::get<1>(began[i]) == std::get<1>(began[i - 1]))
      continue;  // began twice within one frame: once is enough
    out.push_back({std::get<2>(began[i]), std::get<3>(began[i])});
  }
  return out;
}

double Physics::CarriedSeconds() const { return impl_->carriedSeconds; }

void Physics::SetCarriedSeconds(double seconds) {
  impl_->carriedSeconds = std::isfinite(seconds) ? std::clamp(seconds, 0.0, static_cast<double>(kFixedStepSeconds)) : 0.0;
}

float Physics::CarriedStepFraction() const {
  return static_cast<float>(std::clamp(impl_->carriedSeconds / kFixedStepSeconds, 0.0, 1.0));
}

Vec3 Physics::Gravity() const { return FromBt(impl_->world.getGravity()); }
void Physics::SetGravity(Vec3 g) { impl_->world.setGravity(ToBt(g)); }

namespace {
const btRigidBody* DynamicBody(const BodyEntry* b) {
  return b && b->inWorld && !b->built.settings.kinematic ? b->body.get() : nullptr;
}
}  // namespace

Vec3 Physics::LinearVelocity(const RigidBody& body) const {
  const btRigidBody* b = DynamicBody(impl_->Find(body));
  return b ? FromBt(b->getLinearVelocity()) : Vec3{};
}
Vec3 Physics::AngularVelocity(const RigidBody& body) const {
  const btRigidBody* b = DynamicBody(impl_->Find(body));
  return b ? FromBt(b->getAngularVelocity()) : Vec3{};
}
void Physics::SetVelocity(const RigidBody& body, Vec3 linear, Vec3 angular) {
  BodyEntry* e = impl_->Find(body);
  if (!DynamicBody(e)) return;
  e->body->setLinearVelocity(ToBt(linear));
  e->body->setAngularVelocity(ToBt(angular));
  e->body->activate(true);
}
void Physics::ApplyImpulse(const RigidBody& body, Vec3 impulse, Vec3 worldPoint) {
  BodyEntry* e = impl_->Find(body);
  if (!DynamicBody(e)) return;
  e->body->applyImpulse(ToBt(impulse), ToBt(worldPoint) - e->body->getCenterOfMassPosition());
  e->body->activate(true);
}

btDiscreteDynamicsWorld& Physics::NativeWorld() { return impl_->world; }
btRigidBody* Physics::NativeBody(const RigidBody& body) const {
  BodyEntry* e = impl_->Find(body);
  return e ? e->body.get() : nullptr;
}

namespace {

bool CastAgainst(ColliderEntry* e, Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) {
  if (!e || !e->node.Get()) return false;
  if (!RefreshShape(*e, e->component->node->LossyScale())) return false;
  float len = direction.Length();
  if (!(len > 0) || !(maxDistance > 0)) return false;
  Vec3 dir = direction / len;
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
  btTransform from_t, to_t;
  from_t.setIdentity();
  to_t.setIdentity();
  from_t.setOrigin(from);
  to_t.setOrigin(to);
  btCollisionWorld::ClosestRayResultCallback result(from, to);
  const btTransform pose = WorldTransform(*e);
  btCollisionWorld::rayTestSingle(from_t, to_t, &e->object, e->shape.get(), pose, result);
  if (!result.hasHit()) return false;
  hit.point = FromBt(result.m_hitPointWorld);
  hit.normal = FromBt(result.m_hitNormalWorld);
  hit.distance = result.m_closestHitFraction * maxDistance;
  hit.node = e->node;
  return true;
}

// The collider's grid, built when first needed or when the collider was given another mesh.
const MeshRayGrid* GridOf(ColliderEntry* e, const MeshCollider& c) {
  if (!e || !c.mesh) return nullptr;
  if (!e->grid || e->gridMesh != c.mesh) {
    e->grid = e->bvhCache ? e->bvhCache->GridFor(*c.mesh, e->KeyAt(*c.mesh, {1, 1, 1}))
                          : std::make_shared<const MeshRayGrid>(*c.mesh);
    e->gridMesh = c.mesh;
  }
  return e->grid->Empty() ? nullptr : e->grid.get();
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
  return Usable(p.scale);
}

Vec3 Divide(Vec3 a, Vec3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

// Where a collider's grid lies: a shift alone for one at the root, turned and scaled not at all
// (ground, mostly), its full placement otherwise. False when the node flattens it to nothing.
bool PlaceGrid(const SceneNode& node, MeshRaySnapshot::Where& w) {
  if (!node.Parent()) {
    const Quat q = node.LocalRotation();
    const Vec3 s = node.LocalScale();
    if (q.x == 0 && q.y == 0 && q.z == 0 && s.x == 1 && s.y == 1 && s.z == 1) {
      w.shiftOnly = true;
      w.position = node.LocalPosition();
      return true;
    }
  }
  Placement p;
  if (!PlacementOf(node, p)) return false;
  w.shiftOnly = false;
  w.position = p.position;
  w.rotation = p.rotation;
  w.scale = p.scale;
  w.rotated = p.rotated;
  w.scaled = p.scaled;
  return true;
}

// `dir` is of length one; hit.node is left as it was.
bool CastPlaced(const MeshRayGrid& grid, const MeshRaySnapshot::Where& p, Vec3 origin, Vec3 dir, float maxDistance,
                RayHit& hit) {
  if (p.shiftOnly) {
    const Vec3 shift = p.position;
    MeshRayHit local;
    if (!grid.Cast(origin - shift, dir, maxDistance, local)) return false;
    hit.point = local.point + shift;
    hit.normal = local.normal;
    hit.distance = local.t;
    return true;
  }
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
  if (!grid.Cast(localOrigin, localDir, maxDistance, local)) return false;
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

// The ray's direction made of length one; false for a ray that cannot hit anything.
bool UnitRay(Vec3 direction, float maxDistance, Vec3& dir) {
  const float length2 = Dot(direction, direction);
  if (!(length2 > 0) || !(maxDistance > 0)) return false;
  dir = length2 == 1 ? direction : direction / std::sqrt(length2);
  return true;
}

bool CastGrid(ColliderEntry* e, const MeshCollider& c, Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) {
  if (!c.node) return false;
  Vec3 dir;
  if (!UnitRay(direction, maxDistance, dir)) return false;
  const MeshRayGrid* grid = GridOf(e, c);
  if (!grid) return false;
  MeshRaySnapshot::Where where;
  if (!PlaceGrid(*c.node, where) || !CastPlaced(*grid, where, origin, dir, maxDistance, hit)) return false;
  hit.node = e->node;
  return true;
}

bool Under(const SceneNode* node, const SceneNode* ancestor) {
  for (; node; node = node->Parent())
    if (node == ancestor) return true;
  return false;
}

// The nearest of what Bullet tests itself; still meshes are set aside for their grids.
struct WorldRayCallback : btCollisionWorld::RayResultCallback {
  WorldRayCallback(const RayFilter& f, std::vector<ColliderEntry*>& m) : filter(f), meshes(m) {}
  const RayFilter& filter;
  std::vector<ColliderEntry*>& meshes;
  btVector3 normal{0, 1, 0};

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    auto* o = static_cast<PhysicsObject*>(object->getUserPointer());
    if (!o) return false;
    const SceneNode* node = o->node.Get();
    if (!Live(node) || (o->trigger && !filter.hitTriggers) || (filter.ignore && Under(node, filter.ignore))) return false;
    if (o->stillMesh) {
      meshes.push_back(o->stillMesh);
      return false;
    }
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

}  // namespace

bool Physics::RayCast(Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit, const RayFilter& filter) const {
  const float len = direction.Length();
  if (!(len > 0) || !std::isfinite(len) || !(maxDistance > 0) || !std::isfinite(maxDistance)) return false;
  const Vec3 dir = direction / len;
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
  std::vector<ColliderEntry*> meshes;
  WorldRayCallback result(filter, meshes);
  impl_->world.rayTest(from, to, result);
  bool found = false;
  float best = maxDistance;
  if (result.hasHit()) {
    const auto* o = static_cast<const PhysicsObject*>(result.m_collisionObject->getUserPointer());
    best = result.m_closestHitFraction * maxDistance;
    Vec3 n = FromBt(result.normal);
    const float nl = n.Length();
    n = nl > 0 ? n / nl : Vec3{0, 1, 0};
    if (Dot(n, dir) > 0) n = -n;
    hit = {origin + dir * best, n, best, o->node};
    found = true;
  }
  for (ColliderEntry* e : meshes) {
    RayHit h;
    if (CastGrid(e, static_cast<const MeshCollider&>(*e->component), origin, dir, best, h) && (!found || h.distance < best)) {
      hit = h;
      best = h.distance;
      found = true;
    }
  }
  return found;
}

namespace {

struct WorldSweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  WorldSweepCallback(const RayFilter& f, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), filter(f) {}
  const RayFilter& filter;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    auto* o = static_cast<PhysicsObject*>(object->getUserPointer());
    if (!o) return false;
    const SceneNode* node = o->node.Get();
    return Live(node) && !(o->trigger && !filter.hitTriggers) && !(filter.ignore && Under(node, filter.ignore));
  }
};

}  // namespace

bool Physics::SphereCast(Vec3 origin, Vec3 direction, float maxDistance, float radiusM, RayHit& hit,
                         const RayFilter& filter) const {
  const float len = direction.Length();
  if (!(len > 0) || !std::isfinite(len) || !(maxDistance > 0) || !std::isfinite(maxDistance) || !(radiusM > 0) ||
      !std::isfinite(radiusM))
    return false;
  const Vec3 dir = direction / len;
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
  btSphereShape ball(radiusM);
  btTransform start, end;
  start.setIdentity();
  end.setIdentity();
  start.setOrigin(from);
  end.setOrigin(to);
  WorldSweepCallback result(filter, from, to);
  impl_->world.convexSweepTest(&ball, start, end, result);
  if (!result.hasHit()) return false;
  const auto* o = static_cast<const PhysicsObject*>(result.m_hitCollisionObject->getUserPointer());
  const float at = result.m_closestHitFraction * maxDistance;
  Vec3 n = FromBt(result.m_hitNormalWorld);
  const float nl = n.Length();
  n = nl > 0 ? n / nl : Vec3{0, 1, 0};
  if (Dot(n, dir) > 0) n = -n;
  hit = {FromBt(result.m_hitPointWorld), n, at, o->node};
  return true;
}

bool Physics::RayCast(const MeshCollider& c, Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit,
                      MeshRayMethod method) const {
  ColliderEntry* e = impl_->Find(c);
  if (method == MeshRayMethod::Bullet) return CastAgainst(e, origin, direction, maxDistance, hit);
  return e && CastGrid(e, c, origin, direction, maxDistance, hit);
}

bool Physics::WorldBounds(const MeshCollider& c, Bounds& bounds) const {
  if (!c.node) return false;
  const MeshRayGrid* grid = GridOf(impl_->Find(c), c);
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

MeshRaySnapshot Physics::RaySnapshot(const MeshCollider& c) const {
  MeshRaySnapshot snapshot;
  ColliderEntry* e = impl_->Find(c);
  if (!e || !c.node || !GridOf(e, c) || !PlaceGrid(*c.node, snapshot.where_)) return snapshot;
  snapshot.grid_ = e->grid;
  return snapshot;
}

bool MeshRaySnapshot::Cast(Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) const {
  Vec3 dir;
  return grid_ && UnitRay(direction, maxDistance, dir) && CastPlaced(*grid_, where_, origin, dir, maxDistance, hit);
}

uint32_t MeshRaySnapshot::CastPacket(RayPacket& packet, int count) const {
  count = std::clamp(count, 0, RayPacket::kMaxRays);
  uint32_t hitMask = 0;
  if (!grid_) return 0;
  if (!where_.shiftOnly) {  // turned or scaled: one by one
    for (int i = 0; i < count; ++i)
      if (Cast(packet.rays[i].origin, packet.rays[i].direction, packet.rays[i].maxT, packet.hits[i])) hitMask |= 1u << i;
    return hitMask;
  }
  // Into mesh space as Cast takes each ray there, then back.
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const MeshRay& ray = packet.rays[i];
    Vec3 dir;
    if (!UnitRay(ray.direction, ray.maxT, dir)) continue;
    packet.local_[n] = {ray.origin - where_.position, dir, ray.maxT};
    packet.from_[n++] = i;
  }
  const uint32_t localMask = grid_->CastPacket(packet.local_, n, packet.found_);
  for (int k = 0; k < n; ++k) {
    if (!(localMask >> k & 1)) continue;
    const MeshRayHit& found = packet.found_[k];
    RayHit& hit = packet.hits[packet.from_[k]];
    hit.point = found.point + where_.position;
    hit.normal = found.normal;
    hit.distance = found.t;
    hitMask |= 1u << packet.from_[k];
  }
  return hitMask;
}

bool Physics::RayCast(const BoxCollider& c, Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) const {
  return CastAgainst(impl_->Find(c), origin, direction, maxDistance, hit);
}

}  // namespace muatan
