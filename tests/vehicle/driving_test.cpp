// The truck on its wheels: it speeds up, brakes, turns and backs up as a light truck does, climbs
// and holds on a slope, grips less on grass, weighs its cargo, gets back on its wheels, and drives
// the same way twice.

#include <gtest/gtest.h>

#include <cmath>

#include "vehicle_world.h"

namespace muatan {
namespace {

using testing::VehicleWorld;

// The values are steering (positive to the right), throttle (negative brakes, then reverses from a
// standstill) and the handbrake.
constexpr VehicleControls kThrottle{0, 1, false};
constexpr VehicleControls kBrake{0, -1, false};
constexpr VehicleControls kCoast{0, 0, false};
constexpr VehicleControls kHandbrake{0, 0, true};

// Loads come from the truck's own settings, so these tests follow a change to the masses there.
float TimberKg() { return testing::ModelSettings("APF").cargoMassKg[0]; }
float ApplesKg() { return testing::ModelSettings("APF").cargoMassKg[2]; }

TEST(Driving, ATruckAtRestSitsOnItsWheelsWithItsBodyClearOfTheGround) {
  VehicleWorld d;
  d.Run(3);
  EXPECT_EQ(d.vehicle->Readout().wheelsOnGround, 4);
  EXPECT_NEAR(d.truck->Position().y, 0, 0.15) << "the wheels hold the truck's origin near the ground";
  EXPECT_NEAR(d.SpeedKmh(), 0, 0.1);
  EXPECT_GT(d.Uprightness(), 0.999f);
  EXPECT_NEAR(d.vehicle->Readout().engineRpm, d.vehicle->Settings().idleRpm, 1);
}

TEST(Driving, OnFlatGroundTheTruckReachesTownSpeedInABoundedTimeChangingUpThroughTheGears) {
  struct Case {
    const char* why;
    std::string ground;
    float cargoKg;
    float withinS;
  } cases[] = {
      {"empty, on a road", "", 0, 20},
      {"with timber, on a road", "", TimberKg(), 30},
      {"empty, on the map's grass", "TerrainGround", 0, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    VehicleWorld d(0, c.ground);
    d.vehicle->SetCargoMassKg(c.cargoKg);
    d.Run(1);
    const float took = d.RunUntil(c.withinS, kThrottle, [&] { return d.SpeedKmh() >= 60; });
    EXPECT_GE(took, 0) << "reached only " << d.SpeedKmh() << " km/h";
    EXPECT_GE(d.vehicle->Readout().gear, 3);
    EXPECT_GT(d.vehicle->Readout().engineRpm, d.vehicle->Settings().idleRpm);
    EXPECT_LE(d.vehicle->Readout().engineRpm, d.vehicle->Settings().maxRpm);
    EXPECT_GT(d.Uprightness(), 0.99f);
  }
}

TEST(Driving, FullThrottleEndsAtATopSpeedAGovernorAndDragAllow) {
  VehicleWorld d;
  d.Run(60, kThrottle);
  const VehicleSettings& s = d.vehicle->Settings();
  // Engine speed over both ratios gives wheel turns a minute; over 60, times the circumference,
  // gives m/s, and 3.6 makes it km/h. For example 2600 rpm through ratios 1 and 4 on 0.4 m wheels
  // is 650 turns a minute, 27.2 m/s or 98 km/h.
  const float governorKmh = s.maxRpm / (s.gearRatios.back() * s.finalDriveRatio) / 60 * 2 * kPi * s.wheelRadiusM * 3.6f;
  EXPECT_GT(d.SpeedKmh(), 80);
  EXPECT_LE(d.SpeedKmh(), governorKmh + 1);
  // Forward gears count from 1, so the number of ratios is also the number of the top gear.
  EXPECT_EQ(d.vehicle->Readout().gear, static_cast<int>(s.gearRatios.size()));
}

TEST(Driving, BrakingFrom60StopsWithinABoundedDistanceAndTimberTakesLongest) {
  struct Case {
    const char* why;
    float cargoKg;
    float maxM;
  } cases[] = {{"empty", 0, 35}, {"apples", ApplesKg(), 40}, {"timber", TimberKg(), 60}};
  // Carries the last stopping distance into the next case, so the rows must stay in order from the
  // lightest load to the heaviest.
  float previous = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    VehicleWorld d;
    d.vehicle->SetCargoMassKg(c.cargoKg);
    ASSERT_GE(d.RunUntil(30, kThrottle, [&] { return d.SpeedKmh() >= 60; }), 0);
    const Vec3 from = d.truck->Position();
    // Stops at 0.5 km/h and not at 0, because a brake held at a standstill starts to reverse the
    // truck, which would spoil the distance.
    ASSERT_GE(d.RunUntil(20, kBrake, [&] { return d.SpeedKmh() <= 0.5f; }), 0);
    const float stoppedIn = (d.truck->Position() - from).Length();
    EXPECT_LE(stoppedIn, c.maxM);
    EXPECT_GT(stoppedIn, previous) << "a heavier load brakes over a longer distance";
    previous = stoppedIn;
  }
}

TEST(Driving, ThePedalsGoDownOverAMomentAndComeUpTwiceAsFast) {
  VehicleWorld d;
  d.Run(1);
  const float riseS = d.vehicle->Settings().pedalRiseS;
  ASSERT_GT(riseS, 0.1f);
  d.Run(1.0f / 60, kThrottle);
  EXPECT_NEAR(d.vehicle->Readout().throttle, 1 / (riseS * 60), 1e-3) << "a step's worth at once, not all of it";
  d.Run(riseS / 2, kThrottle);
  EXPECT_NEAR(d.vehicle->Readout().throttle, 0.5f + 1 / (riseS * 60), 0.03f) << "halfway down";
  d.Run(riseS, kThrottle);
  EXPECT_FLOAT_EQ(d.vehicle->Readout().throttle, 1);
  d.Run(riseS / 4, kCoast);
  EXPECT_NEAR(d.vehicle->Readout().throttle, 0.5f, 0.03f) << "let go, it comes up twice as fast";
  d.Run(riseS / 4 + 1.0f / 60, kCoast);
  EXPECT_NEAR(d.vehicle->Readout().throttle, 0, 1e-5);
}

TEST(Driving, TheEngineBrakesFullyBeyondTheGovernorAndALittleCoasting) {
  const VehicleSettings s = testing::ModelSettings("APF");
  struct Case {
    const char* why;
    float rpm, throttle;
    float least, most;
  } cases[] = {
      {"at idle, nothing", s.idleRpm, 0, 0, 0},
      {"pulling below the governor, nothing", s.maxRpm - 200, 1, 0, 0},
      {"coasting fast, a little", s.maxRpm - 100, 0, 0.1f, 0.3f},
      {"coasting slowly, less", (s.idleRpm + s.maxRpm) / 2, 0, 0.05f, 0.15f},
      {"overrun, all of it, even on the throttle", s.maxRpm + 60, 1, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_GE(EngineBrakeShare(s, c.rpm, c.throttle), c.least) << c.why;
    EXPECT_LE(EngineBrakeShare(s, c.rpm, c.throttle), c.most) << c.why;
  }
  EXPECT_EQ(TorqueShare(s, s.maxRpm), 0) << "no drive at the governor";
  EXPECT_GT(TorqueShare(s, s.maxRpm - 200), 0.7f) << "full drive short of it";
}

TEST(Driving, HoldingTheBrakeAtAStandstillBacksUpAndThrottleStopsTheReverse) {
  VehicleWorld d;
  d.Run(1);
  const Vec3 start = d.truck->Position();
  d.Run(6, kBrake);
  EXPECT_EQ(d.vehicle->Readout().gear, -1);
  EXPECT_LT(d.SpeedKmh(), -5) << "backing up";
  EXPECT_GE(d.SpeedKmh(), -d.vehicle->Settings().maxReverseSpeedKmh - 1) << "no faster than reverse allows";
  // The way travelled is measured along the truck's own forward, so below -5 means more than 5 m
  // backwards.
  EXPECT_LT(Dot(d.truck->Position() - start, d.truck->Forward()), -5);
  // Throttle while backing up brakes first, then drives forward again.
  ASSERT_GE(d.RunUntil(10, kThrottle, [&] { return d.SpeedKmh() > 2; }), 0);
  EXPECT_EQ(d.vehicle->Readout().gear, 1);
}

TEST(Driving, SteeringRightTurnsTheTruckToItsRightAndTheLockNarrowsWithSpeed) {
  VehicleWorld d;
  d.Run(1);
  // Two seconds straight ahead first, so that the truck is already rolling when the wheel is
  // turned.
  d.Run(2, {0, 0.4f, false});
  d.Run(3, {1, 0.4f, false});
  EXPECT_GT(d.HeadingDeg(), 20) << "a right turn turns the heading clockwise seen from above";
  const VehicleSettings& s = d.vehicle->Settings();
  EXPECT_FLOAT_EQ(SteerLockDeg(s, 0), s.maxSteerDeg);
  // The lock depends on the size of the speed and not its sign, and past the fade speed it stays
  // at its narrowest.
  EXPECT_FLOAT_EQ(SteerLockDeg(s, -s.steerFadeSpeedKmh * 2), s.highSpeedSteerDeg) << "backing up fast too";
  // Halfway through the fade the lock lies strictly between its two ends, so a sudden switch at
  // either end of the fade would fail here.
  EXPECT_LT(SteerLockDeg(s, s.steerFadeSpeedKmh / 2), s.maxSteerDeg);
  EXPECT_GT(SteerLockDeg(s, s.steerFadeSpeedKmh / 2), s.highSpeedSteerDeg);
}

TEST(Driving, AFullLockTurnAtTopSpeedKeepsTheEmptyTruckOnItsWheels) {
  // Loaded, it goes over: the truck figures' test holds that.
  struct Case {
    const char* why;
    float cargoKg;
    float steer;
  } cases[] = {{"empty, to the right", 0, 1}, {"empty, to the left", 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    VehicleWorld d;
    d.vehicle->SetCargoMassKg(c.cargoKg);
    d.Run(45, kThrottle);
    ASSERT_GT(d.SpeedKmh(), 80);
    float leastUpright = 1;
    for (int i = 0; i < 8 * 60; ++i) {
      d.Run(1.0f / 60, {c.steer, 1, false});
      leastUpright = std::min(leastUpright, d.Uprightness());
    }
    EXPECT_GT(leastUpright, 0.9f) << "it leans, never tips";
    EXPECT_EQ(d.vehicle->Readout().wheelsOnGround, 4);
  }
}

TEST(Driving, OnASlopeTheTruckClimbsEmptyAndLoadedAndTheHandbrakeHoldsIt) {
  struct Case {
    const char* why;
    float slopeDeg;
    std::string ground;
    float cargoKg;
  } cases[] = {
      {"a steep road, empty", 20, "", 0},
      {"a steep road, with timber", 20, "", TimberKg()},
      {"a grass hill, with timber: it pulls away on the hill", 20, "TerrainGround", TimberKg()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    VehicleWorld climb(c.slopeDeg, c.ground);
    climb.vehicle->SetCargoMassKg(c.cargoKg);
    climb.Run(30, kThrottle);
    EXPECT_GT(climb.truck->Position().y, 20) << "climbed only to " << climb.truck->Position().y << " m";
    EXPECT_GT(climb.SpeedKmh(), 5) << "on in first gear";
    EXPECT_GT(climb.Uprightness(), 0.9f);

    VehicleWorld hold(c.slopeDeg, c.ground);
    hold.vehicle->SetCargoMassKg(c.cargoKg);
    hold.Run(1, kHandbrake);
    const Vec3 parked = hold.truck->Position();
    hold.Run(10, kHandbrake);
    EXPECT_LT((hold.truck->Position() - parked).Length(), 0.2f) << "the handbrake holds";

    // Without it the truck rolls back down: the slope is steep enough to matter.
    hold.Run(5, kCoast);
    EXPECT_GT((hold.truck->Position() - parked).Length(), 2);
  }
}

TEST(Driving, GrassSlowsTheTruckAgainstTheRoad) {
  float road = 0, grass = 0;
  // Each ground comes with a pointer to the variable that receives its speed. The speeds are read
  // after both the pull and the coast, so the gap includes what grass costs in each.
  for (auto [ground, speed] : {std::pair<const char*, float*>{"", &road}, {"TerrainGround", &grass}}) {
    VehicleWorld d(0, ground);
    d.Run(8, kThrottle);
    d.Run(4, kCoast);
    *speed = d.SpeedKmh();
  }
  EXPECT_LT(grass, road - 5) << "coasting on grass loses more speed";
}

TEST(Driving, PickingUpCargoMidDriveMakesTheTruckHeavierWithoutStoppingIt) {
  VehicleWorld d;
  d.Run(6, kThrottle);
  const float before = d.SpeedKmh();
  const float massBefore = d.truck->Get<RigidBody>()->massKg;
  EXPECT_EQ(d.vehicle->TakeImpactNs(), 0) << "pulling away is no knock";
  d.vehicle->SetCargoMassKg(TimberKg());
  d.Run(0.5f, kThrottle);
  EXPECT_EQ(d.vehicle->TakeImpactNs(), 0) << "nor is the load put on";
  EXPECT_FLOAT_EQ(d.truck->Get<RigidBody>()->massKg, massBefore + TimberKg());
  EXPECT_GT(d.truck->Get<RigidBody>()->centreOfMassM.y, d.vehicle->Settings().centreOfMassM.y) << "the load sits high";
  EXPECT_GT(d.SpeedKmh(), before - 5) << "the rebuilt body kept its speed";
  EXPECT_EQ(d.vehicle->Readout().wheelsOnGround, 4);
  // Stopped, the loaded truck stands on its springs as the empty one does.
  d.Run(6, kBrake);
  d.Run(3, kHandbrake);
  EXPECT_NEAR(d.truck->Position().y, 0, 0.1);
  EXPECT_GT(d.Uprightness(), 0.99f);
  d.vehicle->SetCargoMassKg(0);
  d.Run(2, kHandbrake);
  EXPECT_FLOAT_EQ(d.truck->Get<RigidBody>()->massKg, massBefore);
  EXPECT_NEAR(d.truck->Position().y, 0, 0.1);
}

TEST(Driving, AnOverturnedTruckIsPutBackOnItsWheelsWhereItIsKeepingItsHeading) {
  struct Case {
    const char* why;
    Vec3 euler;
  } cases[] = {{"on its side", {0, 30, 90}}, {"on its roof", {180, 30, 0}}, {"on its other side", {0, -120, -90}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    VehicleWorld d;
    // Away from the origin, so that a truck put back at the starting place would fail the check on
    // where it was.
    d.truck->SetPosition({40, 3, 25});
    d.truck->SetEulerAngles(c.euler);
    d.Run(4);
    // Makes sure the truck really came to rest tipped over; had it rolled back by itself, the rest
    // would prove nothing.
    ASSERT_LT(d.Uprightness(), 0.5f);
    // Place and direction are taken before the truck is put back, since that changes both.
    const Vec3 lying = d.truck->Position();
    const Vec3 forward = d.truck->Forward();
    d.vehicle->PutBackOnWheels();
    d.Run(3);
    EXPECT_GT(d.Uprightness(), 0.99f);
    EXPECT_EQ(d.vehicle->Readout().wheelsOnGround, 4);
    EXPECT_LT(std::hypot(d.truck->Position().x - lying.x, d.truck->Position().z - lying.z), 1) << "where it was";
    // A forward that points almost straight up or down has no usable heading, so the comparison is
    // skipped then. Otherwise atan2(x, z) gives 0 toward +z and 90 toward +x.
    if (std::hypot(forward.x, forward.z) > 0.1f) {
      const float heading = std::atan2(forward.x, forward.z) * kRadToDeg;
      EXPECT_NEAR(d.HeadingDeg(), heading, 2);
    }
  }
}

// The poses are compared exactly, without a tolerance, so that even a last-bit difference between
// the runs shows. Both worlds exist at once and run one after the other, so state shared between
// them could show too.
TEST(Driving, TheSameInputsTwiceGiveTheSameFinalPose) {
  auto drive = [](VehicleWorld& d) {
    d.Run(4, kThrottle);
    d.Run(2, {0.7f, 1, false});
    d.Run(1, {-1, 0.3f, true});
    d.Run(3, {0.2f, -1, false});
    d.Run(3, kBrake);
  };
  VehicleWorld a, b;
  drive(a);
  drive(b);
  const Vec3 pa = a.truck->Position(), pb = b.truck->Position();
  const Quat qa = a.truck->Rotation(), qb = b.truck->Rotation();
  EXPECT_EQ(pa.x, pb.x);
  EXPECT_EQ(pa.y, pb.y);
  EXPECT_EQ(pa.z, pb.z);
  EXPECT_EQ(qa.x, qb.x);
  EXPECT_EQ(qa.y, qb.y);
  EXPECT_EQ(qa.z, qb.z);
  EXPECT_EQ(qa.w, qb.w);
  // Two trucks that never moved would also agree, so the drive must have covered some ground.
  EXPECT_GT(std::hypot(pa.x, pa.z), 20) << "it did drive";
}

TEST(Driving, AFrontEndsFramesDriveTheTruckAsTheHeadlessFramesDo) {
  // The vehicle runs at every fixed physics step, whatever the display rate: held controls give
  // the same drive at 30 frames a second as at 60.
  VehicleWorld at60, at30;
  const VehicleControls turning{0.5f, 1, false};
  at60.Run(6, turning);
  // 180 frames of a thirtieth of a second cover the same 6 seconds as the other truck's drive.
  for (int i = 0; i < 6 * 30; ++i) {
    at30.vehicle->SetControls(turning);
    at30.E().RunFrame(1.0f / 30);
  }
  EXPECT_LT((at30.truck->Position() - at60.truck->Position()).Length(), 1e-3f);
  EXPECT_NEAR(at30.vehicle->Readout().distanceM, at60.vehicle->Readout().distanceM, 1e-3);
  EXPECT_GT(at60.vehicle->Readout().distanceM, 30);
}

TEST(Driving, WheelsPassThroughTriggerZonesAndTheTrucksOwnBody) {
  // A zone around the resting truck is no ground: the truck rests at the same height inside it.
  VehicleWorld open, zoned;
  SceneNode& zone = *zoned.E().CreateNode("Zone").Get();
  // The zone reaches from the ground to 6 m and 4 m out to each side. If the wheels took it for
  // ground, the two trucks would rest at different heights.
  zone.SetPosition({0, 3, 0});
  BoxCollider& box = zone.Add<BoxCollider>();
  box.size = {8, 6, 8};
  box.trigger = true;
  zoned.P().Attach(box);
  open.Run(3);
  zoned.Run(3);
  EXPECT_NEAR(zoned.truck->Position().y, open.truck->Position().y, 1e-3);
}

TEST(Driving, TheVehicleLeavesTheWorldWhenDestroyedAndIgnoresControlsWhileItsNodeIsHidden) {
  VehicleWorld d;
  d.Run(1);
  d.truck->SetActive(false);
  d.Run(1, kThrottle);
  d.truck->SetActive(true);
  d.Run(1);
  EXPECT_EQ(d.vehicle->Readout().wheelsOnGround, 4);
  // Without its vehicle the truck no longer stands on its wheels: it sinks onto its body.
  d.vehicle.reset();
  d.Run(2);
  EXPECT_LT(d.truck->Position().y, -0.3f);
}

}  // namespace
}  // namespace muatan
