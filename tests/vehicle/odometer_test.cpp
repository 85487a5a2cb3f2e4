// The distance milestones: whole metres driven, forward and backward alike, counted into
// "HadiahJarak2000" and "HadiahJarak4000", each stopping at its target and raising its claim flag
// once.

#include <gtest/gtest.h>

#include "base/services.h"
#include "support/test_world.h"
#include "vehicle/kendaraan.h"
#include "vehicle/pencatat_jarak.h"
#include "vehicle/register.h"
#include "vehicle_world.h"

namespace muatan {
namespace {

// AdvanceMilestone changes the count in place through its first argument and returns whether this
// very call brought it to the target. That return value separates "just arrived" from "was there
// already": 1995 plus 50 stops at 2000 and gives true, while 2000 plus 3 stays at 2000 and gives
// false.
TEST(Odometer, AMilestoneCountsWholeMetresAndStopsAtItsTarget) {
  struct Case {
    const char* why;
    int count;
    long long metres;
    int after;
    bool reached;
  } cases[] = {
      {"counts up", 10, 5, 15, false},
      {"lands on the target", 1995, 5, 2000, true},
      {"stops at the target", 1995, 50, 2000, true},
      {"at the target already", 2000, 3, 2000, false},
      {"past the target (an old save) is left alone", 2500, 3, 2500, false},
      {"nothing driven", 100, 0, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int count = c.count;
    EXPECT_EQ(AdvanceMilestone(count, 2000, c.metres), c.reached);
    EXPECT_EQ(count, c.after);
  }
}

TEST(Odometer, TheCountersReachExactlyTheirTargetsAndRaiseEachFlagOnce) {
  testing::TruckScriptWorld o(1990, 3975);
  o.Drive(7, 1);
  EXPECT_GT(o.K().jarakM, 40) << "the truck drove on the axis";
  EXPECT_EQ(o.w.prefs.GetInt("HadiahJarak2000"), 2000);
  EXPECT_EQ(o.w.prefs.GetInt("HadiahJarak4000"), 4000);
  EXPECT_EQ(o.w.prefs.GetInt("saveklaimjarak2000"), 1);
  EXPECT_EQ(o.w.prefs.GetInt("saveklaimjarak4000"), 1);
  // The rewards panel's claim sets the flags back to 0; driving on never raises them again.
  o.w.prefs.SetInt("saveklaimjarak2000", 0);
  o.w.prefs.SetInt("saveklaimjarak4000", 0);
  o.Drive(6, 1);
  EXPECT_EQ(o.w.prefs.GetInt("HadiahJarak2000"), 2000);
  EXPECT_EQ(o.w.prefs.GetInt("HadiahJarak4000"), 4000);
  EXPECT_EQ(o.w.prefs.GetInt("saveklaimjarak2000"), 0);
  EXPECT_EQ(o.w.prefs.GetInt("saveklaimjarak4000"), 0);
}

TEST(Odometer, MetresBackingUpCountAsMetresDrivenAndAreWrittenAsTheyCount) {
  testing::TruckScriptWorld o(0, 0);
  // Drive puts the axis back to 0 only after its last frame, and the next call sets it again
  // before running one, so the pedal goes straight from 1 to -1 with no coasting between.
  o.Drive(4, 1);
  o.Drive(3, -1);  // brakes to a stop, then backs up
  o.Drive(4, -1);
  // The speed is signed. A clearly negative value shows that the run really ended in reverse, so
  // the total includes metres driven backward.
  EXPECT_LT(o.K().kecepatanKmh, -1) << "backing up";
  const int counted = o.w.prefs.GetInt("HadiahJarak2000");
  EXPECT_GT(counted, 0);
  // The distance has a fraction and the counter holds whole metres: 37.6 m driven must show as 37,
  // leaving 0.6. A remainder from 0 to 1 means no metre was lost or counted early.
  EXPECT_LE(o.K().jarakM - static_cast<float>(counted), 1.0f) << "every whole metre driven is written";
  EXPECT_GE(o.K().jarakM - static_cast<float>(counted), 0.0f);
  EXPECT_EQ(o.w.prefs.GetInt("HadiahJarak4000"), counted);
  // HasKey is asked because the world's setup writes only the two counters; the flag must not have
  // been written at all, not even as 0.
  EXPECT_FALSE(o.w.prefs.HasKey("saveklaimjarak2000"));
}

TEST(Odometer, ATeleportedTruckHasNotDrivenThere) {
  testing::TruckScriptWorld o(0, 0);
  o.w.engine->RunFrames(30);
  // The jump is about 360 m long, so a counter fed by the change in position would show it at
  // once.
  o.truck->SetPosition({300, 0.05f, -200});
  o.w.engine->RunFrames(60);
  EXPECT_EQ(o.w.prefs.GetInt("HadiahJarak2000"), 0);
}

// The script on the truck: the axes and keys of the engine's input drive it.
TEST(KendaraanScript, TheKeysHoldTheTruckWithTheHandbrakeAndPutItBackOnItsWheels) {
  testing::TruckScriptWorld o(0, 0);
  Input& input = o.w.engine->GetInput();
  o.Drive(3, 1);
  ASSERT_GT(o.K().kecepatanKmh, 10);
  input.PressKey("Space");
  o.w.engine->RunFrames(8 * 60);
  EXPECT_NEAR(o.K().kecepatanKmh, 0, 0.5) << "the handbrake stops the truck";
  input.ReleaseKey("Space");

  o.truck->SetPosition({20, 3, 20});
  // A roll of 90 degrees from 3 m up drops the truck on its side, and the four seconds that follow
  // let it come to rest.
  o.truck->SetEulerAngles({0, 45, 90});
  o.w.engine->RunFrames(4 * 60);
  // The product is 1 when upright and 0 on the side; below 0.5 is a tilt of more than 60 degrees.
  // Without that tilt the R key would have nothing to put right, so the test stops here.
  ASSERT_LT(Dot(o.truck->Rotation() * Vec3{0, 1, 0}, {0, 1, 0}), 0.5f);
  input.TapKey("R");
  o.w.engine->RunFrames(3 * 60);
  EXPECT_GT(Dot(o.truck->Rotation() * Vec3{0, 1, 0}, {0, 1, 0}), 0.99f);
  EXPECT_EQ(o.K().Vehicle()->Readout().wheelsOnGround, 4);
}

TEST(KendaraanScript, TheDrawnWheelsSteerRollAndRideOnTheirSprings) {
  testing::TruckScriptWorld o(0, 0);
  Input& input = o.w.engine->GetInput();
  input.SetAxis("Horizontal", 1);
  input.SetAxis("Vertical", 0.3f);
  o.w.engine->RunFrames(40);
  SceneNode& front = *o.truck->Find("Model/Roda/DepanKanan");
  SceneNode& rear = *o.truck->Find("Model/Roda/BelakangKanan");
  // The truck turns as it drives, so its right-hand direction is read after the frames have run;
  // the wheels are then measured against the body and not against the world.
  const Vec3 right = o.truck->Rotation() * Vec3{1, 0, 0};
  EXPECT_GT(Dot(front.Forward(), right), 0.2f) << "the front wheel turns to the right";
  EXPECT_NEAR(Dot(rear.Forward(), right), 0, 1e-3) << "the rear wheel does not steer";
  // Index 3 has to be the wheel drawn as BelakangKanan, so this check depends on the order of the
  // wheels in the APF settings.
  const Vec3 drawnAt = o.K().Vehicle()->Settings().wheels[3].positionM;
  EXPECT_LT((rear.Position() - o.truck->TransformPoint(drawnAt)).Length(), 0.1f) << "on its spring, near where it is drawn";
  const Quat before = rear.LocalRotation();
  o.w.engine->RunFrames(5);
  EXPECT_GT(AngleBetween(rear.LocalRotation(), before), 1) << "rolling";
  EXPECT_FALSE(o.w.log.Contains("no wheel"));
}

TEST(KendaraanScript, ANodeWithoutARigidBodyIsReportedAndDoesNotDrive) {
  testing::TestWorld w;
  RegisterVehicleScripts(w.registry);
  // The node carries the script but no components, unlike the truck template of TruckScriptWorld,
  // which always has a RigidBody.
  w.assets.Scene("Bare", R"({"nodes": [{"path": "/Truk", "scripts": [{"class": "Kendaraan", "fields": {"model": "APF"}}]}]})");
  w.Start();
  ASSERT_TRUE(w.engine->LoadSceneNow("Bare"));
  w.engine->GetInput().SetAxis("Vertical", 1);
  w.engine->RunFrames(10);
  EXPECT_TRUE(w.log.Contains("has no RigidBody"));
  EXPECT_EQ(w.engine->FindScript<Kendaraan>()->Vehicle(), nullptr);
}

}  // namespace
}  // namespace muatan
