#include "engine/bvh_cache.h"

#include <btBulletCollisionCommon.h>

#include <cstring>

#include "engine/mesh_ray_grid.h"

namespace muatan {

namespace {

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

BvhCache::Key BvhCache::KeyOf(const void* vertices, size_t vertexBytes, const void* indices, size_t indexBytes,
                              const float scale[3]) {
  Key k;
  k.hashA = 0xcbf29ce484222325ull;
  k.hashB = 0x84222325cbf29ce4ull;
  Mix(vertices, vertexBytes, k.hashA, k.hashB);
  Mix(indices, indexBytes, k.hashA, k.hashB);
  k.vertexBytes = vertexBytes;
  k.indexBytes = indexBytes;
  for (int i = 0; i < 3; ++i) k.scale[i] = scale[i];
  return k;
}

std::shared_ptr<btOptimizedBvh> BvhCache::TreeFor(const Key& key, btBvhTriangleMeshShape& shape) {
  auto [it, added] = trees_.try_emplace(key);
  if (added) {
    // As Bullet's own buildOptimizedBvh does, over the scaled triangles and the shape's box.
    std::shared_ptr<btOptimizedBvh> tree(new btOptimizedBvh());  // Bullet's own aligned allocation
    tree->build(shape.getMeshInterface(), true, shape.getLocalAabbMin(), shape.getLocalAabbMax());
    it->second = std::move(tree);
    ++built_;
  }
  return it->second;
}

std::shared_ptr<const MeshRayGrid> BvhCache::GridFor(const Mesh& mesh) {
  const float one[3] = {1, 1, 1};
  const Key key = KeyOf(mesh.positions.data(), mesh.positions.size() * sizeof(Vec3), mesh.indices.data(),
                        mesh.indices.size() * sizeof(uint32_t), one);
  auto [it, added] = grids_.try_emplace(key);
  if (added) {
    it->second = std::make_shared<const MeshRayGrid>(mesh);
    ++gridsBuilt_;
  }
  return it->second;
}

}  // namespace muatan
