// The loading screen and the truck spawn, frame by frame, on the game's own scenes.

#include "core/scene_flow.h"

#include <gtest/gtest.h>

#include "app/game_world.h"

namespace muatan {
namespace {

// Watches the loading screen at the end of every frame, as a player would see it.
class LoadingProbe : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "LoadingProbe";
  static void Register(ClassBuilder<LoadingProbe>&) {}
  struct Seen {
    int time;
    float fill;
    bool sekali;
    bool aktifAds;
  };
  std::vector<Seen> seen;
  void OnLateFrame() override {
    if (auto* l = GetEngine().FindScript<LoadingManager>())
      seen.push_back({l->time, l->fillloading->fill, l->sekali, l->AktifAds});
  }
};

class SceneFlowTest : public ::testing::Test, protected testing::GameWorld {
 protected:
  SceneFlowTest() {
    registry.Add<LoadingProbe>();
    Start();
  }
  LoadingProbe& WatchLoadingScreen() {
    NodeRef node = engine->CreateNode("Probe");
    engine->KeepAcrossLoads(*node);
    return static_cast<LoadingProbe&>(*engine->AddScript(*node, *registry.Find("LoadingProbe")));
  }
};

TEST_F(SceneFlowTest, TheBarIsHalfFullInTheAdvertFrameAndFullInTheRequestFrame) {
  ASSERT_TRUE(engine->LoadSceneNow("MenuAwal"));  // brings the ad manager, kept across loads
  prefs.SetString("Loading", "game");
  prefs.SetString("PilihMisi", "kayu");
  engine->Scenes().LoadScene("LoadingScene");
  engine->RunFrame();
  LoadingProbe& probe = WatchLoadingScreen();
  engine->RunFrames(100);

  ASSERT_EQ(probe.seen.size(), 100u);
  const auto& advertFrame = probe.seen[49];
  EXPECT_EQ(advertFrame.time, 50);
  EXPECT_FLOAT_EQ(advertFrame.fill, 0.5f);
  EXPECT_TRUE(probe.seen[48].aktifAds) << "nothing asked before the 50th frame";
  EXPECT_FALSE(advertFrame.aktifAds) << "the advert is asked for in the 50th frame";
  const auto& requestFrame = probe.seen[99];
  EXPECT_FLOAT_EQ(requestFrame.fill, 1.0f);
  EXPECT_FALSE(requestFrame.sekali);
  EXPECT_TRUE(probe.seen[98].sekali);
  EXPECT_EQ(engine->ActiveSceneName(), "MainScene");
  EXPECT_NE(engine->FindScene("Map1"), nullptr);
  EXPECT_EQ(engine->FindScene("LoadingScene"), nullptr);
}

TEST_F(SceneFlowTest, WithoutAnAdManagerTheScreenStillLeads) {
  prefs.SetString("Loading", "menuawal");
  ASSERT_TRUE(engine->LoadSceneNow("LoadingScene"));
  engine->RunFrames(100);
  EXPECT_EQ(engine->ActiveSceneName(), "MenuAwal");
  EXPECT_FALSE(log.Contains("Interstitial"));
}

TEST_F(SceneFlowTest, WhereTheScreenGoes) {
  struct Case {
    const char* loading;
    const char* misi;
    const char* activeScene;
    const char* map;  // nullptr: no map
  } cases[] = {
      {"game", "kayu", "MainScene", "Map1"},
      {"game", "apel", "MainScene", "Map2"},
      {"game", "kota", "MainScene", "Map3"},
      {"game", "kayuBalok", "LoadingScene", nullptr},  // not a word the screen knows
      {"game", "", "LoadingScene", nullptr},
      {"menuawal", "kayu", "MenuAwal", nullptr},
      {"", "kayu", "LoadingScene", nullptr},  // nothing stored: the bar stays full
      {"Game", "kayu", "LoadingScene", nullptr},  // keys and words match exactly
  };
  for (const Case& c : cases) {
    prefs.SetString("Loading", c.loading);
    prefs.SetString("PilihMisi", c.misi);
    ASSERT_TRUE(engine->LoadSceneNow("LoadingScene"));
    engine->RunFrames(150);
    SCOPED_TRACE(std::string(c.loading) + "/" + c.misi);
    EXPECT_EQ(engine->ActiveSceneName(), c.activeScene);
    if (c.map) {
      EXPECT_NE(engine->FindScene(c.map), nullptr);
    }
    if (std::string(c.activeScene) == "LoadingScene") {
      auto* l = engine->FindScript<LoadingManager>();
      ASSERT_NE(l, nullptr);
      EXPECT_FLOAT_EQ(l->fillloading->fill, 1.0f);
      EXPECT_FALSE(l->sekali);
      EXPECT_EQ(engine->LoadedScenes().size(), 1u);
    }
  }
}

TEST_F(SceneFlowTest, EachTruckIndexSpawnsItsTemplateTurnedAQuarterAtTheSpawnPoint) {
  const char* templates[] = {"TrukAPF", "TrukGraga", "TrukNewMax", "TrukT300", "TrukY120"};
  for (int i = -1; i <= 5; ++i) {
    prefs.SetInt("PilihMobil", i);
    ASSERT_TRUE(engine->LoadSceneNow("MainScene"));
    engine->RunFrame();
    const Scene& scene = *engine->FindScene("MainScene");
    SceneNode* spawn = scene.Find("/SpawnPoint");
    ASSERT_NE(spawn, nullptr);
    int trucks = 0;
    for (const auto& root : scene.Roots()) {
      if (!root->CompareTag("Player")) continue;
      ++trucks;
      EXPECT_EQ(root->Name(), std::string(templates[i]) + "(Clone)");
      // The truck's body falls under gravity from the first physics step: it is at the spawn
      // point across the ground, and within a centimetre of its height.
      EXPECT_NEAR(root->Position().x, spawn->Position().x, 1e-4);
      EXPECT_NEAR(root->Position().z, spawn->Position().z, 1e-4);
      EXPECT_NEAR(root->Position().y, spawn->Position().y, 0.01);
      EXPECT_LT(AngleBetween(root->Rotation(), Quat::Euler(0, 90, 0)), 0.01f) << "whatever the spawn point's turn";
    }
    EXPECT_EQ(trucks, i >= 0 && i < 5 ? 1 : 0) << "truck index " << i;
  }
}

TEST_F(SceneFlowTest, TheMenuSwitchesVerticalSyncOff) {
  engine->Display().vSyncCount = 1;
  ASSERT_TRUE(engine->LoadSceneNow("MenuAwal"));
  EXPECT_EQ(engine->Display().vSyncCount, 0);
}

}  // namespace
}  // namespace muatan
