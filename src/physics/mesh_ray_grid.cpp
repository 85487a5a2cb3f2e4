#include "physics/mesh_ray_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace muatan {

namespace {

// About one cell per four triangles: a cell then meets a dozen triangle boxes of a terrain, three
// blocks of four, of which a vertical ray mostly reads one or two, and the copies come to about
// 130 bytes per triangle.
constexpr double kCellsPerTriangle = 0.22;
constexpr int kMaxCellsPerAxis = 4096;
// Meshes whose triangle boxes overlap a lot (long slivers, stacked layers) get a coarser grid
// rather than cell lists many times the size of the mesh.
constexpr uint64_t kEntriesPerTriangle = 12;

using I4 = int32_t __attribute__((vector_size(16)));
using F4 = float __attribute__((vector_size(16)));

F4 Splat(float v) { return F4{v, v, v, v}; }
F4 Select(I4 mask, F4 a, F4 b) {
  I4 ai, bi;
  std::memcpy(&ai, &a, sizeof ai);
  std::memcpy(&bi, &b, sizeof bi);
  const I4 r = (mask & ai) | (~mask & bi);
  F4 out;
  std::memcpy(&out, &r, sizeof out);
  return out;
}
I4 Select(I4 mask, I4 a, I4 b) { return (mask & a) | (~mask & b); }

// The cell along one axis of four lanes, as CellX and CellZ find it for one coordinate.
I4 CellsAlong(F4 coordinate, float lo, float inverseSize, int cells) {
  const F4 f = (coordinate - Splat(lo)) * Splat(inverseSize);
  F4 clamped = Select(f >= Splat(0), f, Splat(0));  // and a number that is not finite
  clamped = Select(clamped >= Splat(static_cast<float>(cells)), Splat(static_cast<float>(cells - 1)), clamped);
  const I4 index = __builtin_convertvector(clamped, I4);
  const I4 last = {cells - 1, cells - 1, cells - 1, cells - 1};
  return Select(index > last, last, index);
}

// Asks for the cache lines of [p, p + bytes) ahead of their use.
void Prefetch(const void* p, size_t bytes) {
  const char* c = static_cast<const char*>(p);
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(c + at);
  __builtin_prefetch(c + bytes - 1);
}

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

struct P2 {
  double x, z;
};

// A convex polygon seen from above: a triangle's shadow cut down by straight lines.
struct Shadow {
  P2 p[10];
  int n = 0;
  double minX = 0, maxX = 0, minZ = 0, maxZ = 0;

  template <class Inside, class Cross>
  void Clip(Inside inside, Cross cross) {
    P2 out[10];
    int m = 0;
    for (int i = 0; i < n && m < 9; ++i) {
      const P2 a = p[i], b = p[(i + 1) % n];
      const bool ain = inside(a), bin = inside(b);
      if (ain) out[m++] = a;
      if (ain != bin) out[m++] = cross(a, b);
    }
    n = m;
    std::copy(out, out + m, p);
  }
  double Area() const {
    double twice = 0;
    for (int i = 0; i < n; ++i) twice += p[i].x * p[(i + 1) % n].z - p[(i + 1) % n].x * p[i].z;
    return std::fabs(twice) / 2;
  }
  void Box() {
    minX = maxX = n ? p[0].x : 0;
    minZ = maxZ = n ? p[0].z : 0;
    for (int i = 1; i < n; ++i) {
      minX = std::min(minX, p[i].x), maxX = std::max(maxX, p[i].x);
      minZ = std::min(minZ, p[i].z), maxZ = std::max(maxZ, p[i].z);
    }
  }
};

// The triangle's shadow from above within [x0, x1] x [z0, z1].
template <class Tri>
Shadow ShadowInRect(const Tri& tri, double x0, double x1, double z0, double z1) {
  Shadow s;
  s.p[0] = {tri.a.x, tri.a.z}, s.p[1] = {tri.b.x, tri.b.z}, s.p[2] = {tri.c.x, tri.c.z};
  s.n = 3;
  auto atX = [](double x) { return [x](P2 a, P2 b) { return P2{x, a.z + (b.z - a.z) * (x - a.x) / (b.x - a.x)}; }; };
  auto atZ = [](double z) { return [z](P2 a, P2 b) { return P2{a.x + (b.x - a.x) * (z - a.z) / (b.z - a.z), z}; }; };
  s.Clip([&](P2 q) { return q.x >= x0; }, atX(x0));
  s.Clip([&](P2 q) { return q.x <= x1; }, atX(x1));
  s.Clip([&](P2 q) { return q.z >= z0; }, atZ(z0));
  s.Clip([&](P2 q) { return q.z <= z1; }, atZ(z1));
  s.Box();
  return s;
}

// The area two shadows share.
double SharedArea(Shadow a, const Shadow& b) {
  if (a.n < 3 || b.n < 3 || a.maxX <= b.minX || b.maxX <= a.minX || a.maxZ <= b.minZ || b.maxZ <= a.minZ) return 0;
  double orient = 0;
  for (int i = 0; i < b.n; ++i) orient += b.p[i].x * b.p[(i + 1) % b.n].z - b.p[(i + 1) % b.n].x * b.p[i].z;
  if (orient == 0) return 0;
  for (int i = 0; i < b.n && a.n > 0; ++i) {
    const P2 e0 = b.p[i], e1 = b.p[(i + 1) % b.n];
    auto side = [&](P2 q) { return ((e1.x - e0.x) * (q.z - e0.z) - (e1.z - e0.z) * (q.x - e0.x)) * orient; };
    a.Clip([&](P2 q) { return side(q) >= 0; },
           [&](P2 p, P2 q) {
             const double sp = side(p), sq = side(q), t = sp / (sp - sq);
             return P2{p.x + (q.x - p.x) * t, p.z + (q.z - p.z) * t};
           });
  }
  return a.Area();
}

// Whether no two of the shadows overlap by more than rounding.
bool OneLayer(const std::vector<Shadow>& shadows, double cellArea) {
  constexpr size_t kMaxChecked = 48;  // beyond this a cell is taken as layered, unchecked
  if (shadows.size() > kMaxChecked) return false;
  for (size_t i = 0; i < shadows.size(); ++i)
    for (size_t j = i + 1; j < shadows.size(); ++j)
      if (SharedArea(shadows[i], shadows[j]) > 1e-9 * cellArea) return false;
  return true;
}

}  // namespace

MeshRayGrid::MeshRayGrid(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices) {
  const size_t count = indices.size() / 3;
  std::vector<Triangle> kept;
  std::vector<uint32_t> source;
  kept.reserve(count);
  source.reserve(count);
  for (size_t t = 0; t < count; ++t) {
    const uint32_t i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
    if (i0 >= positions.size() || i1 >= positions.size() || i2 >= positions.size()) continue;
    const Triangle tri{positions[i0], positions[i1], positions[i2]};
    if (!Finite(tri.a) || !Finite(tri.b) || !Finite(tri.c)) continue;
    const DVec n = CrossD(Sub(D(tri.b), D(tri.a)), Sub(D(tri.c), D(tri.a)));
    if (n.x == 0 && n.y == 0 && n.z == 0) continue;  // no area: no ray can hit it
    kept.push_back(tri);
    source.push_back(static_cast<uint32_t>(t));
  }
  triangles_ = kept.size();
  if (kept.empty()) return;

  lo_ = hi_ = kept.front().a;
  for (const Triangle& tri : kept) {
    lo_ = muatan::Min(muatan::Min(lo_, tri.a), muatan::Min(tri.b, tri.c));
    hi_ = muatan::Max(muatan::Max(hi_, tri.a), muatan::Max(tri.b, tri.c));
  }
  const double ex = static_cast<double>(hi_.x) - lo_.x;
  const double ez = static_cast<double>(hi_.z) - lo_.z;
  const size_t n = kept.size();

  struct Range {
    int x0, x1, z0, z1;
  };
  auto rangeOf = [&](const Triangle& tri) {
    return Range{CellX(Min3(tri.a.x, tri.b.x, tri.c.x)), CellX(Max3(tri.a.x, tri.b.x, tri.c.x)),
                 CellZ(Min3(tri.a.z, tri.b.z, tri.c.z)), CellZ(Max3(tri.a.z, tri.b.z, tri.c.z))};
  };

  // Chooses the resolution, coarsening it while the cell lists would be too long.
  double target = std::max(1.0, static_cast<double>(n) * kCellsPerTriangle);
  for (;;) {
    auto clampAxis = [](double cells) {
      return static_cast<int>(std::clamp(std::ceil(cells), 1.0, static_cast<double>(kMaxCellsPerAxis)));
    };
    if (ex > 0 && ez > 0) {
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
    uint64_t entries = 0;
    for (const Triangle& tri : kept) {
      const Range r = rangeOf(tri);
      entries += static_cast<uint64_t>(r.x1 - r.x0 + 1) * static_cast<uint64_t>(r.z1 - r.z0 + 1);
    }
    entries_ = entries;
    const uint64_t cells = static_cast<uint64_t>(nx_) * static_cast<uint64_t>(nz_);
    if ((entries <= kEntriesPerTriangle * n + cells && entries / 4 + cells < std::numeric_limits<uint32_t>::max()) ||
        cells == 1)
      break;
    target /= 4;
  }

  // Counted first, so every array is sized once.
  const size_t cellCount = static_cast<size_t>(nx_) * static_cast<size_t>(nz_);
  cells_.assign(cellCount, Cell{});
  std::vector<uint32_t> start(cellCount + 1, 0);
  for (const Triangle& tri : kept) {
    const Range r = rangeOf(tri);
    for (int iz = r.z0; iz <= r.z1; ++iz)
      for (int ix = r.x0; ix <= r.x1; ++ix) ++start[static_cast<size_t>(iz) * nx_ + ix + 1];
  }
  for (size_t c = 0; c < cellCount; ++c) start[c + 1] += start[c];
  // Each listing with the area of the cell its triangle covers seen from above.
  struct Listing {
    double area;
    uint32_t triangle;
  };
  std::vector<Listing> listings(start[cellCount]);
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t t = 0; t < n; ++t) {
      const Range r = rangeOf(kept[t]);
      for (int iz = r.z0; iz <= r.z1; ++iz)
        for (int ix = r.x0; ix <= r.x1; ++ix) {
          const size_t c = static_cast<size_t>(iz) * nx_ + ix;
          listings[fill[c]++] = {0, static_cast<uint32_t>(t)};
        }
    }
  }
  size_t blocks = 0;
  std::vector<Shadow> shadows;
  for (int iz = 0; iz < nz_; ++iz)
    for (int ix = 0; ix < nx_; ++ix) {
      const size_t c = static_cast<size_t>(iz) * nx_ + ix;
      Cell& cell = cells_[c];
      cell.first = static_cast<uint32_t>(blocks);
      cell.count = start[c + 1] - start[c];
      blocks += (cell.count + 3) / 4;
      Listing* begin = listings.data() + start[c];
      Listing* end = listings.data() + start[c + 1];
      if (cellX_ <= 0 || cellZ_ <= 0) continue;  // a mesh flat in x or z is edge-on from above
      const double x0 = lo_.x + static_cast<double>(ix) * cellX_, z0 = lo_.z + static_cast<double>(iz) * cellZ_;
      shadows.clear();
      for (Listing* l = begin; l != end; ++l) {
        shadows.push_back(ShadowInRect(kept[l->triangle], x0, x0 + cellX_, z0, z0 + cellZ_));
        l->area = shadows.back().Area();
      }
      cell.oneLayer = OneLayer(shadows, static_cast<double>(cellX_) * cellZ_);
      std::stable_sort(begin, end, [](const Listing& a, const Listing& b) { return a.area > b.area; });
    }
  Block empty;
  std::memset(&empty, 0, sizeof empty);
  blocks_.assign(blocks, empty);
  for (size_t c = 0; c < cellCount; ++c) {
    const Cell& cell = cells_[c];
    for (uint32_t k = 0; k < cell.count; ++k) {
      const uint32_t t = listings[start[c] + k].triangle;
      const Triangle& tri = kept[t];
      Block& b = blocks_[cell.first + k / 4];
      const int lane = static_cast<int>(k % 4);
      b.ax[lane] = tri.a.x, b.ay[lane] = tri.a.y, b.az[lane] = tri.a.z;
      b.bx[lane] = tri.b.x, b.by[lane] = tri.b.y, b.bz[lane] = tri.b.z;
      b.cx[lane] = tri.c.x, b.cy[lane] = tri.c.y, b.cz[lane] = tri.c.z;
      b.triangle[lane] = source[t];
    }
  }
}

// Monotonic in x, and the same function files triangles and finds a ray's cell, so a point within
// a triangle's box always lands in a cell that lists the triangle.
int MeshRayGrid::CellX(float x) const {
  const float f = (x - lo_.x) * invCellX_;
  if (!(f >= 0)) return 0;
  if (f >= static_cast<float>(nx_)) return nx_ - 1;
  return std::min(static_cast<int>(f), nx_ - 1);
}

int MeshRayGrid::CellZ(float z) const {
  const float f = (z - lo_.z) * invCellZ_;
  if (!(f >= 0)) return 0;
  if (f >= static_cast<float>(nz_)) return nz_ - 1;
  return std::min(static_cast<int>(f), nz_ - 1);
}

MeshRayGrid::Triangle MeshRayGrid::Lane(const Block& b, int lane) {
  return {{b.ax[lane], b.ay[lane], b.az[lane]}, {b.bx[lane], b.by[lane], b.bz[lane]}, {b.cx[lane], b.cy[lane], b.cz[lane]}};
}

// Needs no check for numbers that are not finite: every comparison with one fails its way out.
bool MeshRayGrid::CastVertical(Vec3 o, float dy, float maxT, MeshRayHit& hit) const {
  if (o.x < lo_.x || o.x > hi_.x || o.z < lo_.z || o.z > hi_.z) return false;
  const float yEnd = o.y + dy * maxT;
  if (std::max(o.y, yEnd) < lo_.y || std::min(o.y, yEnd) > hi_.y) return false;
  return CastInCell(cells_[static_cast<size_t>(CellZ(o.z)) * nx_ + CellX(o.x)], o, dy, maxT, hit);
}

bool MeshRayGrid::CastInCell(const Cell& cell, Vec3 o, float dy, float maxT, MeshRayHit& hit) const {
  const F4 ox = Splat(o.x), oy = Splat(o.y), oz = Splat(o.z), invDy = Splat(1 / dy), zero = Splat(0);
  // Per lane: the nearest hit so far, its height and where it came from.
  F4 best = Splat(maxT), bestY = zero;
  I4 bestSlot = {-1, -1, -1, -1};
  const I4 lanes = {0, 1, 2, 3};
  const Block* blocks = blocks_.data() + cell.first;
  const int count = static_cast<int>((cell.count + 3) / 4);
  for (int k = 0; k < count; ++k) {
    const Block& b = blocks[k];
    // Edge functions of the triangles seen from the ray, in x and z. Taken relative to the ray,
    // an edge shared by two triangles gives each the same value with opposite signs.
    const F4 ax = b.ax - ox, az = b.az - oz;
    const F4 bx = b.bx - ox, bz = b.bz - oz;
    const F4 cx = b.cx - ox, cz = b.cz - oz;
    const F4 u = bx * cz - bz * cx;
    const F4 v = cx * az - cz * ax;
    const F4 w = ax * bz - az * bx;
    const F4 det = u + v + w;  // 0: seen edge-on, or an unused lane
    const F4 y = (u * b.ay + v * b.by + w * b.cy) / det;
    const F4 t = (y - oy) * invDy;
    const I4 inside = ((u >= zero) & (v >= zero) & (w >= zero)) | ((u <= zero) & (v <= zero) & (w <= zero));
    const I4 nearer = inside & (det != zero) & (t >= zero) & (t <= best);
    best = Select(nearer, t, best);
    bestY = Select(nearer, y, bestY);
    bestSlot = Select(nearer, lanes + I4{4 * k, 4 * k, 4 * k, 4 * k}, bestSlot);
    if (cell.oneLayer && (nearer[0] | nearer[1] | nearer[2] | nearer[3])) break;
  }
  // The first lane holding the nearest hit, found without a branch a ray could mispredict.
  const I4 found = bestSlot >= I4{0, 0, 0, 0};
  const F4 candidate = Select(found, best, Splat(std::numeric_limits<float>::infinity()));
  const F4 swapped = __builtin_shufflevector(candidate, candidate, 1, 0, 3, 2);
  const F4 pairs = Select(swapped < candidate, swapped, candidate);
  const F4 across = __builtin_shufflevector(pairs, pairs, 2, 3, 0, 1);
  const F4 nearest = Select(across < pairs, across, pairs);
  const I4 at = found & (candidate == nearest);
  const int bits = (at[0] & 1) | (at[1] & 2) | (at[2] & 4) | (at[3] & 8);
  if (bits == 0) return false;
  const int lane = __builtin_ctz(static_cast<unsigned>(bits));
  const Block& b = blocks[bestSlot[lane] / 4];
  const int inBlock = bestSlot[lane] % 4;
  Finish(b, inBlock, {o.x, bestY[lane], o.z}, {0, dy, 0}, best[lane], hit);
  return true;
}

uint32_t MeshRayGrid::CastPacket(const MeshRay* rays, int count, MeshRayHit* hits) const {
  count = std::clamp(count, 0, kMaxPacket);
  if (triangles_ == 0 || count == 0) return 0;
  // Four rays side by side at a time: which of them Cast would take down its vertical path, which
  // of those reach the box (the same comparisons in the same order of arithmetic), and their
  // cells. Every cell is asked for from memory as soon as it is known. No branch depends on a
  // ray, so rays that miss cost no mispredicted jumps.
  int lane[kMaxPacket];
  uint32_t cellOf[kMaxPacket];
  int reaching = 0;
  uint32_t general = 0;
  const F4 zero = Splat(0);
  const F4 loX = Splat(lo_.x), hiX = Splat(hi_.x), loY = Splat(lo_.y), hiY = Splat(hi_.y), loZ = Splat(lo_.z),
           hiZ = Splat(hi_.z);
  const I4 nx = {nx_, nx_, nx_, nx_};
  MeshRay tail[4];  // the last rays of a packet not a multiple of four, with lanes of no ray
  for (int first = 0; first < count; first += 4) {
    const MeshRay* r = rays + first;
    if (count - first < 4) {
      for (int l = 0; l < 4; ++l) tail[l] = first + l < count ? rays[first + l] : MeshRay{{}, {}, -1};
      r = tail;
    }
    const F4 ox = {r[0].origin.x, r[1].origin.x, r[2].origin.x, r[3].origin.x};
    const F4 oy = {r[0].origin.y, r[1].origin.y, r[2].origin.y, r[3].origin.y};
    const F4 oz = {r[0].origin.z, r[1].origin.z, r[2].origin.z, r[3].origin.z};
    const F4 dx = {r[0].direction.x, r[1].direction.x, r[2].direction.x, r[3].direction.x};
    const F4 dy = {r[0].direction.y, r[1].direction.y, r[2].direction.y, r[3].direction.y};
    const F4 dz = {r[0].direction.z, r[1].direction.z, r[2].direction.z, r[3].direction.z};
    const F4 maxT = {r[0].maxT, r[1].maxT, r[2].maxT, r[3].maxT};
    const I4 usable = maxT >= zero;
    const I4 vertical = usable & (dx == zero) & (dz == zero);
    const F4 yEnd = oy + dy * maxT;
    const F4 yHigh = Select(oy < yEnd, yEnd, oy), yLow = Select(yEnd < oy, yEnd, oy);
    const I4 reach = vertical & (dy != zero) & ~(ox < loX) & ~(ox > hiX) & ~(oz < loZ) & ~(oz > hiZ) &
                     ~(yHigh < loY) & ~(yLow > hiY);
    const I4 other = usable & ~vertical;
    const I4 cell = CellsAlong(oz, lo_.z, invCellZ_, nz_) * nx + CellsAlong(ox, lo_.x, invCellX_, nx_);
    for (int l = 0; l < 4; ++l) {
      // Written for every lane and kept for those that reach; a cell index is always in range.
      __builtin_prefetch(&cells_[static_cast<uint32_t>(cell[l])]);
      lane[reaching] = first + l;
      cellOf[reaching] = static_cast<uint32_t>(cell[l]);
      reaching += reach[l] & 1;
      general |= static_cast<uint32_t>(other[l] & 1) << (first + l);
    }
  }
  // Then every cell's first triangles, then the tests: the waits on memory overlap instead of
  // following one another.
  uint32_t hitMask = 0;
  for (int i = 0; i < count; ++i)
    if (general >> i & 1 && CastGeneral(rays[i].origin, rays[i].direction, rays[i].maxT, hits[i])) hitMask |= 1u << i;
  for (int k = 0; k < reaching; ++k) {
    const Cell& c = cells_[cellOf[k]];
    if (c.count > 0) Prefetch(&blocks_[c.first], sizeof(Block));
  }
  for (int k = 0; k < reaching; ++k) {
    const MeshRay& r = rays[lane[k]];
    if (CastInCell(cells_[cellOf[k]], r.origin, r.direction.y, r.maxT, hits[lane[k]])) hitMask |= 1u << lane[k];
  }
  return hitMask;
}

bool MeshRayGrid::CastGeneral(Vec3 origin, Vec3 direction, float maxT, MeshRayHit& hit) const {
  if (!Finite(origin) || !Finite(direction)) return false;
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
    double ta = (los[a] - os[a]) / ds[a], tb = (his[a] - os[a]) / ds[a];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }

  // A 2D walk through the cells the ray crosses in x and z.
  int ix = CellX(static_cast<float>(o.x + d.x * t0));
  int iz = CellZ(static_cast<float>(o.z + d.z * t0));
  const double inf = std::numeric_limits<double>::infinity();
  const int stepX = nx_ > 1 ? (d.x > 0 ? 1 : (d.x < 0 ? -1 : 0)) : 0;
  const int stepZ = nz_ > 1 ? (d.z > 0 ? 1 : (d.z < 0 ? -1 : 0)) : 0;
  double tMaxX = inf, tMaxZ = inf, tDeltaX = inf, tDeltaZ = inf;
  if (stepX != 0) {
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
  const Block* bestBlock = nullptr;
  int bestLane = 0;
  for (int steps = nx_ + nz_ + 2; steps > 0; --steps) {
    const Cell& cell = cells_[static_cast<size_t>(iz) * nx_ + ix];
    for (uint32_t k = 0; k < cell.count; ++k) {
      const Block& b = blocks_[cell.first + k / 4];
      const int lane = static_cast<int>(k % 4);
      // Moller-Trumbore, both faces, in double precision.
      const Triangle tri = Lane(b, lane);
      const DVec a = D(tri.a);
      const DVec e1 = Sub(D(tri.b), a), e2 = Sub(D(tri.c), a);
      const DVec p = CrossD(d, e2);
      const double det = DotD(e1, p);
      if (det == 0) continue;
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
        bestBlock = &b;
        bestLane = lane;
      }
    }
    const double exit = std::min({tMaxX, tMaxZ, t1});
    // Every triangle not yet tested lies in cells the ray enters after `exit`.
    if (bestBlock && best < exit - 1e-9 * (1.0 + std::fabs(exit))) break;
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
  if (!bestBlock) return false;
  const Vec3 point{static_cast<float>(o.x + d.x * best), static_cast<float>(o.y + d.y * best),
                   static_cast<float>(o.z + d.z * best)};
  Finish(*bestBlock, bestLane, point, direction, static_cast<float>(best), hit);
  return true;
}

void MeshRayGrid::Finish(const Block& b, int lane, Vec3 point, Vec3 direction, float t, MeshRayHit& hit) {
  const Triangle tri = Lane(b, lane);
  Vec3 n = Cross(tri.b - tri.a, tri.c - tri.a);
  float len = n.Length();
  if (!(len > 0) || !std::isfinite(len)) {  // too small or too large for floats
    const DVec nd = CrossD(Sub(D(tri.b), D(tri.a)), Sub(D(tri.c), D(tri.a)));
    const double dl = std::sqrt(DotD(nd, nd));
    n = {static_cast<float>(nd.x / dl), static_cast<float>(nd.y / dl), static_cast<float>(nd.z / dl)};
    len = 1;
  }
  if (Dot(n, direction) > 0) n = -n;
  hit.t = t;
  hit.point = point;
  hit.normal = n / len;
  hit.triangle = b.triangle[lane];
}

}  // namespace muatan
