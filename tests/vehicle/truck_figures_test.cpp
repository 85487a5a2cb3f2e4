// Each of the five trucks drives as the light or medium lorry it is, empty and with timber: how
// long it takes to 50 km/h, the top speed its governor holds on the flat and downhill, how far it
// stops from 80 km/h on the brakes and from 40 km/h on the handbrake, how far its body rolls in a
// turn, and that a loaded truck thrown into a full-lock turn at speed lifts its inside wheels and
// goes over, to be put back on its wheels by R. Measured on the fixed-step world, one truck at a
// time, each on a fresh ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "vehicle_world.h"

namespace muatan {
namespace {

using testing::VehicleWorld;

const char* const kModels[] = {"APF", "Graga", "NewMax", "T300", "Y120"};

constexpr VehicleControls kThrottle{0, 1, false};
constexpr VehicleControls kBrake{0, -1, false};
constexpr VehicleControls kHandbrake{0, 0, true};

// How far the body leans to its side, in degrees (the truck's right side down is positive).
float RollDeg(const VehicleWorld& d) {
  const Vec3 right = d.truck->Rotation() * Vec3{1, 0, 0};
  return -std::asin(std::clamp(right.y, -1.0f, 1.0f)) * kRadToDeg;
}

float TimberKg(const std::string& model) { return testing::ModelSettings(model).cargoMassKg[0]; }

// A fresh truck of `model` at rest on its springs, empty or with timber, on ground sloping by
// `slopeDeg` (negative: downhill ahead).
struct Drive : VehicleWorld {
  Drive(const std::string& model, bool loaded, float slopeDeg = 0) : VehicleWorld(slopeDeg, "", model) {
    if (loaded) vehicle->SetCargoMassKg(TimberKg(model));
    Run(1);
  }
  // Full throttle until `kmh`; the seconds it took, or -1.
  float SpeedUpTo(float kmh, float withinS = 90) {
    return RunUntil(withinS, kThrottle, [&] { return SpeedKmh() >= kmh; });
  }
  // From `kmh` with `controls` held until it stands: the metres it took, or -1.
  float StopFrom(float kmh, VehicleControls controls) {
    if (SpeedUpTo(kmh) < 0) return -1;
    const Vec3 from = truck->Position();
    if (RunUntil(60, controls, [&] { return SpeedKmh() <= 0.5f; }) < 0) return -1;
    return (truck->Position() - from).Length();
  }
};

struct Figures {
  float to50S = 0, topKmh = 0, downhillKmh = 0, brake80M = 0, brake40M = 0, handbrake40M = 0, rollDeg = 0;
};

Figures Measure(const std::string& model, bool loaded) {
  Figures f;
  {
    Drive d(model, loaded);
    f.to50S = d.SpeedUpTo(50);
    d.Run(50, kThrottle);
    f.topKmh = d.SpeedKmh();
  }
  {
    // Down a long 4° slope at full throttle: the governor brakes with the engine.
    Drive d(model, loaded, -4);
    d.Run(45, kThrottle);
    f.downhillKmh = d.SpeedKmh();
  }
  f.brake80M = Drive(model, loaded).StopFrom(80, kBrake);
  f.brake40M = Drive(model, loaded).StopFrom(40, kBrake);
  f.handbrake40M = Drive(model, loaded).StopFrom(40, kHandbrake);
  {
    // A steady bend at 40 km/h, the wheel half over.
    Drive d(model, loaded);
    d.SpeedUpTo(40);
    for (int i = 0; i < 4 * 60; ++i) {
      d.Run(1.0f / 60, {0.5f, d.SpeedKmh() < 40 ? 0.6f : 0.0f, false});
      f.rollDeg = std::max(f.rollDeg, std::fabs(RollDeg(d)));
    }
  }
  std::printf("%-7s %-6s 0-50 %5.1f s  top %5.1f km/h  downhill %5.1f km/h  brake 80 %5.1f m  brake 40 %5.1f m  "
              "handbrake 40 %5.1f m  roll %4.1f deg\n",
              model.c_str(), loaded ? "timber" : "empty", f.to50S, f.topKmh, f.downhillKmh, f.brake80M, f.brake40M,
              f.handbrake40M, f.rollDeg);
  return f;
}

const Figures& Figure(const std::string& model, bool loaded) {
  static std::map<std::pair<std::string, bool>, Figures> measured;
  auto it = measured.find({model, loaded});
  if (it == measured.end()) it = measured.emplace(std::pair{model, loaded}, Measure(model, loaded)).first;
  return it->second;
}

TEST(TruckFigures, EveryTruckEmptyPullsStopsAndTopsOutAsALorryDoes) {
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    const Figures& f = Figure(model, false);
    EXPECT_GE(f.to50S, 8) << "0-50 km/h: a lorry, not a car";
    EXPECT_LE(f.to50S, 14) << "0-50 km/h";
    EXPECT_GE(f.topKmh, 85) << "governed top speed on the flat";
    EXPECT_LE(f.topKmh, 100) << "governed top speed on the flat";
    EXPECT_LE(f.downhillKmh, f.topKmh + 3) << "the governor holds the top speed downhill";
    EXPECT_GE(f.brake80M, 45) << "braking from 80 km/h";
    EXPECT_LE(f.brake80M, 65) << "braking from 80 km/h";
    EXPECT_GE(f.handbrake40M, 1.3f * f.brake40M) << "the handbrake holds the rear wheels only, weaker than the brakes";
    EXPECT_GE(f.rollDeg, 2) << "the body visibly leans in a bend";
    EXPECT_LE(f.rollDeg, 10) << "and stays on its springs";
  }
}

TEST(TruckFigures, TimberMakesEveryTruckSlowerToPullAndLongerToStop) {
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    const Figures& empty = Figure(model, false);
    const Figures& loaded = Figure(model, true);
    ASSERT_GT(loaded.to50S, 0) << "it pulls away loaded";
    EXPECT_GE(loaded.to50S, 1.25f * empty.to50S) << "at least a quarter slower to 50 km/h";
    EXPECT_GT(loaded.brake80M, empty.brake80M) << "longer to stop from 80 km/h";
    EXPECT_GT(loaded.brake40M, empty.brake40M) << "longer to stop from 40 km/h";
    EXPECT_LE(loaded.downhillKmh, empty.topKmh + 3) << "the governor holds a loaded truck downhill too";
    EXPECT_GT(loaded.rollDeg, empty.rollDeg) << "a high load leans further";
  }
}

TEST(TruckFigures, AHeavierTruckPullsSlowerAndCarriesMore) {
  for (const char* a : kModels)
    for (const char* b : kModels) {
      const VehicleSettings sa = testing::ModelSettings(a), sb = testing::ModelSettings(b);
      if (!(sa.massKg < sb.massKg)) continue;
      SCOPED_TRACE(std::string(a) + " is lighter than " + b);
      EXPECT_LT(Figure(a, false).to50S, Figure(b, false).to50S) << "pulls away quicker";
      EXPECT_LT(sa.cargoMassKg[0], sb.cargoMassKg[0]) << "carries less timber";
      EXPECT_GE(sa.massKg, 5000);
      EXPECT_LE(sb.massKg, 8000);
    }
}

TEST(TruckFigures, AtFullLockAbove60ALoadedTruckLiftsItsInsideWheelsAndGoesOverWhileAnEmptyOneLeans) {
  struct Case {
    const char* why;
    bool loaded;
    float kmh;
    bool lifts, tips;
  } cases[] = {
      {"loaded at 35 km/h: it leans, on its wheels", true, 35, false, false},
      {"loaded at 65 km/h: the inside wheels come off the ground and it goes over", true, 65, true, true},
      {"empty at 75 km/h: it leans and slides, on its wheels", false, 75, false, false},
  };
  for (const char* model : kModels)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(model) + ", " + c.why);
      Drive d(model, c.loaded);
      ASSERT_GE(d.SpeedUpTo(c.kmh), 0);
      int leastOnGround = 4;
      float leastUpright = 1;
      for (int i = 0; i < 5 * 60; ++i) {
        d.Run(1.0f / 60, {1, 0, false});
        leastOnGround = std::min(leastOnGround, d.vehicle->Readout().wheelsOnGround);
        leastUpright = std::min(leastUpright, d.Uprightness());
      }
      if (c.lifts) EXPECT_LE(leastOnGround, 2) << "the inside wheels lift";
      else EXPECT_EQ(leastOnGround, 4);
      if (c.tips) {
        EXPECT_LT(leastUpright, 0.3f) << "over on its side";
        // R puts it back on its wheels.
        d.Run(2);
        d.vehicle->PutBackOnWheels();
        d.Run(3);
        EXPECT_GT(d.Uprightness(), 0.99f);
        EXPECT_EQ(d.vehicle->Readout().wheelsOnGround, 4);
      } else {
        EXPECT_GT(leastUpright, 0.7f) << "it stays on its wheels";
      }
    }
}

}  // namespace
}  // namespace muatan
