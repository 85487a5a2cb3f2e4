// The mesh ray grid on its own: a mesh far from the origin, and rays cast in packets checked
// against the same rays cast one at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "physics/mesh_ray_grid.h"
#include "support/ray_meshes.h"

namespace muatan {
namespace {

using namespace muatan::testing;

TEST(MeshRayGrid, AMeshFarFromTheOriginKeepsItsCellListsShort) {
  MeshRef mesh = HeightField(100, 50, 5);
  for (Vec3& p : mesh->positions) p = p + Vec3{5000, 0, -7000};
  MeshRayGrid grid(*mesh);
  EXPECT_EQ(grid.TriangleCount(), 20000u);
  EXPECT_LE(grid.CellEntries(), 8 * grid.TriangleCount());
  MeshRayHit hit;
  EXPECT_TRUE(grid.Cast({5003.3f, 100, -7004.1f}, {0, -1, 0}, 200, hit));
}

const MeshCase kPacketMeshes[] = {
    {"rolling ground: one layer in every cell", [] { return HeightField(40, 200, 7); }},
    {"crossing triangles: cells of many layers", [] { return Soup(400, 100, 11); }},
    {"a single quad: one cell", [] {
       auto mesh = std::make_shared<Mesh>();
       mesh->positions = {{-10, 2, -10}, {10, 2, -10}, {10, 2, 10}, {-10, 2, 10}};
       mesh->indices = {0, 2, 1, 0, 3, 2};
       return MeshRef(mesh);
     }},
};

// A packet's rays hit exactly what each ray cast alone hits, bit for bit, for packets of every
// size from one ray to sixteen.
TEST(MeshRayGrid, PacketsHitWhatSingleRaysHit) {
  for (const MeshCase& pm : kPacketMeshes) {
    SCOPED_TRACE(pm.why);
    const MeshRayGrid grid(*pm.make());
    const Vec3 lo = grid.Min(), hi = grid.Max();
    const float cellX = (hi.x - lo.x) / static_cast<float>(grid.CellsX()), cellZ = (hi.z - lo.z) / static_cast<float>(grid.CellsZ());
    const std::vector<MeshRay> rays = MixedRays(lo, hi, cellX, cellZ, 6000, 23);
    int hits = 0, packets = 0;
    for (size_t first = 0; first < rays.size(); ++packets) {
      const int n = std::min<int>(1 + packets % MeshRayGrid::kMaxPacket, static_cast<int>(rays.size() - first));
      MeshRayHit packed[MeshRayGrid::kMaxPacket];
      const uint32_t mask = grid.CastPacket(&rays[first], n, packed);
      hits += ExpectAsAlone(&rays[first], n, mask, packed, [&](const MeshRay& r, MeshRayHit& hit) {
        return grid.Cast(r.origin, r.direction, r.maxT, hit);
      });
      first += static_cast<size_t>(n);
    }
    EXPECT_GT(hits, 500) << "the rays must hit often enough to compare";
  }
}

// An empty packet casts nothing, and one given more rays than it holds casts only the first ones.
TEST(MeshRayGrid, PacketsOfNoRayAndTooManyRays) {
  const MeshRayGrid grid(*HeightField(10, 50, 3));
  std::vector<MeshRay> rays(MeshRayGrid::kMaxPacket + 4, MeshRay{{1, 100, 1}, {0, -1, 0}, 500});
  std::vector<MeshRayHit> hits(rays.size());
  EXPECT_EQ(grid.CastPacket(rays.data(), 0, hits.data()), 0u);
  hits.back().t = -7;
  EXPECT_EQ(grid.CastPacket(rays.data(), static_cast<int>(rays.size()), hits.data()), (1u << MeshRayGrid::kMaxPacket) - 1);
  EXPECT_EQ(hits.back().t, -7) << "a ray past the packet's size is not cast";
  EXPECT_EQ(MeshRayGrid().CastPacket(rays.data(), 4, hits.data()), 0u) << "an empty grid";
}

}  // namespace
}  // namespace muatan
