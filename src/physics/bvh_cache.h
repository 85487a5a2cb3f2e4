#pragma once
// What mesh colliders are made of that takes long to build: Bullet's triangle trees (one for each
// set of triangles and scale) and the ray grids (one for each mesh), built once and then shared: a
// map loaded again (the way back from a map transfer, a second drive) finds those of its ground
// already made. Keyed by the triangles' content, not by the mesh object, since every load makes
// the mesh anew. Owned by one physics world; single-threaded (the grids, once built, are read from
// any thread). Early builds run on the workers it is given, which must outlive it.

#include <LinearMath/btScalar.h>
#include <LinearMath/btVector3.h>

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <unordered_map>
#include <vector>

#include "scene/render_assets.h"

class btOptimizedBvh;
class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;

namespace muatan {

class MeshRayGrid;
class WorkerPool;

// A mesh's triangles as Bullet reads them: copies of the positions and of the indices of the
// triangles that can be hit (none naming a vertex the mesh lacks or one that is not a number, as
// the ray grid does), handed over in parts Bullet can number.
struct MeshTriangles {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> parts;
  MeshTriangles();
  ~MeshTriangles();
  // False, with nothing kept, when no triangle is left or there are more than Bullet can number.
  bool From(const Mesh& mesh);
};

class BvhCache {
 public:
  BvhCache();
  ~BvhCache();

  // What a tree is built from: the very vertex and index data Bullet reads, and the scale.
  struct Key {
    uint64_t hashA = 0, hashB = 0;
    size_t vertexBytes = 0, indexBytes = 0;
    float scale[3] = {1, 1, 1};
    friend bool operator==(const Key&, const Key&) = default;
  };
  // The key of a mesh's positions and indices at a scale (the copies Bullet reads follow from them).
  static Key KeyOf(const Mesh& mesh, const float scale[3]);

  // A tree and the box of the scaled triangles it was built in (which Bullet would otherwise
  // work out again, walking every triangle six times, for each shape made).
  struct Tree {
    std::shared_ptr<btOptimizedBvh> bvh;
    btVector3 min, max;
  };
  // The tree kept for `key`, waiting for one under way; nullptr when there is none.
  const Tree* Find(const Key& key);
  // Builds the tree for `shape` (made with buildBvh false from the key's triangles, its scaling
  // already set) and keeps it. The shape does not own it; keep the pointer as long as the shape.
  const Tree& Add(const Key& key, btBvhTriangleMeshShape& shape);

  // The ray grid of `mesh`'s triangles, built on the first ask for the same positions and indices.
  // `key` is KeyOf(mesh, {1, 1, 1}).
  std::shared_ptr<const MeshRayGrid> GridFor(const Mesh& mesh, const Key& key);

  // Starts building `mesh`'s tree at the scale in `key` (KeyOf(mesh, scale)) and its grid on
  // the workers (a collider just taken in, whose first step will ask for both), for Find and
  // GridFor to find, or wait for. Without workers, both are built when first asked for.
  void Prefetch(std::shared_ptr<const Mesh> mesh, const Key& key);
  void UseWorkers(WorkerPool* workers) { workers_ = workers; }

  // Trees and grids built so far (the rest were found).
  int Built() const { return built_; }
  int GridsBuilt() const { return gridsBuilt_; }

 private:
  struct KeyHash {
    size_t operator()(const Key& k) const { return static_cast<size_t>(k.hashA); }
  };
  struct Pending;
  // Moves what the other threads finished (or, with `wait`, all of it) into the maps.
  void Harvest(bool wait);
  WorkerPool* workers_ = nullptr;
  std::vector<std::unique_ptr<Pending>> pending_;
  std::unordered_map<Key, Tree, KeyHash> trees_;
  std::unordered_map<Key, std::shared_ptr<const MeshRayGrid>, KeyHash> grids_;
  int built_ = 0;
  int gridsBuilt_ = 0;
};

}  // namespace muatan
