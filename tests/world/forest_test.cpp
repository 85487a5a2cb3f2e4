// Forest areas: when they grow, how the trees are gathered into chunk meshes, the tree mesh
// layout the shader reads, the areas that grow nothing and the bound on missed rays (the game's
// own ground and forest prefabs are checked with the whole game, in tests/app).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "console/console.h"
#include "world/forest_scatter.h"
#include "world/register.h"
#include "support/test_world.h"

namespace muatan {
namespace {

using nlohmann::json;

// An engine on a temp asset folder whose scenes the tests write. The default area is the quad
// [-50, 50] x [-50, 50] at height `height`, which every ray that falls inside it hits.
class ForestWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    assets_.Write("materials.json", R"({"materials": [{"name": "Trees", "shader": "Custom/ForestScatter"},
                                                      {"name": "Floor"}]})");
    RegisterWorldScripts(registry_);
    world_.Start();
  }

  // Builds the JSON of one area node. `fields` is taken by value because the tree material is
  // added to it, so a caller passes only what its case changes. Switching `collider` or `renderer`
  // off leaves that component out altogether.
  static json AreaNode(const std::string& path, json fields, float height = 0, std::string mesh = "Quad",
                       bool collider = true, bool renderer = true) {
    json node{{"path", path}, {"position", {0, height, 0}}, {"components", json::object()}};
    // Only the quad is scaled up. The wall meshes below carry full-size coordinates in their
    // vertices, and the same scale would stretch a wall from 50 to 5000.
    if (mesh == "Quad") node["scale"] = {100, 1, 100};
    if (renderer) node["components"]["MeshRenderer"] = {{"mesh", mesh}, {"material", "Floor"}};
    if (collider) node["components"]["MeshCollider"] = {{"mesh", mesh}};
    fields["treeMaterial"] = "Trees";
    // The outermost braces make an array holding one script object. With one pair fewer, the JSON
    // library would read the two pairs as a single object.
    node["scripts"] = {{{"class", "ForestScatter"}, {"fields", fields}}};
    return node;
  }
  void WriteScene(const std::string& name, const std::vector<json>& nodes) {
    assets_.Scene(name, json{{"nodes", nodes}}.dump());
  }
  // Loads a scene of one area and lets a second of game time pass, so it has grown.
  ForestScatter& Grown(json area, int frames = 60) {
    // The scene name is reused, so a test that loops over cases overwrites the previous scene file
    // and loads the new one in its place.
    WriteScene("Forest", {std::move(area)});
    // EXPECT rather than ASSERT, because ASSERT returns without a value and works only in void
    // functions.
    EXPECT_TRUE(engine_->LoadSceneNow("Forest"));
    engine_->RunFrames(frames);
    return Area("Forest", "/Hutan");
  }
  // The scene must be loaded and the node must carry the script, since neither pointer is checked.
  // The reference belongs to that scene, so fetch it again after another load.
  ForestScatter& Area(const std::string& scene, const std::string& path) {
    SceneNode* node = engine_->FindScene(scene)->Find(path);
    return *node->GetScript<ForestScatter>();
  }
  // Finds the chunks by name among the scene's root nodes, in root order. The pointers are
  // borrowed from the renderers and must not be kept past an unload.
  std::vector<const Mesh*> Chunks(const std::string& scene) {
    std::vector<const Mesh*> out;
    for (const auto& root : engine_->FindScene(scene)->Roots())
      if (root->Name() == "GenerateTrees") out.push_back(root->Get<MeshRenderer>()->mesh.get());
    return out;
  }
  // Each tree has four vertices, so a chunk with 48 positions counts as 12 trees.
  size_t TreesIn(const std::string& scene) {
    size_t n = 0;
    for (const Mesh* m : Chunks(scene)) n += m->positions.size() / 4;
    return n;
  }

  testing::TestWorld world_;
  // The world's parts under the names these tests use.
  testing::TestAssets& assets_ = world_.assets;
  Log& log_ = world_.log;
  PrefStore& prefs_ = world_.prefs;
  ClassRegistry& registry_ = world_.registry;
  std::unique_ptr<Engine>& engine_ = world_.engine;
};

struct ChunkCase {
  // `why` is the trace label, `trees` the count asked for, and `chunks` the trees expected in each
  // chunk, in root order.
  const char* why;
  int trees;
  std::vector<size_t> chunks;
};

TEST_F(ForestWorld, TreesAreGatheredIntoChunksOfAtMost10666) {
  const ChunkCase cases[] = {
      {"a single tree", 1, {1}},
      {"a full chunk, built inside the loop, and nothing after it", 10666, {10666}},
      {"one tree more starts a second chunk", 10667, {10666, 1}},
  };
  for (const ChunkCase& cc : cases) {
    SCOPED_TRACE(cc.why);
    ForestScatter& area = Grown(AreaNode("/Hutan", {{"treesCount", cc.trees}}));
    EXPECT_EQ(area.treesPlaced, cc.trees);
    std::vector<const Mesh*> chunks = Chunks("Forest");
    // The loop below indexes both lists with the same k, so a differing size has to stop the test
    // here.
    ASSERT_EQ(chunks.size(), cc.chunks.size());
    for (size_t k = 0; k < chunks.size(); ++k) {
      const Mesh& m = *chunks[k];
      const size_t n = cc.chunks[k];
      EXPECT_EQ(m.positions.size(), 4 * n);
      EXPECT_EQ(m.normals.size(), 4 * n);
      EXPECT_EQ(m.uv0.size(), 4 * n);
      EXPECT_EQ(m.uv1.size(), 4 * n);
      // Reading the last six indices needs at least six of them, hence ASSERT.
      ASSERT_EQ(m.indices.size(), 6 * n);
      // Indices count from the start of their own chunk. In a full chunk the last tree begins at
      // vertex 4 * 10665 = 42660, while the lone tree of a second chunk begins at 0 again, not at
      // 42664.
      const uint32_t last = static_cast<uint32_t>(4 * (n - 1));
      const std::vector<uint32_t> lastTree(m.indices.end() - 6, m.indices.end());
      EXPECT_EQ(lastTree, (std::vector<uint32_t>{last, last + 1, last + 2, last + 2, last + 3, last}));
    }
    EXPECT_TRUE(area.quads.empty());
    // Capacity is checked as well as size, because clearing a vector empties it but keeps its
    // memory.
    EXPECT_EQ(area.quads.capacity(), 0u) << "the working list is released";
  }
}

// The chunk node and its renderer, and the area's own renderer once a chunk exists.
TEST_F(ForestWorld, AChunkIsARootNodeDrawnWithTheTreeMaterial) {
  ForestScatter& area = Grown(AreaNode("/Hutan", {{"treesCount", 3}}));
  SceneNode* chunk = engine_->FindScene("Forest")->Find("/GenerateTrees");
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(chunk->Parent(), nullptr);
  // With no offset and a scale of one, the mesh positions are world positions, which the layout
  // tests below rely on.
  EXPECT_EQ(chunk->Position(), (Vec3{0, 0, 0}));
  EXPECT_EQ(chunk->LocalScale(), (Vec3{1, 1, 1}));
  const MeshRenderer& r = *chunk->Get<MeshRenderer>();
  EXPECT_TRUE(r.enabled);
  EXPECT_EQ(r.Material(), engine_->GetAssets().Material("Trees"));
  EXPECT_TRUE(r.castShadows);
  EXPECT_FALSE(r.receiveShadows);
  EXPECT_FALSE(r.useLightProbes);
  EXPECT_FALSE(r.useReflectionProbes);
  EXPECT_FALSE(area.Node().Get<MeshRenderer>()->enabled);
}

// One ground height and tree size. The offset is worked out by hand: 1.5 gives 2.25 / 2 = 1.125,
// and 3 gives 9 / 2 = 4.5.
struct LayoutCase {
  const char* why;
  float height, baseSize;
  float offset;  // corner offset from the centre: baseSize^2 / 2
};

// All four vertices of a tree sit at its centre, and the way to each corner is stored in x and y
// of the normal. The centre is lifted by the offset so that the lower edge meets the ground: a hit
// at 12.5 with size 1.5 puts the centre at 13.625, and a hit at -3 puts it at -1.875.
TEST_F(ForestWorld, TheVerticesOfATreeHitAtHeightH) {
  const LayoutCase cases[] = {
      {"ground at 0, initial size", 0, 1.5f, 1.125f},
      {"raised ground", 12.5f, 1.5f, 1.125f},
      {"ground below 0", -3, 1.5f, 1.125f},
      {"larger trees", 7, 3, 4.5f},
  };
  // Both tables run in vertex order: lower left, lower right, upper right, upper left. The texture
  // corners span a quarter of the atlas each way, which is one cell; uv1 holds the offset of the
  // cell.
  const Vec2 cornerUv[4] = {{0, 0}, {0.25f, 0}, {0.25f, 0.25f}, {0, 0.25f}};
  const float sign[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const LayoutCase& lc : cases) {
    SCOPED_TRACE(lc.why);
    Grown(AreaNode("/Hutan", {{"treesCount", 50}, {"eachTreeBaseSize", lc.baseSize}}, lc.height));
    // The next line takes the first chunk, so there must be one. Fifty trees fit in a single
    // chunk.
    ASSERT_EQ(Chunks("Forest").size(), 1u);
    const Mesh& m = *Chunks("Forest").front();
    for (size_t i = 0; i < 50; ++i) {
      const Vec3 centre = m.positions[4 * i];
      EXPECT_NEAR(centre.y, lc.height + lc.offset, 1e-4f);
      EXPECT_GE(centre.x, -50);
      EXPECT_LE(centre.x, 50);
      EXPECT_GE(centre.z, -50);
      EXPECT_LE(centre.z, 50);
      for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(m.positions[4 * i + c], centre);
        EXPECT_NEAR(m.normals[4 * i + c].x, sign[c][0] * lc.offset, 1e-5f);
        EXPECT_NEAR(m.normals[4 * i + c].y, sign[c][1] * lc.offset, 1e-5f);
        EXPECT_EQ(m.uv0[4 * i + c], cornerUv[c]);
      }
      // Spot checks of the first and fifth of the six indices. For tree 2, indices[12] is 8 and
      // indices[16] is 11.
      EXPECT_EQ(m.indices[6 * i], 4 * i);
      EXPECT_EQ(m.indices[6 * i + 4], 4 * i + 3);
    }
    // The bounds span the base points, before the lift.
    EXPECT_NEAR(m.bounds.centre.y, lc.height, 1e-4f);
    EXPECT_NEAR(m.bounds.extents.y, 0, 1e-4f);
    EXPECT_LE(m.bounds.Max().x, 50);
    EXPECT_GE(m.bounds.Min().z, -50);
  }
}

struct ShadeCase {
  const char* why;
  // The factor may lie from 1 - spread to 1 + spread.
  float spread;
};

// The brightness factor travels in z of the normal, beside the corner offset, and must be equal on
// all four vertices of a tree.
TEST_F(ForestWorld, TheBrightnessFactorSpreadsAroundOne) {
  const ShadeCase cases[] = {{"the initial spread", 0.5f}, {"a narrow spread", 0.2f}, {"no spread", 0}};
  for (const ShadeCase& sc : cases) {
    SCOPED_TRACE(sc.why);
    Grown(AreaNode("/Hutan", {{"treesCount", 2000}, {"eachTreeShadingRandomize", sc.spread}}));
    const Mesh& m = *Chunks("Forest").front();
    // Both start outside any expected factor, on the wrong side, so the first tree replaces them.
    float lo = 10, hi = -10;
    for (size_t i = 0; i < m.normals.size(); i += 4) {
      const float b = m.normals[i].z;
      for (int c = 1; c < 4; ++c) EXPECT_EQ(m.normals[i + c].z, b);
      lo = std::min(lo, b);
      hi = std::max(hi, b);
    }
    EXPECT_GE(lo, 1 - sc.spread - 1e-6f);
    EXPECT_LE(hi, 1 + sc.spread + 1e-6f);
    // Two thousand draws come near both ends.
    EXPECT_LE(lo, 1 - sc.spread * 0.95f + 1e-6f);
    // At spread 0.5 the lowest factor must be at most 0.525 and the highest at least 1.475. Each
    // of these end strips is 2.5 percent of the range, so 2000 even draws put about 50 trees in
    // it. At spread 0 both limits close in on 1.
    EXPECT_GE(hi, 1 + sc.spread * 0.95f - 1e-6f);
  }
}

TEST_F(ForestWorld, EveryTreeTakesOneOfTheSixteenAtlasCells) {
  Grown(AreaNode("/Hutan", {{"treesCount", 1000}}));
  const Mesh& m = *Chunks("Forest").front();
  // Quarters are exact in binary floating point, so looking them up in a set by exact value works.
  const std::set<float> offsets{0, 0.25f, 0.5f, 0.75f};
  std::set<std::pair<float, float>> seen;
  for (size_t i = 0; i < m.uv1.size(); i += 4) {
    const Vec2 cell = m.uv1[i];
    EXPECT_TRUE(offsets.contains(cell.x) && offsets.contains(cell.y)) << cell.x << "," << cell.y;
    for (int c = 1; c < 4; ++c) EXPECT_EQ(m.uv1[i + c], cell);
    seen.insert({cell.x, cell.y});
  }
  // A thousand trees over sixteen cells is about 62 for each, so an even draw practically never
  // leaves a cell out.
  EXPECT_EQ(seen.size(), 16u);
}

// Runs twice the growing time, so that an empty scene means the area refused to grow and not that
// it was still waiting.
TEST_F(ForestWorld, AnAreaWithoutAColliderGrowsNothingAndStaysVisible) {
  ForestScatter& area = Grown(AreaNode("/Hutan", {{"treesCount", 10}}, 0, "Quad", false), 120);
  EXPECT_TRUE(log_.Contains("ERR! object: Hutan require collider to generate ForestScatter"));
  EXPECT_TRUE(Chunks("Forest").empty());
  EXPECT_TRUE(area.Node().Get<MeshRenderer>()->enabled);
  EXPECT_FALSE(area.meshCollider);
  EXPECT_EQ(area.qv0, (Vec3{-1, -1, 0})) << "stops before the corners are scaled";
}

// Placement needs only the collider. Switching off the area's own mesh after a chunk build has to
// cope with there being no renderer.
TEST_F(ForestWorld, AnAreaWithoutARendererStillGrows) {
  ForestScatter& area = Grown(AreaNode("/Hutan", {{"treesCount", 10}}, 0, "Quad", true, false));
  EXPECT_EQ(area.treesPlaced, 10);
  EXPECT_EQ(TreesIn("Forest"), 10u);
}

// `fields` goes into the scene, `storedTree` into the settings, and `trees` is the count that must
// come out, 0 for a negative request.
struct CountCase {
  const char* why;
  json fields;
  int storedTree;  // the "tree" setting, or -1 for none
  int trees;
};

// The setting replaces the scene's count instead of falling back to it: with cansetting on and
// nothing stored, the area grows 0 trees, not 40.
TEST_F(ForestWorld, TheTreeCountFromTheSceneOrTheSetting) {
  const CountCase cases[] = {
      {"cansetting on a store without \"tree\"", {{"cansetting", true}, {"treesCount", 40}}, -1, 0},
      {"cansetting takes \"tree\"", {{"cansetting", true}, {"treesCount", 40}}, 7, 7},
      {"without cansetting \"tree\" is ignored", {{"treesCount", 40}}, 7, 40},
      {"a count of 0", {{"treesCount", 0}}, -1, 0},
      {"a negative count", {{"treesCount", -5}}, -1, 0},
  };
  for (const CountCase& cc : cases) {
    SCOPED_TRACE(cc.why);
    // The settings and the log outlive a scene load, so both are emptied or one case would leak
    // into the next.
    prefs_.DeleteAll();
    if (cc.storedTree >= 0) prefs_.SetInt("tree", cc.storedTree);
    log_.Clear();
    ForestScatter& area = Grown(AreaNode("/Hutan", cc.fields));
    EXPECT_EQ(area.treesPlaced, cc.trees);
    EXPECT_EQ(TreesIn("Forest"), static_cast<size_t>(cc.trees));
    // Only a chunk build switches the area's own mesh off.
    EXPECT_EQ(area.Node().Get<MeshRenderer>()->enabled, cc.trees == 0);
    if (cc.trees == 0) {
      // A count of zero or less ends before the first ray, so it cannot run into the miss bound.
      EXPECT_EQ(area.raysCast, 0);
    }
    // The give-up warning starts with these words. Asking for no trees is not a failure and must
    // not log it.
    EXPECT_FALSE(log_.Contains("ForestScatter Hutan"));
  }
}

TEST_F(ForestWorld, TreesGrowOneSecondOfGameTimeAfterCreation) {
  WriteScene("Forest", {AreaNode("/Hutan", {{"treesCount", 5}})});
  ASSERT_TRUE(engine_->LoadSceneNow("Forest"));
  // The wait follows scaled time. A frame is a sixtieth of a second, so 119 frames at half speed
  // make about 0.992 seconds and the 120th completes the second.
  engine_->Time().timeScale = 0.5f;
  engine_->RunFrames(119);
  EXPECT_TRUE(Chunks("Forest").empty()) << "at half speed, two seconds of frames make one second";
  engine_->RunFrames(1);
  EXPECT_EQ(TreesIn("Forest"), 5u);
  engine_->RunFrames(300);
  EXPECT_EQ(Chunks("Forest").size(), 1u) << "it grows once";
}

// A wall seen edge-on from above, as wide as the default area.
MeshRef Wall() {
  // An upright triangle in the plane z = 0. Its bounds are 100 wide but have no depth, and a ray
  // straight down runs parallel to its face.
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Wall";
  mesh->positions = {{-50, 0, 0}, {50, 0, 0}, {0, 30, 0}};
  mesh->indices = {0, 1, 2};
  return mesh;
}

// `mesh` is the collider to sample and `stepInc` the script field that moves or shrinks the
// sampling square.
struct MissCase {
  const char* why;
  std::string mesh;
  float stepInc;
};

// No sample ray can hit: placement ends after the bound, with a warning and no chunk.
TEST_F(ForestWorld, AnAreaNoRayCanHitFinishes) {
  // The mesh has to be known to the assets before a scene that refers to it by name is loaded.
  engine_->GetAssets().AddMesh(Wall());
  const MissCase cases[] = {
      {"a collider with nothing facing up", "Wall", 2},
      {"stepInc 1: the square only touches the collider's edge", "Quad", 1},
      {"stepInc below 1: the square lies before the collider", "Quad", 0.5f},
      {"stepInc 0: every ray at one point before the collider", "Quad", 0},
      {"a negative stepInc", "Quad", -2},
  };
  for (const MissCase& mc : cases) {
    SCOPED_TRACE(mc.why);
    // Every case expects the same warning, so one left over from the previous case would hide a
    // missing one.
    log_.Clear();
    ForestScatter& area = Grown(AreaNode("/Hutan", {{"treesCount", 20}, {"stepInc", mc.stepInc}}, 0, mc.mesh));
    // Without a single hit the miss streak is never reset, so the rays cast equal the bound
    // exactly.
    EXPECT_EQ(area.raysCast, ForestScatter::kMaxMissesInARow);
    EXPECT_EQ(area.treesPlaced, 0);
    EXPECT_TRUE(Chunks("Forest").empty());
    EXPECT_TRUE(area.Node().Get<MeshRenderer>()->enabled);
    // The number in the text is the bound written out, so a change of kMaxMissesInARow has to be
    // made here too.
    EXPECT_TRUE(log_.Contains("ForestScatter Hutan: no ray hit the collider 1000000 times in a row; keeping the 0 trees placed"));
  }
}

// A wall that widens the sampling square around a small patch of ground: hits are rare enough
// that some draws end in a long miss streak after a tree or two.
MeshRef WallWithASmallGround() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "WallWithASmallGround";
  // The first three points are the upright wall, 1000 wide, which only stretches the bounds. The
  // last three are the flat ground, a right triangle with sides 3 and 4 and so an area of 6.
  mesh->positions = {{0, 0, 0}, {1000, 0, 0}, {500, 40, 0}, {10, 0, 1}, {13, 0, 1}, {10, 0, 5}};
  mesh->indices = {0, 1, 2, 3, 4, 5};
  return mesh;
}

// After the bound, the trees found so far are built.
TEST_F(ForestWorld, PlacementGivingUpKeepsTheTreesFound) {
  // Whether a run gives up partway depends on the draws, so seeds are tried until one places one
  // or two of the three trees and then stops. The checks inside the loop hold for every seed,
  // whatever its outcome.
  engine_->GetAssets().AddMesh(WallWithASmallGround());
  WriteScene("Forest", {AreaNode("/Hutan", {{"treesCount", 3}}, 0, "WallWithASmallGround")});
  bool sawSome = false;
  for (uint32_t seed = 1; seed <= 30 && !sawSome; ++seed) {
    SCOPED_TRACE(seed);
    log_.Clear();
    ASSERT_TRUE(engine_->LoadSceneNow("Forest"));
    // Seeded after the load and before the frames, since the trees are drawn only once the second
    // has passed.
    engine_->Random().Seed(seed);
    engine_->RunFrames(60);
    ForestScatter& area = Area("Forest", "/Hutan");
    const bool gaveUp = area.treesPlaced < 3;
    EXPECT_EQ(TreesIn("Forest"), static_cast<size_t>(area.treesPlaced));
    // Compares two truths: the warning, with the right tree count, must appear when the area gave
    // up and be absent when all three trees were placed.
    EXPECT_EQ(log_.Contains("ForestScatter Hutan: no ray hit the collider 1000000 times in a row; keeping the " +
                            std::to_string(area.treesPlaced) + " trees placed"),
              gaveUp);
    EXPECT_EQ(Chunks("Forest").size(), area.treesPlaced > 0 ? 1u : 0u);
    // Giving up with no tree at all does not count, as that shows nothing about keeping trees.
    sawSome = gaveUp && area.treesPlaced > 0;
  }
  EXPECT_TRUE(sawSome) << "no seed gave up after placing a tree";
}

// The trees go into the area's own scene, so they leave with their map.
TEST_F(ForestWorld, TreesLeaveWithTheirMap) {
  // Main is loaded first and stays, so trees put into the wrong scene would turn up there.
  WriteScene("Main", {json{{"path", "/Camera"}}});
  WriteScene("Map", {AreaNode("/Hutan", {{"treesCount", 5}})});
  ASSERT_TRUE(engine_->LoadSceneNow("Main"));
  ASSERT_TRUE(engine_->LoadSceneNow("Map", LoadMode::Additive));
  engine_->RunFrames(60);
  EXPECT_TRUE(Chunks("Main").empty());
  EXPECT_EQ(TreesIn("Map"), 5u);
  engine_->Scenes().UnloadSceneAsync("Map");
  // The unload is asynchronous and is given two frames to finish.
  engine_->RunFrames(2);
  EXPECT_EQ(engine_->FindScene("Map"), nullptr);
  EXPECT_TRUE(Chunks("Main").empty());
}

TEST_F(ForestWorld, TheSameSeedGrowsTheSameForest) {
  std::vector<Vec3> first;
  for (int run = 0; run < 2; ++run) {
    WriteScene("Forest", {AreaNode("/Hutan", {{"treesCount", 200}})});
    ASSERT_TRUE(engine_->LoadSceneNow("Forest"));
    // Each run loads first and seeds afterwards, so draws made while loading cannot shift the
    // sequence. The positions are then compared exactly, without a tolerance.
    engine_->Random().Seed(42);
    engine_->RunFrames(60);
    const Mesh& m = *Chunks("Forest").front();
    if (run == 0) {
      first = m.positions;
    } else {
      EXPECT_EQ(m.positions, first);
    }
  }
}

// The trees a seed grows, held to those the game grew before placement left the frame: two areas
// (the second draws where the first stopped), a chunk boundary, misses, and the draws after them.
uint64_t HashFloats(uint64_t h, const float* f, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &f[i], sizeof bits);
    h = (h ^ bits) * 1099511628211ull;
  }
  return h;
}

TEST_F(ForestWorld, ASeedGrowsTheTreesItAlwaysGrew) {
  json second = AreaNode("/Hutan2", {{"treesCount", 300}, {"eachTreeBaseSize", 2}}, 4);
  second["position"] = {30, 4, -20};
  WriteScene("Forest", {AreaNode("/Hutan", {{"treesCount", 10700}}), second});
  for (bool displayed : {false, true}) {
    SCOPED_TRACE(displayed ? "displayed frames: the trees are worked out on another thread" : "headless frames");
    ASSERT_TRUE(engine_->LoadSceneNow("Forest"));
    engine_->Random().Seed(42);
    ForestScatter& first = Area("Forest", "/Hutan");
    ForestScatter& other = Area("Forest", "/Hutan2");
    if (displayed) {
      bool started = false;
      for (int frame = 0; frame < 1000000 && (!started || first.Growing() || other.Growing()); ++frame) {
        engine_->RunFrame(1.0f / 60);
        if (!started && first.Growing()) {
          started = true;
          EXPECT_TRUE(Chunks("Forest").empty()) << "the frame that starts the growth does not wait for it";
          EXPECT_FALSE(other.Growing()) << "one area at a time";
        }
        if (started) std::this_thread::yield();
      }
      EXPECT_TRUE(started);
    } else {
      engine_->RunFrames(60);
    }
    std::vector<const Mesh*> chunks = Chunks("Forest");
    ASSERT_EQ(chunks.size(), 3u);
    uint64_t h = 14695981039346656037ull;
    for (const Mesh* m : chunks) {
      h = HashFloats(h, &m->positions[0].x, 3 * m->positions.size());
      h = HashFloats(h, &m->normals[0].x, 3 * m->normals.size());
      h = HashFloats(h, &m->uv1[0].x, 2 * m->uv1.size());
    }
    EXPECT_EQ(h, 5161395261773174949ull);
    EXPECT_EQ(first.raysCast + other.raysCast, 44265);
    EXPECT_EQ(first.treesPlaced + other.treesPlaced, 11000);
    EXPECT_EQ(engine_->Random().Range(0, 1000000), 6578) << "the draws after the forests";
  }
}

struct ConsoleCase {
  const char* line;
  ConsoleResult::Kind result;
};

// Failed means the command was understood but the expectation does not hold, which includes a path
// with no node. Error means it cannot be judged: a node without the forest script, a missing
// count, or a count that is not a number.
TEST_F(ForestWorld, ConsoleExpectTrees) {
  Grown(AreaNode("/Hutan", {{"treesCount", 12}}));
  std::ostringstream out;
  ConsoleFamilies families;
  // The command families are filled before the console is constructed with them.
  RegisterWorldConsole(families);
  Console console(*engine_, out, families);
  const ConsoleCase cases[] = {
      {"expect trees /Hutan 12", ConsoleResult::Kind::Ok},
      {"expect trees Forest:/Hutan 12", ConsoleResult::Kind::Ok},
      {"expect trees /Hutan 11", ConsoleResult::Kind::Failed},
      {"expect trees /Nowhere 12", ConsoleResult::Kind::Failed},
      {"expect trees /GenerateTrees 12", ConsoleResult::Kind::Error},
      {"expect trees /Hutan", ConsoleResult::Kind::Error},
      {"expect trees /Hutan many", ConsoleResult::Kind::Error},
  };
  for (const ConsoleCase& cc : cases) EXPECT_EQ(console.Execute(cc.line).kind, cc.result) << cc.line;
}

}  // namespace
}  // namespace muatan
