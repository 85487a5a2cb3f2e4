#pragma once
// Ray casts against one mesh, in the mesh's own space: a uniform grid over x and z whose cells
// list the triangles whose bounding box reaches into the cell's column.
//
// A ray straight along y reads a single cell and tests its triangles with 2D edge functions
// computed relative to the ray, which gives the same value (negated) for an edge seen from either
// triangle that shares it, so a ray cannot slip between two triangles. Any other ray walks the
// cells its path crosses in x and z (a 2D DDA) and tests triangles in double precision.
//
// Both faces of a triangle are hit, as with the physics engine's mesh shapes. Triangles with an
// index out of range, a coordinate that is not finite or no area are left out. The grid copies
// what it needs; the mesh may go away afterwards.

#include <cstdint>
#include <vector>

#include "platform/components.h"
#include "platform/math.h"

namespace muatan {

struct MeshRayHit {
  float t = 0;          // the hit is at origin + direction * t
  Vec3 point;           // mesh space
  Vec3 normal;          // unit, facing the ray's origin
  uint32_t triangle = 0;  // index of the triangle in the mesh's index list (indices[3 * triangle])
};

class MeshRayGrid {
 public:
  MeshRayGrid() = default;
  MeshRayGrid(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices);
  explicit MeshRayGrid(const Mesh& mesh) : MeshRayGrid(mesh.positions, mesh.indices) {}

  // The nearest hit of origin + direction * t for t in [0, maxT]. `direction` need not be of unit
  // length; t is in its units.
  bool Cast(Vec3 origin, Vec3 direction, float maxT, MeshRayHit& hit) const;

  bool Empty() const { return triangles_.empty(); }
  size_t TriangleCount() const { return triangles_.size(); }
  // The box around every kept triangle (meaningless when Empty()).
  Vec3 Min() const { return lo_; }
  Vec3 Max() const { return hi_; }
  int CellsX() const { return nx_; }
  int CellsZ() const { return nz_; }
  size_t CellEntries() const { return cellTriangles_.size(); }

 private:
  struct Triangle {
    Vec3 a, b, c;
  };

  int CellX(float x) const;
  int CellZ(float z) const;
  bool CastVertical(Vec3 origin, float dirY, float maxT, MeshRayHit& hit) const;
  bool CastGeneral(Vec3 origin, Vec3 direction, float maxT, MeshRayHit& hit) const;
  void Finish(uint32_t slot, Vec3 point, Vec3 direction, float t, MeshRayHit& hit) const;

  std::vector<Triangle> triangles_;
  std::vector<uint32_t> sourceIndex_;  // mesh triangle index of each kept triangle
  // Cell (ix, iz) lists cellTriangles_[cellStart_[i] .. cellStart_[i + 1]), i = iz * nx_ + ix.
  std::vector<uint32_t> cellStart_;
  std::vector<uint32_t> cellTriangles_;
  Vec3 lo_, hi_;
  int nx_ = 0, nz_ = 0;
  float cellX_ = 0, cellZ_ = 0;        // cell sizes
  float invCellX_ = 0, invCellZ_ = 0;  // 0 along an axis the mesh has no extent in
};

}  // namespace muatan
