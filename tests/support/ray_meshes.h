#pragma once
// Meshes and rays the ray tests share: rolling ground and crossing triangles, rays of every kind a
// packet may hold, and a packet's answers checked against the same rays cast one at a time.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "physics/mesh_ray_grid.h"
#include "physics/physics.h"
#include "scene/render_assets.h"

namespace muatan::testing {

inline MeshRef HeightField(int cells, float size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> height(0, size * 0.1f);
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "HeightField";
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i)
      mesh->positions.push_back({size * static_cast<float>(i) / static_cast<float>(cells) - size / 2, height(rng),
                                 size * static_cast<float>(j) / static_cast<float>(cells) - size / 2});
  auto at = [&](int i, int j) { return static_cast<uint32_t>(j * (cells + 1) + i); };
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i)
      for (uint32_t k : {at(i, j), at(i + 1, j + 1), at(i + 1, j), at(i, j), at(i, j + 1), at(i + 1, j + 1)})
        mesh->indices.push_back(k);
  mesh->RecalculateBounds();
  return mesh;
}

// Triangles of every size and slant, crossing each other.
inline MeshRef Soup(int count, float size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> centre(-size / 2, size / 2), offset(-size / 6, size / 6);
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Soup";
  for (int t = 0; t < count; ++t) {
    Vec3 c{centre(rng), centre(rng), centre(rng)};
    for (int k = 0; k < 3; ++k) {
      mesh->positions.push_back(c + Vec3{offset(rng), offset(rng), offset(rng)});
      mesh->indices.push_back(static_cast<uint32_t>(mesh->positions.size() - 1));
    }
  }
  mesh->RecalculateBounds();
  return mesh;
}

struct MeshCase {
  const char* why;
  MeshRef (*make)();
};

// Rays of every kind a packet may hold, for a mesh whose box is [lo, hi]: most of them vertical,
// as the forest's are.
inline std::vector<MeshRay> MixedRays(Vec3 lo, Vec3 hi, float cellX, float cellZ, int count, uint32_t seed) {
  std::mt19937 rng(seed);
  auto in = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  const Vec3 pad = (hi - lo) * 0.2f;
  std::vector<MeshRay> rays;
  for (int r = 0; r < count; ++r) {
    const float x = in(lo.x - pad.x, hi.x + pad.x), z = in(lo.z - pad.z, hi.z + pad.z);
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
      case 0: case 1: case 2:  // straight down from far above, in or beside the box
        rays.push_back({{x, 10000, z}, {0, -1, 0}, 20000});
        break;
      case 3:  // up or down from inside the box, within a cell, not always reaching far enough
        rays.push_back({{x, in(lo.y, hi.y), z}, {0, in(0, 1) < 0.5f ? -1.0f : 1.0f, 0}, in(0, hi.y - lo.y)});
        break;
      case 4: {  // down on a cell's corner or edge
        const float gx = lo.x + cellX * std::round((x - lo.x) / cellX), gz = lo.z + cellZ * std::round((z - lo.z) / cellZ);
        rays.push_back({{gx, hi.y + 1, in(0, 1) < 0.5f ? gz : z}, {0, -2.5f, 0}, 1000});
        break;
      }
      case 5:  // along x or z, the other two components zero
        rays.push_back({{x, in(lo.y, hi.y), z}, in(0, 1) < 0.5f ? Vec3{in(0, 1) < 0.5f ? -1.0f : 1.0f, 0, 0} : Vec3{0, 0, 1}, 1000});
        break;
      case 6:  // slanted, from anywhere around the box
        rays.push_back({{x, in(lo.y - pad.y, hi.y + pad.y), z}, {in(-1, 1), in(-1, 1), in(-1, 1)}, 1000});
        break;
      case 7:  // pointing away from the mesh, or of no length
        rays.push_back({{x, hi.y + 5, z}, in(0, 1) < 0.5f ? Vec3{0, 1, 0} : Vec3{}, 1000});
        break;
      case 8: {  // a limit Cast refuses or that ends at the start
        const float limits[] = {-1, 0, std::numeric_limits<float>::quiet_NaN()};
        rays.push_back({{x, hi.y + 5, z}, {0, -1, 0}, limits[std::uniform_int_distribution<int>(0, 2)(rng)]});
        break;
      }
      default: {  // coordinates that are not finite
        const float bad = in(0, 1) < 0.5f ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        rays.push_back({{bad, 100, z}, {0, -1, 0}, 1000});
        break;
      }
    }
  }
  return rays;
}

inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool SameBits(Vec3 a, Vec3 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }
inline bool SameHit(const MeshRayHit& a, const MeshRayHit& b) {
  return SameBits(a.t, b.t) && SameBits(a.point, b.point) && SameBits(a.normal, b.normal) && a.triangle == b.triangle;
}
inline bool SameHit(const RayHit& a, const RayHit& b) {
  return SameBits(a.distance, b.distance) && SameBits(a.point, b.point) && SameBits(a.normal, b.normal);
}

// Checks a packet's answers against the same rays cast one at a time by `alone`; counts the hits.
template <class Hit, class Alone>
int ExpectAsAlone(const MeshRay* rays, int n, uint32_t mask, const Hit* packed, Alone alone) {
  EXPECT_EQ(mask >> n, 0u) << "no bit past the packet";
  int hits = 0;
  for (int k = 0; k < n; ++k) {
    Hit single;
    const bool hit = alone(rays[k], single);
    EXPECT_EQ(hit, (mask >> k & 1) != 0) << "ray " << k << " of " << n;
    if (!hit || !(mask >> k & 1)) continue;
    ++hits;
    EXPECT_TRUE(SameHit(packed[k], single)) << "ray " << k << " of " << n;
  }
  return hits;
}

}  // namespace muatan::testing
