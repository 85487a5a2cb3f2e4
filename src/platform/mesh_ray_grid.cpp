/*
 * Finds the nearest triangle a ray hits by testing only those filed in the x-z grid cells the ray
 * passes. The constructor drops unusable triangles, measures their box, picks a resolution and
 * packs the cell lists into one array; after that, casts only read. Cast turns away bad input,
 * then sends a ray along y to a one-cell test and any other to a cell walk. Both hand the winning
 * slot to Finish, the one place that writes the hit, so a miss leaves it untouched.
 */
#include "platform/mesh_ray_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace muatan {

namespace {

// About one cell per triangle: a terrain quad of two triangles then meets five or six triangle
// boxes per cell, and the cell table stays small beside the triangles.
constexpr double kCellsPerTriangle = 1.0;
constexpr int kMaxCellsPerAxis = 4096;
// Meshes whose triangle boxes overlap a lot (long slivers, stacked layers) get a coarser grid
// rather than a cell list many times the size of the mesh.
constexpr uint64_t kEntriesPerTriangle = 16;

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct DVec {
  double x, y, z;
};
DVec D(Vec3 v) { return {v.x, v.y, v.z}; }
DVec Sub(DVec a, DVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
DVec CrossD(DVec a, DVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double DotD(DVec a, DVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float Min3(float a, float b, float c) { return std::min(a, std::min(b, c)); }
float Max3(float a, float b, float c) { return std::max(a, std::max(b, c)); }

}  // namespace

MeshRayGrid::MeshRayGrid(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices) {
  const size_t count = indices.size() / 3;
  triangles_.reserve(count);
  sourceIndex_.reserve(count);
  for (size_t t = 0; t < count; ++t) {
    const uint32_t i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
    if (i0 >= positions.size() || i1 >= positions.size() || i2 >= positions.size()) continue;
    const Triangle tri{positions[i0], positions[i1], positions[i2]};
    if (!Finite(tri.a) || !Finite(tri.b) || !Finite(tri.c)) continue;
    const DVec n = CrossD(Sub(D(tri.b), D(tri.a)), Sub(D(tri.c), D(tri.a)));
    if (n.x == 0 && n.y == 0 && n.z == 0) continue;  // no area: no ray can hit it
    triangles_.push_back(tri);
    // Grows with triangles_, slot for slot: if mesh triangle 1 is dropped, slot 1 holds triangle 2
    // and sourceIndex_[1] is 2.
    sourceIndex_.push_back(static_cast<uint32_t>(t));
  }
  // Leaves the grid without cells, so Cast must test for this before it looks one up.
  if (triangles_.empty()) return;

  lo_ = hi_ = triangles_.front().a;
  for (const Triangle& tri : triangles_) {
    lo_ = muatan::Min(muatan::Min(lo_, tri.a), muatan::Min(tri.b, tri.c));
    hi_ = muatan::Max(muatan::Max(hi_, tri.a), muatan::Max(tri.b, tri.c));
  }
  const double ex = static_cast<double>(hi_.x) - lo_.x;
  const double ez = static_cast<double>(hi_.z) - lo_.z;
  const size_t n = triangles_.size();

  // Chooses the resolution, coarsening it while the cell lists would be too long.
  double target = std::max(1.0, static_cast<double>(n) * kCellsPerTriangle);
  uint64_t entries = 0;
  for (;;) {
    auto clampAxis = [](double cells) {
      return static_cast<int>(std::clamp(std::ceil(cells), 1.0, static_cast<double>(kMaxCellsPerAxis)));
    };
    if (ex > 0 && ez > 0) {
      // Square cells sized to give the target count: a 100 by 25 box with target 400 gives side
      // 2.5, so 40 by 10 cells.
      const double side = std::sqrt(ex * ez / target);
      nx_ = clampAxis(ex / side);
      nz_ = clampAxis(ez / side);
    } else {
      nx_ = ex > 0 ? clampAxis(target) : 1;
      nz_ = ez > 0 ? clampAxis(target) : 1;
    }
    cellX_ = ex > 0 ? static_cast<float>(ex / nx_) : 0.0f;
    cellZ_ = ez > 0 ? static_cast<float>(ez / nz_) : 0.0f;
    invCellX_ = ex > 0 ? static_cast<float>(nx_ / ex) : 0.0f;
    invCellZ_ = ez > 0 ? static_cast<float>(nz_ / ez) : 0.0f;
    entries = 0;
    for (const Triangle& tri : triangles_) {
      // Counted with CellX and CellZ, as the filing below does: a box over columns 2 to 4 and rows
      // 7 to 8 makes 3 * 2 = 6 entries.
      const uint64_t w = CellX(Max3(tri.a.x, tri.b.x, tri.c.x)) - CellX(Min3(tri.a.x, tri.b.x, tri.c.x)) + 1;
      const uint64_t h = CellZ(Max3(tri.a.z, tri.b.z, tri.c.z)) - CellZ(Min3(tri.a.z, tri.b.z, tri.c.z)) + 1;
      entries += w * h;
    }
    const uint64_t cells = static_cast<uint64_t>(nx_) * static_cast<uint64_t>(nz_);
    // With 1000 triangles and 1000 cells, up to 17000 entries pass. Offsets are stored in 32 bits,
    // hence the second limit; a single cell cannot get coarser, so the loop ends there.
    if ((entries <= kEntriesPerTriangle * n + cells && entries < std::numeric_limits<uint32_t>::max()) || cells == 1)
      break;
    target /= 4;
  }

  // Cell lists, counted first so every array is sized once.
  const size_t cells = static_cast<size_t>(nx_) * static_cast<size_t>(nz_);
  // Each cell's count goes one place to the right, so the running sum turns counts into starts:
  // counts 2, 0, 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
  cellStart_.assign(cells + 1, 0);
  struct Range {
    int x0, x1, z0, z1;
  };
  auto rangeOf = [&](const Triangle& tri) {
    return Range{CellX(Min3(tri.a.x, tri.b.x, tri.c.x)), CellX(Max3(tri.a.x, tri.b.x, tri.c.x)),
                 CellZ(Min3(tri.a.z, tri.b.z, tri.c.z)), CellZ(Max3(tri.a.z, tri.b.z, tri.c.z))};
  };
  for (const Triangle& tri : triangles_) {
    const Range r = rangeOf(tri);
    for (int iz = r.z0; iz <= r.z1; ++iz)
      for (int ix = r.x0; ix <= r.x1; ++ix) ++cellStart_[static_cast<size_t>(iz) * nx_ + ix + 1];
  }
  for (size_t i = 0; i < cells; ++i) cellStart_[i + 1] += cellStart_[i];
  cellTriangles_.resize(cellStart_[cells]);
  std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (size_t t = 0; t < n; ++t) {
    const Range r = rangeOf(triangles_[t]);
    for (int iz = r.z0; iz <= r.z1; ++iz)
      for (int ix = r.x0; ix <= r.x1; ++ix)
        cellTriangles_[fill[static_cast<size_t>(iz) * nx_ + ix]++] = static_cast<uint32_t>(t);
  }
}

// Monotonic in x, and the same function files triangles and finds a ray's cell, so a point within
// a triangle's box always lands in a cell that lists the triangle.
int MeshRayGrid::CellX(float x) const {
  const float f = (x - lo_.x) * invCellX_;
  // Written this way round so that NaN lands in cell 0 too, as does a point below the box.
  if (!(f >= 0)) return 0;
  // The far face belongs to the last cell: over 0 to 10 in 4 cells, x = 10 gives f = 4 and cell 3.
  // Testing before the cast also keeps out values an int cannot hold.
  if (f >= static_cast<float>(nx_)) return nx_ - 1;
  return std::min(static_cast<int>(f), nx_ - 1);
}

int MeshRayGrid::CellZ(float z) const {
  const float f = (z - lo_.z) * invCellZ_;
  if (!(f >= 0)) return 0;
  if (f >= static_cast<float>(nz_)) return nz_ - 1;
  return std::min(static_cast<int>(f), nz_ - 1);
}

bool MeshRayGrid::Cast(Vec3 origin, Vec3 direction, float maxT, MeshRayHit& hit) const {
  if (triangles_.empty() || !(maxT >= 0) || !Finite(origin) || !Finite(direction)) return false;
  if (direction.x == 0 && direction.z == 0) {
    if (direction.y == 0) return false;
    return CastVertical(origin, direction.y, maxT, hit);
  }
  return CastGeneral(origin, direction, maxT, hit);
}

bool MeshRayGrid::CastVertical(Vec3 o, float dy, float maxT, MeshRayHit& hit) const {
  // Needed because CellX and CellZ would pull a point outside the box into a border cell.
  if (o.x < lo_.x || o.x > hi_.x || o.z < lo_.z || o.z > hi_.z) return false;
  const float yEnd = o.y + dy * maxT;
  if (std::max(o.y, yEnd) < lo_.y || std::min(o.y, yEnd) > hi_.y) return false;
  const size_t cell = static_cast<size_t>(CellZ(o.z)) * nx_ + CellX(o.x);
  const uint32_t* it = cellTriangles_.data() + cellStart_[cell];
  const uint32_t* end = cellTriangles_.data() + cellStart_[cell + 1];
  float best = maxT;
  float bestY = 0;
  uint32_t found = UINT32_MAX;
  for (; it != end; ++it) {
    const Triangle& tri = triangles_[*it];
    // Edge functions of the triangle seen from the ray, in x and z.
    const float ax = tri.a.x - o.x, az = tri.a.z - o.z;
    const float bx = tri.b.x - o.x, bz = tri.b.z - o.z;
    const float cx = tri.c.x - o.x, cz = tri.c.z - o.z;
    const float u = bx * cz - bz * cx;
    const float v = cx * az - cz * ax;
    const float w = ax * bz - az * bx;
    // Mixed signs mean outside; all of one sign passes in either winding, and zero counts as
    // inside. For a (0, 0), b (4, 0), c (0, 4) and a ray at (1, 1), u, v, w are 8, 4, 4: weights
    // 0.5, 0.25 and 0.25.
    if ((u < 0 || v < 0 || w < 0) && (u > 0 || v > 0 || w > 0)) continue;
    const float det = u + v + w;
    if (det == 0) continue;  // seen edge-on
    const float y = (u * tri.a.y + v * tri.b.y + w * tri.c.y) / det;
    const float t = (y - o.y) / dy;
    if (t >= 0 && t <= best) {
      best = t;
      bestY = y;
      found = *it;
    }
  }
  if (found == UINT32_MAX) return false;
  Finish(found, {o.x, bestY, o.z}, {0, dy, 0}, best, hit);
  return true;
}

bool MeshRayGrid::CastGeneral(Vec3 origin, Vec3 direction, float maxT, MeshRayHit& hit) const {
  const DVec o = D(origin), d = D(direction);
  // The part of the ray inside the box, padded a little against rounding at its faces.
  const double pad = 1e-5 * (1.0 + std::max({std::fabs(lo_.x), std::fabs(lo_.y), std::fabs(lo_.z),
                                              std::fabs(hi_.x), std::fabs(hi_.y), std::fabs(hi_.z)}));
  double t0 = 0, t1 = maxT;
  const double os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  const double los[3] = {lo_.x - pad, lo_.y - pad, lo_.z - pad}, his[3] = {hi_.x + pad, hi_.y + pad, hi_.z + pad};
  for (int a = 0; a < 3; ++a) {
    if (ds[a] == 0) {
      if (os[a] < los[a] || os[a] > his[a]) return false;
      continue;
    }
    // Where the ray crosses the two faces: leaving out the pad, a box from 0 to 10, origin -5 and
    // direction 2 give 2.5 and 7.5. What the three axes share is left in t0 to t1.
    double ta = (los[a] - os[a]) / ds[a], tb = (his[a] - os[a]) / ds[a];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }

  int ix = CellX(static_cast<float>(o.x + d.x * t0));
  int iz = CellZ(static_cast<float>(o.z + d.z * t0));
  const double inf = std::numeric_limits<double>::infinity();
  // An axis with one cell is never stepped; its tMax stays infinite and so never sets the exit.
  const int stepX = nx_ > 1 ? (d.x > 0 ? 1 : (d.x < 0 ? -1 : 0)) : 0;
  const int stepZ = nz_ > 1 ? (d.z > 0 ? 1 : (d.z < 0 ? -1 : 0)) : 0;
  double tMaxX = inf, tMaxZ = inf, tDeltaX = inf, tDeltaZ = inf;
  if (stepX != 0) {
    // Ray parameter of the next cell border, then of one cell's width: with lo_ 0, cell 2.5, ix 1,
    // origin 3 and direction 0.5, the border is at 5, tMaxX is 4 and tDeltaX 5. Going backwards,
    // the border is the cell's own lower side.
    const double boundary = lo_.x + static_cast<double>(ix + (stepX > 0 ? 1 : 0)) * cellX_;
    tMaxX = (boundary - o.x) / d.x;
    tDeltaX = cellX_ / std::fabs(d.x);
  }
  if (stepZ != 0) {
    const double boundary = lo_.z + static_cast<double>(iz + (stepZ > 0 ? 1 : 0)) * cellZ_;
    tMaxZ = (boundary - o.z) / d.z;
    tDeltaZ = cellZ_ / std::fabs(d.z);
  }

  double best = maxT;
  uint32_t found = UINT32_MAX;
  // A walk one way along each axis meets at most nx_ + nz_ - 1 cells, so the count ends the loop
  // without cutting a walk short.
  for (int steps = nx_ + nz_ + 2; steps > 0; --steps) {
    const size_t cell = static_cast<size_t>(iz) * nx_ + ix;
    for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
      const Triangle& tri = triangles_[cellTriangles_[k]];
      const DVec a = D(tri.a);
      const DVec e1 = Sub(D(tri.b), a), e2 = Sub(D(tri.c), a);
      const DVec p = CrossD(d, e2);
      const double det = DotD(e1, p);
      if (det == 0) continue;
      // u and v are the weights of b and c. Dividing by the signed det makes both faces pass the
      // same tests.
      const double inv = 1.0 / det;
      const DVec s = Sub(o, a);
      const double u = DotD(s, p) * inv;
      if (u < 0 || u > 1) continue;
      const DVec q = CrossD(s, e1);
      const double v = DotD(d, q) * inv;
      if (v < 0 || u + v > 1) continue;
      const double t = DotD(e2, q) * inv;
      if (t >= 0 && t <= best) {
        best = t;
        found = cellTriangles_[k];
      }
    }
    // A hit past the exit may not be the nearest: with best 7 and exit 4, the next cell may hold a
    // triangle hit at 5, so the walk goes on.
    const double exit = std::min({tMaxX, tMaxZ, t1});
    // Every triangle not yet tested lies in cells the ray enters after `exit`.
    if (found != UINT32_MAX && best < exit - 1e-9 * (1.0 + std::fabs(exit))) break;
    if (exit >= t1) break;
    if (tMaxX < tMaxZ) {
      ix += stepX;
      if (ix < 0 || ix >= nx_) break;
      tMaxX += tDeltaX;
    } else {
      iz += stepZ;
      if (iz < 0 || iz >= nz_) break;
      tMaxZ += tDeltaZ;
    }
  }
  if (found == UINT32_MAX) return false;
  const float t = static_cast<float>(best);
  Finish(found, {static_cast<float>(o.x + d.x * best), static_cast<float>(o.y + d.y * best),
                 static_cast<float>(o.z + d.z * best)},
         direction, t, hit);
  return true;
}

void MeshRayGrid::Finish(uint32_t slot, Vec3 point, Vec3 direction, float t, MeshRayHit& hit) const {
  const Triangle& tri = triangles_[slot];
  DVec n = CrossD(Sub(D(tri.b), D(tri.a)), Sub(D(tri.c), D(tri.a)));
  // Never zero, as the constructor dropped triangles whose same cross product is zero.
  const double len = std::sqrt(DotD(n, n));
  if (DotD(n, D(direction)) > 0) n = {-n.x, -n.y, -n.z};
  hit.t = t;
  hit.point = point;
  hit.normal = {static_cast<float>(n.x / len), static_cast<float>(n.y / len), static_cast<float>(n.z / len)};
  hit.triangle = sourceIndex_[slot];
}

}  // namespace muatan
