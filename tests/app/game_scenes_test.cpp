// The game's own scenes and prefabs with every script class: the main menu's kept ad manager,
// the chase camera behind the truck spawned in the timber map, and the ground and forests of
// the maps.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/game_world.h"
#include "menus/ad_manager.h"
#include "platform/platform_services.h"
#include "vehicle/kamera_ikut.h"
#include "world/forest_scatter.h"

namespace muatan {
namespace {

constexpr const char* kRequesting = "Requesting Interstitial ad.";

// The real main menu carries the manager on a kept node.
TEST(AdManagerInMenu, MenuAwalCarriesOneKeptManager) {
  testing::GameWorld w;
  Engine& engine = w.Start();
  InstallLocalPlatformServices(engine);
  ASSERT_TRUE(engine.LoadSceneNow("MenuAwal"));
  ASSERT_NE(AdManager::instance(engine).Get(), nullptr);
  EXPECT_EQ(AdManager::instance(engine)->Node().GetScene(), &engine.KeptScene());
  engine.RunFrame();
  EXPECT_EQ(w.log.CountContaining(kRequesting), 1u);
  ASSERT_TRUE(engine.LoadSceneNow("MenuAwal"));
  engine.RunFrames(2);
  EXPECT_EQ(engine.ScriptsOf(*w.registry.Find("AdManager")).size(), 1u);
  EXPECT_EQ(w.log.CountContaining(kRequesting), 1u);
}

TEST(ChaseCamera, ThePrefabFollowsTheSpawnedTruckInTheTimberMap) {
  testing::GameWorld w;
  w.prefs.SetString("PilihMisi", "kayu");
  Engine& engine = w.Start();
  ASSERT_TRUE(engine.LoadSceneNow("MainScene"));
  ASSERT_TRUE(engine.LoadSceneNow("Map1", LoadMode::Additive));
  engine.RunFrames(2);
  SceneNode* camera = engine.Instantiate(PrefabRef{"KameraIkut", engine.GetAssets().Prefab("KameraIkut")}, {}, {}).Get();
  ASSERT_NE(camera, nullptr);
  engine.GetInput().SetAxis("Vertical", 1);
  engine.RunFrames(5 * 60);
  const auto* k = camera->GetScript<KameraIkut>();
  ASSERT_TRUE(k->target);
  EXPECT_TRUE(k->target->CompareTag("Player"));
  const Vec3 d = k->target->Position() - camera->Position();
  EXPECT_GT(Dot(d, k->target->Forward()), 5) << "behind the truck";
  EXPECT_GT(camera->Position().y, k->target->Position().y);
  EXPECT_NE(camera->Get<Camera>(), nullptr);
}

struct MapCase {
  const char* prefab;
};

class GameForests : public ::testing::TestWithParam<MapCase> {};

// The drivable square is flat at 0, hills rise beyond it, every forest area lies on the ground,
// is no deeper than wide (so the sampling square covers all of it) and grows all its trees.
TEST_P(GameForests, GroundAndForestsOfAMap) {
  testing::GameWorld w;
  Engine& engine = w.Start();
  ASSERT_TRUE(engine.LoadSceneNow("Map3"));  // a map with no terrain of its own
  NodeRef root = engine.Instantiate({GetParam().prefab, engine.GetAssets().Prefab(GetParam().prefab)}, {}, {});
  ASSERT_TRUE(root);
  SceneNode* groundNode = root->Find("Ground");
  ASSERT_NE(groundNode, nullptr);
  const MeshCollider& ground = *groundNode->Get<MeshCollider>();
  ASSERT_NE(groundNode->Get<MeshRenderer>(), nullptr);
  Physics& physics = engine.GetPhysics();

  auto heightAt = [&](float x, float z) {
    RayHit hit;
    EXPECT_TRUE(physics.RayCast(ground, {x, 10000, z}, {0, -1, 0}, 20000, hit)) << x << "," << z;
    return hit.point.y;
  };
  RandomSource random(7);
  for (int i = 0; i < 2000; ++i) {
    const float x = random.Range(-650.0f, 650.0f), z = random.Range(-650.0f, 650.0f);
    ASSERT_EQ(heightAt(x, z), 0) << x << "," << z;
  }
  float highest = 0;
  for (int i = 0; i < 2000; ++i) {
    const float x = random.Range(-1000.0f, 1000.0f), z = random.Range(-1000.0f, 1000.0f);
    const float h = heightAt(x, z);
    EXPECT_GE(h, 0);
    highest = std::max(highest, h);
  }
  EXPECT_GT(highest, 40) << "hills rise beyond the drivable square";

  std::vector<ForestScatter*> areas;
  for (SceneScript* s : engine.ScriptsOf(*w.registry.Find("ForestScatter")))
    areas.push_back(static_cast<ForestScatter*>(s));
  ASSERT_GE(areas.size(), 4u);
  for (ForestScatter* area : areas) {
    SCOPED_TRACE(area->Node().Name());
    Bounds box;
    ASSERT_TRUE(physics.WorldBounds(*area->Node().Get<MeshCollider>(), box));
    EXPECT_LE(box.extents.z, box.extents.x + 1e-3f);
    EXPECT_GE(box.Min().x, -1000);
    EXPECT_LE(box.Max().x, 1000);
    EXPECT_GE(box.Min().z, -1000);
    EXPECT_LE(box.Max().z, 1000);
    EXPECT_GT(area->treesCount, 0);
    EXPECT_TRUE(area->treeMaterial && area->treeMaterial->shader == "Custom/ForestScatter");
  }
  engine.RunFrames(60);
  EXPECT_FALSE(w.log.Contains("ForestScatter")) << "no area gave up";
  size_t chunkTrees = 0, checked = 0;
  for (const auto& node : engine.FindScene("Map3")->Roots()) {
    if (node->Name() != "GenerateTrees") continue;
    const Mesh& m = *node->Get<MeshRenderer>()->mesh;
    chunkTrees += m.positions.size() / 4;
    for (size_t i = 0; i < m.positions.size(); i += 4 * 97, ++checked) {
      // A tree's lower edge rests on the ground: its centre minus the bottom corner's offset.
      const Vec3 centre = m.positions[i];
      EXPECT_NEAR(centre.y + m.normals[i].y, heightAt(centre.x, centre.z), 2e-3f);
    }
  }
  size_t wanted = 0;
  for (ForestScatter* area : areas) {
    EXPECT_EQ(area->treesPlaced, area->treesCount);
    wanted += static_cast<size_t>(area->treesCount);
  }
  EXPECT_EQ(chunkTrees, wanted);
  EXPECT_GT(checked, 100u);
}

INSTANTIATE_TEST_SUITE_P(Maps, GameForests, ::testing::Values(MapCase{"TerrainMap1"}, MapCase{"TerrainMap2"}),
                         [](const auto& param) { return std::string(param.param.prefab); });

}  // namespace
}  // namespace muatan
