#pragma once
// What mesh colliders are made of that takes long to build: Bullet's triangle trees (one for each
// set of triangles and scale) and the ray grids (one for each mesh), built once and then shared: a
// map loaded again (the way back from a map transfer, a second drive) finds those of its ground
// already made. Keyed by the triangles' content, not by the mesh object, since every load makes
// the mesh anew. Owned by one physics world; single-threaded (the grids, once built, are read from
// any thread).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render_assets.h"

class btOptimizedBvh;
class btBvhTriangleMeshShape;

namespace muatan {

class MeshRayGrid;

class BvhCache {
 public:
  // What a tree is built from: the very vertex and index data Bullet reads, and the scale.
  struct Key {
    uint64_t hashA = 0, hashB = 0;
    size_t vertexBytes = 0, indexBytes = 0;
    float scale[3] = {1, 1, 1};
    friend bool operator==(const Key&, const Key&) = default;
  };
  static Key KeyOf(const void* vertices, size_t vertexBytes, const void* indices, size_t indexBytes,
                   const float scale[3]);

  // The tree for `shape` (made with buildBvh false, its scaling already set), built from the
  // shape's triangles on the first ask for `key`. The shape does not own it; keep the pointer as
  // long as the shape.
  std::shared_ptr<btOptimizedBvh> TreeFor(const Key& key, btBvhTriangleMeshShape& shape);

  // The ray grid of `mesh`'s triangles, built on the first ask for the same positions and indices.
  std::shared_ptr<const MeshRayGrid> GridFor(const Mesh& mesh);

  // Trees and grids built so far (the rest were found).
  int Built() const { return built_; }
  int GridsBuilt() const { return gridsBuilt_; }

 private:
  struct KeyHash {
    size_t operator()(const Key& k) const { return static_cast<size_t>(k.hashA); }
  };
  std::unordered_map<Key, std::shared_ptr<btOptimizedBvh>, KeyHash> trees_;
  std::unordered_map<Key, std::shared_ptr<const MeshRayGrid>, KeyHash> grids_;
  int built_ = 0;
  int gridsBuilt_ = 0;
};

}  // namespace muatan
