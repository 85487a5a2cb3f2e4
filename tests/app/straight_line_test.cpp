// Each of the game's trucks, as the driving scene spawns it (its template with its model, wheels
// and scripts), driven at full throttle with the wheel straight on level ground, keeps its line:
// nothing in a model, its settings or the drivetrain pulls it to one side.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/game.h"
#include "support/test_world.h"
#include "vehicle/kendaraan.h"
#include "vehicle/vehicle_world.h"

namespace muatan {
namespace {

// The game's assets with one scene more: an empty one to lay a level ground in.
struct LevelGroundAssets : testing::TestAssets {
  LevelGroundAssets() {
    for (const auto& entry : std::filesystem::directory_iterator(MUATAN_ASSET_DIR))
      if (entry.path().filename() != "scenes" && entry.path().filename() != "prefabs")
        std::filesystem::create_directory_symlink(entry.path(), Root() / entry.path().filename());
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(MUATAN_ASSET_DIR) / "prefabs"))
      std::filesystem::create_symlink(entry.path(), Root() / "prefabs" / entry.path().filename());
    Scene("Datar", R"({"nodes": []})");
  }
};

TEST(StraightLine, EveryTruckDrivenStraightOnLevelGroundKeepsItsLineAndHeading) {
  for (const char* model : {"APF", "Graga", "NewMax", "T300", "Y120"}) {
    SCOPED_TRACE(model);
    LevelGroundAssets assets;
    GameOptions options;
    options.assetDir = assets.Root();
    options.echoLog = false;
    Game game(options);
    Engine& e = game.GetEngine();
    ASSERT_TRUE(e.LoadSceneNow("Datar"));
    testing::AddGround(e);
    const std::string name = std::string("Truk") + model;
    SceneNode* truck = e.Instantiate(PrefabRef{name, e.GetAssets().Prefab(name)}, {0, 0.05f, 0}, {}).Get();
    ASSERT_NE(truck, nullptr);
    const Kendaraan* k = truck->GetScript<Kendaraan>();
    ASSERT_TRUE(k && k->Vehicle());
    EXPECT_EQ(k->Vehicle()->Settings().wheels.size(), 4u) << "the model's own settings, not the built-in ones";
    e.RunFrames(60);  // settles on its springs

    const Vec3 start = truck->Position();
    e.GetInput().SetAxis("Vertical", 1);
    e.RunFrames(14 * 60);
    const Vec3 moved = truck->Position() - start;
    const Vec3 forward = truck->Forward();
    EXPECT_GT(moved.z, 120) << "it drove";
    EXPECT_LT(std::fabs(moved.x), 0.05f) << "metres off its line";
    EXPECT_LT(std::fabs(std::atan2(forward.x, forward.z) * kRadToDeg), 0.1f) << "degrees off its heading";
    EXPECT_EQ(k->Vehicle()->Readout().wheelsOnGround, 4);
  }
}

}  // namespace
}  // namespace muatan
