// Getting unstuck: "R" rights a truck where it is when that place is clear, and puts a wedged
// truck (against a post, in a wall) on the nearest clear road facing along it; a truck below the
// world's floor goes back on the road by itself. Each ends upright and drives away.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "base/services.h"
#include "vehicle/truck_recovery.h"
#include "vehicle_world.h"

namespace muatan {
namespace {

using testing::TruckScriptWorld;

// The road runs along x at this z; a post stands between the truck's start and the road, and a
// walled yard (a solid block) off the road to the west.
constexpr float kRoadZ = 30;
constexpr Vec3 kPost{0, 0, 12}, kWall{-40, 0, 0};

struct RecoveryWorld : TruckScriptWorld {
  RecoveryWorld() {
    Engine& e = *w.engine;
    SceneNode& road = *e.CreateNode("Jalan").Get();
    auto* ruas = static_cast<RuasJalan*>(e.AddScript(road, *w.registry.Find(RuasJalan::kClassName)));
    ruas->titik = {{-150, 0, kRoadZ}, {150, 0, kRoadZ}};
    Solid("Tiang", kPost, {0, 3.5f, 0}, {0.4f, 7, 0.4f});
    Solid("Dinding", kWall, {0, 3, 0}, {14, 6, 14});
    e.RunFrame();
  }
  void Solid(const std::string& name, Vec3 at, Vec3 centre, Vec3 size) {
    SceneNode& n = *w.engine->CreateNode(name).Get();
    n.SetPosition(at);
    BoxCollider& box = n.Add<BoxCollider>();
    box.centre = centre;
    box.size = size;
    w.engine->GetPhysics().Attach(box);
  }
  void Hold(float pedal, float seconds) {
    w.engine->GetInput().SetAxis("Vertical", pedal);
    w.engine->RunFrames(static_cast<int>(seconds * 60));
  }
  float Upright() const { return Dot(truck->Rotation() * Vec3{0, 1, 0}, {0, 1, 0}); }
  float Kmh() { return K().kecepatanKmh; }
};

TEST(Recovery, EveryStuckTruckEndsUprightAndDrivesAway) {
  enum class Press { R, Nothing };
  struct Case {
    const char* why;
    std::function<void(RecoveryWorld&)> getStuck;
    Press press;
    bool toRoad;  // or righted where it is
  } cases[] = {
      {"on its roof on the road: righted where it lies",
       [](RecoveryWorld& r) {
         r.truck->SetPosition({60, 3, kRoadZ});
         r.truck->SetEulerAngles({0, 20, 180});
         r.Hold(0, 3);
         ASSERT_LT(r.Upright(), 0);
       },
       Press::R, false},
      {"on its roof in the open: righted where it lies, not carried to the road",
       [](RecoveryWorld& r) {
         r.truck->SetPosition({60, 3, -30});
         r.truck->SetEulerAngles({0, -70, 180});
         r.Hold(0, 3);
         ASSERT_LT(r.Upright(), 0);
       },
       Press::R, false},
      {"driven into a post and held there at full throttle",
       [](RecoveryWorld& r) {
         r.Hold(1, 6);
         ASSERT_LT(std::fabs(r.Kmh()), 1);
         ASSERT_GT(r.truck->Position().z, 5) << "it reached the post";
         ASSERT_GT(r.Upright(), 0.99f) << "upright, but wedged";
       },
       Press::R, true},
      {"in a wall", [](RecoveryWorld& r) { r.truck->SetPosition(kWall + Vec3{1, 0.05f, 0}); }, Press::R, true},
      {"below the world's floor: back on the road without a key",
       [](RecoveryWorld& r) {
         r.truck->SetPosition({20, -40, 0});
         r.w.log.Clear();
       },
       Press::Nothing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecoveryWorld r;
    c.getStuck(r);
    if (::testing::Test::HasFatalFailure()) return;
    const Vec3 stuck = r.truck->Position();
    r.w.engine->GetInput().SetAxis("Vertical", 0);
    if (c.press == Press::R) r.K().Tombol_Balikkan();
    r.w.engine->RunFrames(2);
    EXPECT_EQ(r.w.log.Contains("fell below the world"), c.press == Press::Nothing) << "the fall, and only the fall, is logged";
    r.Hold(0, 2);
    EXPECT_GT(r.Upright(), 0.99f);
    EXPECT_EQ(r.K().Vehicle()->Readout().wheelsOnGround, 4);
    EXPECT_GT(r.truck->Position().y, -0.2f);
    EXPECT_LT(r.truck->Position().y, 0.3f) << "on the ground, not on something";
    const float fromRoad = DistanceToRoadM(*r.w.engine, r.truck->Position()).value_or(1e9f);
    if (c.toRoad) {
      EXPECT_LT(fromRoad, 0.5f);
      EXPECT_LT(std::fabs(r.truck->Forward().z), 0.05f) << "facing along the road";
      EXPECT_LT(std::fabs(r.truck->Position().x - stuck.x), 10) << "the nearest stretch, not anywhere on the road";
    } else {
      EXPECT_LT(std::hypot(r.truck->Position().x - stuck.x, r.truck->Position().z - stuck.z), 1) << "where it was";
    }
    const Vec3 before = r.truck->Position();
    r.Hold(1, 4);
    EXPECT_GT(r.Kmh(), 10) << "free to drive";
    EXPECT_GT((r.truck->Position() - before).Length(), 5);
  }
}

TEST(Recovery, BelowTheFloorWithNoRoadTheTruckIsHeldAtTheFloorAndItIsSaidOnce) {
  TruckScriptWorld t;  // a ground and no road
  t.w.engine->RunFrame();
  t.truck->SetPosition({0, -40, 0});
  t.w.engine->RunFrames(180);
  const float floor = WorldFloorY(*t.w.engine).value_or(0);
  EXPECT_NEAR(floor, -kFloorDepthM, 0.1f) << "under the ground at 0";
  EXPECT_GT(t.truck->Position().y, floor - 1) << "not falling on";
  size_t said = 0;
  for (const auto& line : t.w.log.Lines()) said += line.text.find("no road is clear") != std::string::npos;
  EXPECT_EQ(said, 1u);
}

TEST(Recovery, AClearPlaceIsOneWhereTheBodyMeetsNothingSolidButTheGroundUnderIt) {
  RecoveryWorld r;
  struct Case {
    const char* why;
    TruckPlace place;
    bool clear;
  } cases[] = {
      {"on the road", {{0, 0, kRoadZ}, 90}, true},
      {"a hand's width from the post, alongside it", {{1.65f, 0, kPost.z}, 0}, false},
      {"two metres from the post", {{3.3f, 0, kPost.z}, 0}, true},
      {"overlapping the wall's edge", {{-32, 0, 0}, 0}, false},
      {"turned so its length reaches the wall", {{-29, 0, 0}, 90}, false},
      {"the same place turned along the wall's side", {{-29, 0, 0}, 0}, true},
      {"inside the wall", {kWall, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceIsClear(*r.w.engine, *r.truck, c.place), c.clear) << c.why;
}

}  // namespace
}  // namespace muatan
