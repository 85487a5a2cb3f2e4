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
#include "physics/ray_packet.h"
#include "support/test_world.h"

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

MeshRef HeightField(int cells, float size, uint32_t seed) {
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
MeshRef Soup(int count, float size, uint32_t seed) {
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

struct MeshCase {
  const char* why;
  MeshRef (*make)();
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

TEST(MeshRayGrid, AMeshFarFromTheOriginKeepsItsCellListsShort) {
  MeshRef mesh = HeightField(100, 50, 5);
  for (Vec3& p : mesh->positions) p = p + Vec3{5000, 0, -7000};
  MeshRayGrid grid(*mesh);
  EXPECT_EQ(grid.TriangleCount(), 20000u);
  EXPECT_LE(grid.CellEntries(), 8 * grid.TriangleCount());
  MeshRayHit hit;
  EXPECT_TRUE(grid.Cast({5003.3f, 100, -7004.1f}, {0, -1, 0}, 200, hit));
}

// Rays of every kind a packet may hold, for a mesh whose box is [lo, hi]: most of them vertical,
// as the forest's are.
std::vector<MeshRay> MixedRays(Vec3 lo, Vec3 hi, float cellX, float cellZ, int count, uint32_t seed) {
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

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(Vec3 a, Vec3 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }
bool SameHit(const MeshRayHit& a, const MeshRayHit& b) {
  return SameBits(a.t, b.t) && SameBits(a.point, b.point) && SameBits(a.normal, b.normal) && a.triangle == b.triangle;
}
bool SameHit(const RayHit& a, const RayHit& b) {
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
