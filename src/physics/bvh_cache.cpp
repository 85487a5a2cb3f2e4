#include "physics/bvh_cache.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/worker_pool.h"
#include "physics/mesh_ray_grid.h"

namespace muatan {

namespace {

// Bullet's quantized tree packs a part number and a triangle number into 31 bits, 10 of them for
// the part; a mesh of more triangles than the rest can number is handed over in parts.
constexpr size_t kTrianglesPerPart = size_t{1} << (31 - MAX_NUM_PARTS_IN_BITS);
constexpr size_t kMaxParts = size_t{1} << MAX_NUM_PARTS_IN_BITS;

// Two independent 64-bit mixes over the bytes, eight at a time: a tree found for the wrong
// triangles would send Bullet off its arrays, so one hash alone is not trusted.
void Mix(const void* data, size_t bytes, uint64_t& a, uint64_t& b) {
  const auto* p = static_cast<const unsigned char*>(data);
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    a = (a ^ w) * 0x100000001b3ull;
    a ^= a >> 29;
    b = (b + w) * 0x9e3779b97f4a7c15ull;
    b ^= b >> 31;
  }
  for (; i < bytes; ++i) {
    a = (a ^ p[i]) * 0x100000001b3ull;
    b = (b + p[i]) * 0x9e3779b97f4a7c15ull;
  }
}

}  // namespace

BvhCache::Key BvhCache::KeyOf(const Mesh& mesh, const float scale[3]) {
  Key k;
  k.hashA = 0xcbf29ce484222325ull;
  k.hashB = 0x84222325cbf29ce4ull;
  k.vertexBytes = mesh.positions.size() * sizeof(Vec3);
  k.indexBytes = mesh.indices.size() * sizeof(uint32_t);
  Mix(mesh.positions.data(), k.vertexBytes, k.hashA, k.hashB);
  Mix(mesh.indices.data(), k.indexBytes, k.hashA, k.hashB);
  for (int i = 0; i < 3; ++i) k.scale[i] = scale[i];
  return k;
}

MeshTriangles::MeshTriangles() = default;
MeshTriangles::~MeshTriangles() = default;

bool MeshTriangles::From(const Mesh& m) {
  parts.reset();
  indices.clear();
  vertices.resize(m.positions.size() * 3);
  for (size_t i = 0; i < m.positions.size(); ++i) {
    vertices[i * 3] = m.positions[i].x;
    vertices[i * 3 + 1] = m.positions[i].y;
    vertices[i * 3 + 2] = m.positions[i].z;
  }
  auto usable = [&](uint32_t i) {
    if (i >= m.positions.size()) return false;
    const Vec3 p = m.positions[i];
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  };
  indices.reserve(m.indices.size() - m.indices.size() % 3);
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    if (!usable(m.indices[t]) || !usable(m.indices[t + 1]) || !usable(m.indices[t + 2])) continue;
    for (size_t k = 0; k < 3; ++k) indices.push_back(static_cast<int>(m.indices[t + k]));
  }
  const size_t tris = indices.size() / 3;
  if (tris == 0 || tris > kTrianglesPerPart * kMaxParts || m.positions.size() > INT_MAX) return false;
  parts = std::make_unique<btTriangleIndexVertexArray>();
  for (size_t first = 0; first < tris; first += kTrianglesPerPart) {
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(std::min(kTrianglesPerPart, tris - first));
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data() + first * 3);
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(m.positions.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
    part.m_vertexStride = 3 * sizeof(btScalar);
    parts->addIndexedMesh(part, PHY_INTEGER);
  }
  return true;
}

namespace {

// As Bullet's own buildOptimizedBvh does, over the shape's scaled triangles and its box.
BvhCache::Tree BuildTree(btBvhTriangleMeshShape& shape) {
  BvhCache::Tree tree;
  tree.bvh.reset(new btOptimizedBvh());  // Bullet's own aligned allocation
  tree.min = shape.getLocalAabbMin();
  tree.max = shape.getLocalAabbMax();
  tree.bvh->build(shape.getMeshInterface(), true, tree.min, tree.max);
  return tree;
}

}  // namespace

// Work handed to another thread: a tree or a grid, and the key it goes under.
struct BvhCache::Pending {
  bool tree = false;
  Key key;
  std::future<void> done;
  Tree builtTree;
  std::shared_ptr<const MeshRayGrid> builtGrid;
};

BvhCache::BvhCache() = default;
BvhCache::~BvhCache() { Harvest(true); }

void BvhCache::Harvest(bool wait) {
  std::erase_if(pending_, [&](const std::unique_ptr<Pending>& p) {
    if (!wait && p->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    p->done.get();
    if (p->tree) {
      if (p->builtTree.bvh && trees_.try_emplace(p->key, p->builtTree).second) ++built_;
    } else if (p->builtGrid && grids_.try_emplace(p->key, p->builtGrid).second) {
      ++gridsBuilt_;
    }
    return true;
  });
}

void BvhCache::Prefetch(std::shared_ptr<const Mesh> mesh, const Key& treeKey) {
  if (!mesh || !workers_) return;
  Harvest(false);
  const float* scale = treeKey.scale;
  Key gridKey = treeKey;
  for (float& s : gridKey.scale) s = 1;
  auto queued = [&](const Key& key, bool tree) {
    for (const auto& p : pending_)
      if (p->tree == tree && p->key == key) return true;
    return false;
  };
  if (!trees_.contains(treeKey) && !queued(treeKey, true)) {
    auto p = std::make_unique<Pending>();
    p->tree = true;
    p->key = treeKey;
    Pending* out = p.get();
    const btVector3 s(scale[0], scale[1], scale[2]);
    p->done = workers_->Submit([mesh, s, out] {
      MeshTriangles triangles;
      if (!triangles.From(*mesh)) return;
      triangles.parts->setScaling(s);
      btBvhTriangleMeshShape shape(triangles.parts.get(), true, false);
      out->builtTree = BuildTree(shape);
    });
    pending_.push_back(std::move(p));
  }
  if (!grids_.contains(gridKey) && !queued(gridKey, false)) {
    auto p = std::make_unique<Pending>();
    p->key = gridKey;
    Pending* out = p.get();
    p->done = workers_->Submit([mesh, out] { out->builtGrid = std::make_shared<const MeshRayGrid>(*mesh); });
    pending_.push_back(std::move(p));
  }
}

const BvhCache::Tree* BvhCache::Find(const Key& key) {
  if (!trees_.contains(key) && !pending_.empty()) Harvest(true);
  auto it = trees_.find(key);
  return it == trees_.end() ? nullptr : &it->second;
}

const BvhCache::Tree& BvhCache::Add(const Key& key, btBvhTriangleMeshShape& shape) {
  auto [it, added] = trees_.try_emplace(key);
  if (added) {
    it->second = BuildTree(shape);
    ++built_;
  }
  return it->second;
}

std::shared_ptr<const MeshRayGrid> BvhCache::GridFor(const Mesh& mesh, const Key& key) {
  if (!grids_.contains(key) && !pending_.empty()) Harvest(true);
  auto [it, added] = grids_.try_emplace(key);
  if (added) {
    it->second = std::make_shared<const MeshRayGrid>(mesh);
    ++gridsBuilt_;
  }
  return it->second;
}

}  // namespace muatan
