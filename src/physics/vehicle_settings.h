#pragma once
// What a truck model drives like, as plain data: assets/vehicles/<model>.json, beside the model's
// prefab. Every key is optional (a missing one keeps the default below); an unknown key or a
// value out of range is refused with the file and the key named.
//
// {
//   "massKg": 6000, "centreOfMassM": [0, 1.0, 0], "engineTorqueNm": 610,
//   "gearRatios": [7.0, 3.8, 2.3, 1.5, 1.0], "reverseRatio": 6.0, "finalDriveRatio": 5.3,
//   "wheels": [{"positionM": [-1.2, 0.5, 2.8], "steered": true, "driven": false, "handbrake": false,
//               "node": "Model/Roda/DepanKiri"}, ...],
//   "cargoMassKg": {"kayu": 3600, "balok": 2600, "apel": 900}, ...
// }
//
// Ground surfaces (assets/vehicles/Permukaan.json) say how a ground's material grips and drags:
// {"TerrainGround": {"gripFactor": 0.75, "rollingFactor": 3.5}}; a ground not listed grips and
// rolls as a road does (both factors 1).

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/math.h"
#include "base/result.h"
#include "scene/value.h"

namespace muatan {

struct WheelSettings {
  Vec3 positionM;  // the wheel's centre at rest, in the truck's frame
  bool steered = false;
  bool driven = false;
  bool handbrake = false;
  std::string node;  // the wheel as drawn, by its path under the truck ("Model/Roda/DepanKiri"); "" for none
};

struct VehicleSettings {
  float massKg = 6000;               // the empty truck
  Vec3 centreOfMassM{0, 1.0f, 0};    // of the empty truck, in its frame
  float engineTorqueNm = 610;        // at peakTorqueRpm
  float idleRpm = 700;
  float peakTorqueRpm = 1400;
  float maxRpm = 2600;               // the governor: the drive fades out toward it, engine braking beyond
  float shiftUpRpm = 2300;
  float shiftDownRpm = 1100;
  std::vector<float> gearRatios{7.0f, 3.8f, 2.3f, 1.5f, 1.0f};
  float reverseRatio = 6.0f;
  float finalDriveRatio = 5.3f;
  float drivetrainEfficiency = 0.85f;  // 0 to 1
  // The engine's braking torque: all of it once the governor is overrun (a truck running downhill
  // holds its top speed), a share of it with the foot off the throttle in gear.
  float engineBrakeTorqueNm = 610;
  float shiftTimeS = 0.5f;             // no drive while the gearbox changes gear
  float pedalRiseS = 0.4f;             // from none to a full pedal (throttle or brake) held down
  float maxReverseSpeedKmh = 15;
  float wheelRadiusM = 0.5f;
  float suspensionRestLengthM = 0.4f;
  float maxSuspensionTravelM = 0.3f;
  // Bullet's units: spring force per metre of compression per kilogram of the truck (1/s^2), and
  // damping per kilogram (1/s).
  float suspensionStiffness = 16;
  float suspensionCompressionDamping = 1.8f;
  float suspensionRelaxationDamping = 2.4f;
  float maxSuspensionForceN = 120000;  // per wheel
  float tyreGrip = 1.0f;               // the tyre's friction coefficient on a road
  float rollInfluence = 0.67f;         // 0 to 1: how much of the tyres' side force rolls the body
  float maxSteerDeg = 35;              // at a standstill
  float highSpeedSteerDeg = 6;         // at steerFadeSpeedKmh and above
  float steerFadeSpeedKmh = 90;
  float steerRateDegPerS = 120;        // how fast the wheels follow the steering
  float brakeForceN = 26400;           // all wheels together, at full brake
  // The handbrake wheels together, rolling; once the truck stands, they hold it as far as their
  // tyres grip.
  float handbrakeForceN = 15600;
  float dragCoefficient = 0.8f;        // of the body's front
  float frontalAreaM2 = 7;
  float rollingResistance = 0.008f;    // tyre rolling resistance on a road, per newton of load
  // Cargo on the truck, in the order of the cargo visuals: timber, beams, apples.
  float cargoMassKg[3] = {3600, 2600, 900};
  float cargoHeightM = 2.6f;           // the cargo's centre above the truck's origin
  std::vector<WheelSettings> wheels{{{-1.2f, 0.5f, 2.8f}, true, false, false, "Model/Roda/DepanKiri"},
                                    {{1.2f, 0.5f, 2.8f}, true, false, false, "Model/Roda/DepanKanan"},
                                    {{-1.2f, 0.5f, -2.8f}, false, true, true, "Model/Roda/BelakangKiri"},
                                    {{1.2f, 0.5f, -2.8f}, false, true, true, "Model/Roda/BelakangKanan"}};

  // What is wrong with these settings ("" when nothing).
  std::string Problem() const;
};

struct GroundSurface {
  float gripFactor = 1;     // times the tyre's grip
  float rollingFactor = 1;  // times the rolling resistance
};
using GroundSurfaces = std::map<std::string, GroundSurface, std::less<>>;

// Reads settings from a file's values (scene/data_file.h), the file named `file` for messages.
// Fails when the document is not a record, a key is unknown, a value has the wrong type or
// Problem() refuses it.
Result<VehicleSettings> ParseVehicleSettings(const Value& doc, std::string_view file);
Result<GroundSurfaces> ParseGroundSurfaces(const Value& doc, std::string_view file);

}  // namespace muatan
