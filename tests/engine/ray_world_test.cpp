// Ray casts against one mesh collider: the grid the game uses checked against Bullet's tree, on
// random rays over several meshes and placements, rays that start outside the grid, and meshes
// with triangles no ray can hit; and rays cast in packets checked against the same rays cast one
// at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

#include "physics/mesh_ray_grid.h"
#include "physics/physics.h"
#include "physics/ray_packet.h"
#include "support/test_world.h"
#include "support/ray_meshes.h"

namespace muatan {
namespace {

using Method = Physics::MeshRayMethod;

// The test world on an empty scene, with nodes that carry one mesh collider.
class RayWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    w_.assets.Scene("Empty", R"({"nodes": [{"path": "/Origin"}]})");
    w_.Start();
    ASSERT_TRUE(engine_->LoadSceneNow("Empty"));
  }

  MeshCollider& Collider(MeshRef mesh, Vec3 position = {}, Vec3 euler = {}, Vec3 scale = {1, 1, 1}) {
    SceneNode& node = *engine_->CreateNode("Collider").Get();
    node.SetPosition(position);
    node.SetEulerAngles(euler);
    node.SetLocalScale(scale);
    MeshCollider& c = node.Add<MeshCollider>();
    c.mesh = std::move(mesh);
    engine_->GetPhysics().Attach(c);
    return c;
  }
  bool Cast(const MeshCollider& c, Vec3 o, Vec3 d, float max, RayHit& hit, Method m = Method::Grid) {
    return engine_->GetPhysics().RayCast(c, o, d, max, hit, m);
  }

  testing::TestWorld w_;
  std::unique_ptr<Engine>& engine_ = w_.engine;
};

using namespace muatan::testing;

struct Placement {
  const char* why;
  Vec3 position, euler, scale;
};
const Placement kPlacements[] = {
    {"identity", {}, {}, {1, 1, 1}},
    {"moved and turned about y only: vertical rays stay vertical in mesh space", {30, -5, 12}, {0, 37, 0}, {1, 1, 1}},
    {"tilted and stretched unevenly: every ray is a general one", {-8, 4, 3}, {20, 110, -35}, {2, 0.5f, 3}},
    {"mirrored along x", {5, 0, -5}, {0, 0, 0}, {-1.5f, 1, 1}},
};

const MeshCase kMeshes[] = {
    {"rolling ground, two triangles per quad", [] { return HeightField(40, 200, 7); }},
    {"a soup of crossing triangles", [] { return Soup(400, 100, 11); }},
};

// Random vertical and slanted rays agree with Bullet on hit or miss, distance, point and normal.
TEST_F(RayWorld, GridAgreesWithBulletOnRandomRays) {
  for (const MeshCase& mc : kMeshes) {
    for (const Placement& pl : kPlacements) {
      SCOPED_TRACE(std::string(mc.why) + ", " + pl.why);
      MeshCollider& c = Collider(mc.make(), pl.position, pl.euler, pl.scale);
      Bounds box;
      ASSERT_TRUE(engine_->GetPhysics().WorldBounds(c, box));
      std::mt19937 rng(99);
      auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
      int hits = 0, disagreements = 0;
      const int rays = 3000;
      for (int r = 0; r < rays; ++r) {
        const Vec3 lo = box.Min() - box.extents * 0.2f, hi = box.Max() + box.extents * 0.2f;
        Vec3 origin, dir;
        if (r % 2 == 0) {  // straight down from high above
          origin = {in(lo.x, hi.x), 1000, in(lo.z, hi.z)};
          dir = {0, -1, 0};
        } else {
          origin = {in(lo.x, hi.x), in(lo.y, hi.y), in(lo.z, hi.z)};
          dir = {in(-1, 1), in(-1, 1), in(-1, 1)};
        }
        RayHit g, b;
        const bool gh = Cast(c, origin, dir, 2000, g), bh = Cast(c, origin, dir, 2000, b, Method::Bullet);
        if (gh != bh) {
          // Bullet takes hits a hair outside a triangle's edges (its edge tolerance), so a ray
          // grazing an edge may differ; nothing else may.
          ++disagreements;
          continue;
        }
        if (!gh) continue;
        ++hits;
        const float tol = 2e-3f * (1 + b.distance);
        EXPECT_NEAR(g.distance, b.distance, tol) << "ray " << r;
        EXPECT_NEAR((g.point - b.point).Length(), 0, tol) << "ray " << r;
        EXPECT_NEAR(g.normal.Length(), 1, 1e-4) << "ray " << r;
        // Where two triangles meet at nearly the same distance either one is a right answer.
        if (Dot(g.normal, b.normal) < 0.999f) {
          EXPECT_NEAR(g.distance, b.distance, 1e-3f) << "ray " << r;
        }
        EXPECT_LE(Dot(g.normal, dir), 0) << "the normal faces the ray, ray " << r;
      }
      EXPECT_GT(hits, rays / 10);
      EXPECT_LE(disagreements, rays / 500);
    }
  }
}

// Bullet's trees are built once for each set of triangles and scale, the ray grids once for each
// mesh: a collider made again from the same triangles (a map loaded again makes its meshes anew)
// builds neither, and still hits the same.
struct TreeCase {
  const char* why;
  uint32_t seed;
  Vec3 scale;
  int built, grids;  // trees and grids built so far, after this collider
};

TEST_F(RayWorld, TrianglesSeenBeforeBuildNoTree) {
  const TreeCase cases[] = {
      {"the first ground", 3, {1, 1, 1}, 1, 1},
      {"the same ground made again", 3, {1, 1, 1}, 1, 1},
      {"the same ground stretched: the grid is the mesh's own", 3, {2, 1, 3}, 2, 1},
      {"stretched again, the same way", 3, {2, 1, 3}, 2, 1},
      {"other ground", 4, {1, 1, 1}, 3, 2},
  };
  std::optional<float> firstDistance;
  for (const TreeCase& tc : cases) {
    SCOPED_TRACE(tc.why);
    MeshCollider& c = Collider(HeightField(20, 100, tc.seed), {}, {}, tc.scale);
    RayHit grid, bullet;
    ASSERT_TRUE(Cast(c, {7, 500, -11}, {0, -1, 0}, 1000, bullet, Method::Bullet));
    ASSERT_TRUE(Cast(c, {7, 500, -11}, {0, -1, 0}, 1000, grid));
    EXPECT_NEAR(bullet.distance, grid.distance, 1e-3f);
    EXPECT_EQ(engine_->GetPhysics().MeshTreesBuilt(), tc.built);
    EXPECT_EQ(engine_->GetPhysics().MeshGridsBuilt(), tc.grids);
    if (tc.seed == 3 && tc.scale == Vec3{1, 1, 1}) {
      if (!firstDistance) firstDistance = bullet.distance;
      EXPECT_EQ(bullet.distance, *firstDistance);
    }
  }
  // A collider whose node is stretched after its tree was found: Bullet's hits follow the new
  // scale, as the grid's do, back and forth.
  MeshCollider& again = Collider(HeightField(20, 100, 3));
  for (Vec3 scale : {Vec3{1, 3, 1}, Vec3{1, 1, 1}, Vec3{0.5f, 2, 1}}) {
    SCOPED_TRACE(scale.y);
    again.node->SetLocalScale(scale);
    RayHit grid, bullet;
    ASSERT_TRUE(Cast(again, {7, 500, -11}, {0, -1, 0}, 1000, bullet, Method::Bullet));
    ASSERT_TRUE(Cast(again, {7, 500, -11}, {0, -1, 0}, 1000, grid));
    EXPECT_NEAR(bullet.distance, grid.distance, 1e-3f);
  }
  EXPECT_EQ(engine_->GetPhysics().MeshTreesBuilt(), 5);
  // A scene loaded again in the same world: its ground's tree and grid are found.
  w_.assets.Scene("Ground", R"({"nodes": [{"path": "/Ground", "scale": [40, 1, 40],
                              "components": {"MeshCollider": {"mesh": "Quad"}}}]})");
  for (int load = 0; load < 2; ++load) {
    ASSERT_TRUE(engine_->LoadSceneNow("Ground"));
    engine_->RunFrames(2);
    RayHit hit;
    EXPECT_TRUE(engine_->GetPhysics().RayCast({3, 50, 3}, {0, -1, 0}, 100, hit)) << "load " << load;
    EXPECT_EQ(engine_->GetPhysics().MeshTreesBuilt(), 6) << "load " << load;
    EXPECT_EQ(engine_->GetPhysics().MeshGridsBuilt(), 3) << "load " << load;
  }
}

// A vertical ray through shared edges and corners of a ground grid never slips through: at every
// corner, half-way along every edge and in the middle of every diagonal.
TEST_F(RayWorld, VerticalRaysOnGridLinesHitTheGround) {
  MeshCollider& c = Collider(HeightField(20, 100, 3));
  const float step = 100.0f / 20;
  for (int j = 0; j <= 20; ++j)
    for (int i = 0; i <= 20; ++i) {
      const Vec3 corner{step * static_cast<float>(i) - 50, 500, step * static_cast<float>(j) - 50};
      std::vector<Vec3> points{corner};
      if (i < 20) points.push_back(corner + Vec3{step / 2, 0, 0});
      if (j < 20) points.push_back(corner + Vec3{0, 0, step / 2});
      if (i < 20 && j < 20) points.push_back(corner + Vec3{step / 2, 0, step / 2});
      for (const Vec3& p : points) {
        RayHit hit;
        EXPECT_TRUE(Cast(c, p, {0, -1, 0}, 1000, hit)) << p.x << "," << p.z;
      }
    }
}

struct LayerCase {
  const char* why;
  std::vector<Vec3> positions;  // triangles, three corners each
  Vec3 origin, dir;
  float y;  // height of the nearest hit
};

// Where triangles lie over one another seen from above, the nearest one is hit, whatever the
// order or size of the triangles in the cell.
TEST_F(RayWorld, StackedTrianglesGiveTheNearestHit) {
  // Triangles larger than any on top of them, more than four, so that one on top is tested late.
  auto fan = [](float y, float radius) {
    std::vector<Vec3> out;
    for (int k = 0; k < 6; ++k) {
      const float a0 = 2 * kPi * static_cast<float>(k) / 6, a1 = 2 * kPi * static_cast<float>(k + 1) / 6;
      for (Vec3 p : {Vec3{0, y, 0}, Vec3{radius * std::cos(a1), y, radius * std::sin(a1)},
                     Vec3{radius * std::cos(a0), y, radius * std::sin(a0)}})
        out.push_back(p);
    }
    return out;
  };
  auto with = [&](std::vector<Vec3> more) {
    std::vector<Vec3> all = fan(0, 10);
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // Five wide floors, one under the other, and a small roof: the roof comes last in its cell.
  std::vector<Vec3> floorsAndRoof;
  for (int k = 0; k < 5; ++k)
    for (Vec3 p : {Vec3{-20, -static_cast<float>(k), -20}, Vec3{20, -static_cast<float>(k), -20}, Vec3{0, -static_cast<float>(k), 20}}) floorsAndRoof.push_back(p);
  for (Vec3 p : {Vec3{0, 5, 0}, Vec3{1, 5, 1}, Vec3{1, 5, 0}}) floorsAndRoof.push_back(p);
  const LayerCase cases[] = {
      {"a small roof over a wide floor, from above", with({{-1, 5, -1}, {1, 5, 1}, {1, 5, -1}}), {0.5f, 50, 0.2f}, {0, -1, 0}, 5},
      {"the same roof, from below", with({{-1, 5, -1}, {1, 5, 1}, {1, 5, -1}}), {0.5f, -50, 0.2f}, {0, 1, 0}, 0},
      {"beside the roof the floor", with({{-1, 5, -1}, {1, 5, 1}, {1, 5, -1}}), {-0.5f, 50, 0.8f}, {0, -1, 0}, 0},
      {"two small crossing triangles over part of the floor",
       with({{-3, 2, -3}, {3, 2, -3}, {0, 2, 3}, {-3, 4, 2}, {3, 4, 2}, {0, 4, -4}}), {0, 50, 0}, {0, -1, 0}, 4},
      {"a roof facing down", with({{-1, 5, -1}, {1, 5, -1}, {1, 5, 1}}), {0.5f, 50, 0.2f}, {0, -1, 0}, 5},
      {"floors stacked under a small roof", floorsAndRoof, {0.6f, 50, 0.3f}, {0, -1, 0}, 5},
      {"floors stacked under a small roof, from below", floorsAndRoof, {0.6f, -50, 0.3f}, {0, 1, 0}, -4},
  };
  for (const LayerCase& lc : cases) {
    SCOPED_TRACE(lc.why);
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = lc.positions;
    for (uint32_t i = 0; i < lc.positions.size(); ++i) mesh->indices.push_back(i);
    MeshCollider& c = Collider(mesh);
    RayHit hit;
    ASSERT_TRUE(Cast(c, lc.origin, lc.dir, 200, hit));
    EXPECT_NEAR(hit.point.y, lc.y, 1e-5f);
    ASSERT_TRUE(Cast(c, lc.origin, lc.dir, 200, hit, Method::Bullet));
    EXPECT_NEAR(hit.point.y, lc.y, 1e-3f) << "Bullet";
  }
}

struct OutsideCase {
  const char* why;
  Vec3 origin, dir;
  float maxDistance;
  bool hits;
  float distance;  // when it hits
};

// The ground is the quad [-10, 10] x [-10, 10] at y = 2.
TEST_F(RayWorld, RaysStartingOutsideTheGrid) {
  auto mesh = std::make_shared<Mesh>();
  mesh->positions = {{-10, 2, -10}, {10, 2, -10}, {10, 2, 10}, {-10, 2, 10}};
  mesh->indices = {0, 2, 1, 0, 3, 2};
  MeshCollider& c = Collider(mesh);
  const OutsideCase cases[] = {
      {"straight down from far above", {3, 10000, -4}, {0, -1, 0}, 20000, true, 9998},
      {"straight down beside the grid", {10.5f, 100, 0}, {0, -1, 0}, 20000, false, 0},
      {"straight down, too short to reach", {0, 100, 0}, {0, -1, 0}, 97, false, 0},
      {"straight up from below hits the underside", {0, -50, 0}, {0, 1, 0}, 100, true, 52},
      {"straight up from above points away", {0, 50, 0}, {0, 1, 0}, 100, false, 0},
      {"slanted from far outside, into the quad", {-60, 52, 0}, {1, -1, 0}, 200, true, 50 * std::sqrt(2.0f)},
      {"slanted from outside, passing beside it", {-60, 52, 30}, {1, -1, 0}, 200, false, 0},
      {"level ray over the grid", {-60, 3, 0}, {1, 0, 0}, 200, false, 0},
      {"level ray in the plane of the quad", {-60, 2, 0}, {1, 0, 0}, 200, false, 0},
      {"direction not of unit length", {0, 12, 0}, {0, -5, 0}, 100, true, 10},
      {"no direction", {0, 12, 0}, {0, 0, 0}, 100, false, 0},
  };
  for (const OutsideCase& oc : cases) {
    SCOPED_TRACE(oc.why);
    RayHit hit;
    ASSERT_EQ(Cast(c, oc.origin, oc.dir, oc.maxDistance, hit), oc.hits);
    RayHit ref;
    EXPECT_EQ(Cast(c, oc.origin, oc.dir, oc.maxDistance, ref, Method::Bullet), oc.hits) << "Bullet";
    if (!oc.hits) continue;
    EXPECT_NEAR(hit.distance, oc.distance, 1e-3f);
    EXPECT_NEAR(hit.point.y, 2, 1e-4f);
  }
}

struct DegenerateCase {
  const char* why;
  std::vector<Vec3> positions;
  std::vector<uint32_t> indices;
  bool hits;     // a ray straight down at (0.5, 0.25)
  bool hittable;  // by some ray: the collider has bounds
};

TEST_F(RayWorld, TrianglesThatCannotBeHit) {
  const float nan = std::nanf("");
  const std::vector<Vec3> ground{{0, 0, 0}, {2, 0, 0}, {0, 0, 2}};
  const DegenerateCase cases[] = {
      {"a triangle with a repeated corner", {{0, 1, 0}, {2, 1, 0}}, {0, 1, 1}, false, false},
      {"three corners on one line", {{0, 1, 0}, {1, 1, 0.5f}, {2, 1, 1}}, {0, 1, 2}, false, false},
      {"a wall seen edge-on from above", {{0, 0, 0.25f}, {2, 0, 0.25f}, {1, 3, 0.25f}}, {0, 1, 2}, false, true},
      {"an index past the last vertex", {{0, 1, 0}, {2, 1, 0}, {0, 1, 2}}, {0, 1, 7}, false, false},
      {"a corner that is not a number", {{0, 1, 0}, {2, nan, 0}, {0, 1, 2}}, {0, 1, 2}, false, false},
      {"a stray index after the last triangle", {{0, 1, 0}, {2, 1, 0}, {0, 1, 2}}, {0, 1, 2, 0}, true, true},
  };
  for (const DegenerateCase& dc : cases) {
    SCOPED_TRACE(dc.why);
    auto alone = std::make_shared<Mesh>();
    alone->positions = dc.positions;
    alone->indices = dc.indices;
    RayHit hit;
    MeshCollider& only = Collider(alone);
    EXPECT_EQ(Cast(only, {0.5f, 10, 0.25f}, {0, -1, 0}, 100, hit), dc.hits);
    EXPECT_FALSE(Cast(only, {-5, 10, 0.25f}, {0, -1, 0}, 100, hit));
    Bounds box;
    EXPECT_EQ(engine_->GetPhysics().WorldBounds(only, box), dc.hittable);

    // Beside a good triangle, the bad one changes nothing.
    auto mixed = std::make_shared<Mesh>(*alone);
    const uint32_t base = static_cast<uint32_t>(mixed->positions.size());
    for (const Vec3& p : ground) mixed->positions.push_back(p);
    for (uint32_t k = 0; k < 3; ++k) mixed->indices.insert(mixed->indices.begin() + k, base + k);
    MeshCollider& both = Collider(mixed);
    ASSERT_TRUE(Cast(both, {0.5f, 10, 0.25f}, {0, -1, 0}, 100, hit));
    EXPECT_NEAR(hit.point.y, dc.hits ? 1 : 0, 1e-5f);
    ASSERT_TRUE(Cast(both, {0.5f, 10, 0.25f}, {0, -1, 0}, 100, hit, Method::Bullet));
    EXPECT_NEAR(hit.point.y, dc.hits ? 1 : 0, 1e-3f);
    ASSERT_TRUE(Cast(both, {-2, 0.5f, 0.5f}, {1, -0.2f, 0}, 100, hit));
    EXPECT_NEAR(hit.point.y, 0, 1e-4f);
  }
}

struct FlatCase {
  const char* why;
  Vec3 scale;
};

// A node that squashes its collider flat leaves nothing to hit, and no number that is not one.
TEST_F(RayWorld, ACollidingNodeScaledToNothing) {
  const FlatCase cases[] = {{"no height", {1, 0, 1}}, {"no width", {0, 1, 1}}};
  for (const FlatCase& fc : cases) {
    SCOPED_TRACE(fc.why);
    MeshCollider& c = Collider(HeightField(4, 10, 1), {}, {}, fc.scale);
    RayHit hit;
    EXPECT_FALSE(Cast(c, {1, 10, 1}, {0, -1, 0}, 100, hit));
    Bounds box;
    EXPECT_FALSE(engine_->GetPhysics().WorldBounds(c, box));
  }
}

// Another mesh given to the collider is what the next cast hits.
TEST_F(RayWorld, AColliderGivenAnotherMesh) {
  auto low = std::make_shared<Mesh>();
  low->positions = {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}};
  low->indices = {0, 1, 2};
  auto high = std::make_shared<Mesh>(*low);
  for (Vec3& p : high->positions) p.y = 5;
  MeshCollider& c = Collider(low);
  RayHit hit;
  ASSERT_TRUE(Cast(c, {0, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_FLOAT_EQ(hit.point.y, 0);
  c.mesh = high;
  ASSERT_TRUE(Cast(c, {0, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_FLOAT_EQ(hit.point.y, 5);
}


// The forest's packets through a collider's snapshot agree with its single casts wherever the
// collider stands, and with directions not of length one.
TEST_F(RayWorld, SnapshotPacketsHitWhatSingleRaysHit) {
  for (const Placement& pl : kPlacements) {
    SCOPED_TRACE(pl.why);
    MeshCollider& c = Collider(HeightField(30, 120, 5), pl.position, pl.euler, pl.scale);
    Bounds box;
    ASSERT_TRUE(engine_->GetPhysics().WorldBounds(c, box));
    const MeshRaySnapshot snapshot = engine_->GetPhysics().RaySnapshot(c);
    std::vector<MeshRay> rays = MixedRays(box.Min(), box.Max(), 4, 4, 2000, 31);
    for (size_t r = 0; r < rays.size(); r += 5) rays[r].direction = rays[r].direction * 3.0f;
    int hits = 0;
    RayPacket packet;
    for (size_t first = 0; first + RayPacket::kMaxRays <= rays.size(); first += RayPacket::kMaxRays) {
      std::copy_n(rays.begin() + static_cast<std::ptrdiff_t>(first), RayPacket::kMaxRays, packet.rays);
      const uint32_t mask = snapshot.CastPacket(packet, RayPacket::kMaxRays);
      hits += ExpectAsAlone(&rays[first], RayPacket::kMaxRays, mask, packet.hits, [&](const MeshRay& r, RayHit& hit) {
        return snapshot.Cast(r.origin, r.direction, r.maxT, hit);
      });
    }
    EXPECT_GT(hits, 200);
  }
}

}  // namespace
}  // namespace muatan
