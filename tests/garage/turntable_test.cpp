// The showroom turntables on a small stage: where each starts, and where input takes it.

#include <gtest/gtest.h>

#include "garage/modifikasi_manager.h"
#include "platform/on_screen_input.h"
#include "support/test_world.h"

namespace muatan {
namespace {

// Each case gets a world of its own, so a turn from one case cannot carry into the next. Both
// turntables stand in the same scene and see the same axis, which shows that each follows its own
// axis and ignores the other's.
TEST(Turntables, StartAndTurnAsTheirAxesSay) {
  struct Case {
    const char* axis;
    float value;
    int frames;
    float putarYaw;   // PutarMobil: CurrentX 10 in the scene, SensitiX 30, node turned 45
    float rotateYaw;  // RotateTruckManager: node turned 45
    const char* why;
  };
  // The expected yaws count 60 frames to a second. PutarMobil turns against the axis by SensitiX
  // degrees a second: 10 - 30 * 1 * 1 s = -20, and 10 - 30 * -0.5 * 1 s = 25. RotateTruckManager
  // over 120 frames turns 1 * 2 s, so 45 goes to 43.
  const Case cases[] = {
      {"Horizontal", 0, 1, 10, 45, "no input: PutarMobil snaps to its CurrentX, the other keeps the scene's turn"},
      {"Horizontal", 1, 60, 10 - 30, 45, "one second at full deflection"},
      {"Horizontal", -0.5f, 60, 10 + 15, 45, "half the other way"},
      {"hor", 1, 120, 10, 45 - 2, "the drag axis turns a degree a second"},
      {"Vertical", 1, 60, 10, 45, "another axis turns neither"},
  };
  for (const Case& c : cases) {
    testing::TestWorld world;
    world.registry.Add<PutarMobil>();
    world.registry.Add<RotateTruckManager>();
    world.assets.Scene("Stage", R"({"nodes": [
        {"path": "/Putar", "euler": [0, 45, 0], "scripts": [{"class": "PutarMobil", "fields": {"CurrentX": 10, "SensitiX": 30}}]},
        {"path": "/Rotate", "euler": [0, 45, 0], "scripts": [{"class": "RotateTruckManager"}]}]})");
    Engine& engine = world.Start();
    engine.Provide<OnScreenInput>(std::make_shared<LocalOnScreenInput>(engine.GetInput()));
    // The axis is set before the scene loads, so the counted frames all run at the same
    // deflection.
    engine.GetInput().SetAxis(c.axis, c.value);
    ASSERT_TRUE(engine.LoadSceneNow("Stage"));
    engine.RunFrames(c.frames);
    EXPECT_NEAR(engine.FindScript<PutarMobil>()->CurrentX, c.putarYaw, 1e-3) << c.why;
    EXPECT_NEAR(engine.FindScript<RotateTruckManager>()->m_orbitX, c.rotateYaw, 1e-3) << c.why;
    // The field alone could change without the node following, so the node's rotation is compared
    // as well. The angle between rotations is used because yaws such as -20 and 340 are the same
    // turn.
    EXPECT_LT(AngleBetween(world.Node("Stage", "/Putar").Rotation(), Quat::Euler(0, c.putarYaw, 0)), 0.01f) << c.why;
    EXPECT_LT(AngleBetween(world.Node("Stage", "/Rotate").Rotation(), Quat::Euler(0, c.rotateYaw, 0)), 0.01f) << c.why;
  }
}

TEST(OnScreenInput, AxesAreHeldToTheirRange) {
  constexpr float kMaxTurn = OnScreenInput::kMaxStageTurnDegreesPerSecond;
  struct Case {
    const char* axis;
    float fed, read;
  };
  // The two axes have different ranges: Horizontal is a deflection held to -1..1, while hor is a
  // speed that passes 500 unchanged and stops at kMaxTurn either way. NaN reads as 0 on both,
  // since a plain clamp by comparison could let it through.
  const Case cases[] = {{"Horizontal", 0.25f, 0.25f}, {"Horizontal", 3, 1},       {"Horizontal", -7, -1},
                        {"Horizontal", std::nanf(""), 0}, {"hor", 500, 500},        {"hor", -1e9f, -kMaxTurn},
                        {"hor", std::nanf(""), 0}};
  for (const Case& c : cases) {
    Input input;
    input.SetAxis(c.axis, c.fed);
    EXPECT_EQ(LocalOnScreenInput(input).GetAxis(c.axis), c.read) << c.axis << " " << c.fed;
  }
  Input input;
  EXPECT_EQ(LocalOnScreenInput(input).GetAxis("hor"), 0) << "an axis nobody moves";
}

}  // namespace
}  // namespace muatan
