#pragma once
// Ray casts against one mesh, in the mesh's own space: a uniform grid over x and z whose cells
// list the triangles whose bounding box reaches into the cell's column.
//
// A ray straight along y reads a single cell and tests its triangles, four at a time, with 2D
// edge functions computed relative to the ray, which give the same value (negated) for an edge
// seen from either triangle that shares it, so a ray cannot slip between two triangles. Where the
// triangles of a cell do not overlap seen from above (ground, mostly), the first one a vertical
// ray hits is the only one, so the test stops there; the cell's triangles are ordered by how much
// of the cell they cover. Any other ray walks the cells its path crosses in x and z (a 2D DDA)
// and tests triangles in double precision.
//
// A packet of up to sixteen rays is cast at once: the box tests and cells of its vertical rays are
// worked out four rays side by side, and the cells and triangles they read are asked for from
// memory together before any ray is tested, so the rays' waits on memory overlap rather than add
// up. Rays in a packet seldom share a cell, so each ray's triangles are then tested as Cast tests
// them, four at a time, and a packet's hits are Cast's, bit for bit.
//
// Both faces of a triangle are hit, as with the physics engine's mesh shapes. Triangles with an
// index out of range, a coordinate that is not finite or no area are left out. The grid copies
// what it needs; the mesh may go away afterwards.

#include <cstdint>
#include <vector>

#include "scene/render_assets.h"
#include "base/math.h"

namespace muatan {

struct MeshRayHit {
  float t = 0;          // the hit is at origin + direction * t
  Vec3 point;           // mesh space
  Vec3 normal;          // unit, facing the ray's origin
  uint32_t triangle = 0;  // index of the triangle in the mesh's index list (indices[3 * triangle])
};

// One ray of a packet: origin + direction * t for t in [0, maxT].
struct MeshRay {
  Vec3 origin;
  Vec3 direction;
  float maxT = 0;
};

class MeshRayGrid {
 public:
  static constexpr int kMaxPacket = 16;

  MeshRayGrid() = default;
  MeshRayGrid(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices);
  explicit MeshRayGrid(const Mesh& mesh) : MeshRayGrid(mesh.positions, mesh.indices) {}

  // The nearest hit of origin + direction * t for t in [0, maxT]. `direction` need not be of unit
  // length; t is in its units.
  bool Cast(Vec3 origin, Vec3 direction, float maxT, MeshRayHit& hit) const {
    if (triangles_ == 0 || !(maxT >= 0)) return false;
    if (direction.x == 0 && direction.z == 0)
      return direction.y != 0 && CastVertical(origin, direction.y, maxT, hit);
    return CastGeneral(origin, direction, maxT, hit);
  }

  // Casts rays[0 .. count) as Cast would, at most kMaxPacket of them (any beyond are not cast).
  // Bit i of the result says whether ray i hit; hits[i] is then its hit. Best with eight or
  // sixteen rays that are mostly vertical, as the forest's are; others are cast one by one.
  uint32_t CastPacket(const MeshRay* rays, int count, MeshRayHit* hits) const;

  bool Empty() const { return triangles_ == 0; }
  size_t TriangleCount() const { return triangles_; }
  // The box around every kept triangle (meaningless when Empty()).
  Vec3 Min() const { return lo_; }
  Vec3 Max() const { return hi_; }
  int CellsX() const { return nx_; }
  int CellsZ() const { return nz_; }
  // Triangles listed over all cells (a triangle is listed in every cell its box reaches).
  size_t CellEntries() const { return entries_; }

 private:
  // Four triangles side by side, so one ray tests them in a single pass of 4-wide arithmetic.
  // Each cell owns its run of blocks and copies its triangles there: a ray reads its cell's
  // entry and then only memory in a row. Unused lanes hold a triangle of no area, never hit.
  using F4 = float __attribute__((vector_size(16)));
  struct Block {
    F4 ax, ay, az, bx, by, bz, cx, cy, cz;
    uint32_t triangle[4];  // index in the mesh
  };
  struct Cell {
    uint32_t first = 0;  // its first block
    uint32_t count = 0;  // its triangles
    bool oneLayer = false;  // no two of its triangles overlap seen from above
  };
  struct Triangle {
    Vec3 a, b, c;
  };

  int CellX(float x) const;
  int CellZ(float z) const;
  bool CastVertical(Vec3 origin, float dirY, float maxT, MeshRayHit& hit) const;
  // The vertical ray's tests within its cell, the same for a ray cast alone or in a packet.
  bool CastInCell(const Cell& cell, Vec3 origin, float dirY, float maxT, MeshRayHit& hit) const;
  bool CastGeneral(Vec3 origin, Vec3 direction, float maxT, MeshRayHit& hit) const;
  static Triangle Lane(const Block& block, int lane);
  static void Finish(const Block& block, int lane, Vec3 point, Vec3 direction, float t, MeshRayHit& hit);

  std::vector<Cell> cells_;  // cell (ix, iz) is cells_[iz * nx_ + ix]
  std::vector<Block> blocks_;
  size_t triangles_ = 0;
  size_t entries_ = 0;
  Vec3 lo_, hi_;
  int nx_ = 0, nz_ = 0;
  float cellX_ = 0, cellZ_ = 0;        // cell sizes
  float invCellX_ = 0, invCellZ_ = 0;  // 0 along an axis the mesh has no extent in
};

}  // namespace muatan
