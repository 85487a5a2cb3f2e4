#include "physics/vehicle_settings.h"

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

namespace muatan {

namespace {

using json = nlohmann::json;

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Reads one value into its member; false with `error` naming what is wrong.
struct Reader {
  std::string where;
  std::string error;

  bool Fail(const std::string& what) {
    error = where + ": " + what;
    return false;
  }
  bool Number(const json& j, const std::string& key, float& out) {
    if (!j.is_number()) return Fail("\"" + key + "\" must be a number");
    const double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > 1e9) return Fail("\"" + key + "\" is out of range");
    out = static_cast<float>(v);
    return true;
  }
  bool Vector(const json& j, const std::string& key, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return Fail("\"" + key + "\" must be a list of three numbers");
    float x, y, z;
    if (!Number(j[0], key, x) || !Number(j[1], key, y) || !Number(j[2], key, z)) return false;
    out = {x, y, z};
    return true;
  }
  bool Flag(const json& j, const std::string& key, bool& out) {
    if (!j.is_boolean()) return Fail("\"" + key + "\" must be true or false");
    out = j.get<bool>();
    return true;
  }
};

}  // namespace

std::string VehicleSettings::Problem() const {
  auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  if (!positive(massKg)) return "massKg must be above 0";
  if (!Finite(centreOfMassM)) return "centreOfMassM must be finite";
  if (!positive(engineTorqueNm)) return "engineTorqueNm must be above 0";
  if (!positive(idleRpm) || !(peakTorqueRpm >= idleRpm) || !(maxRpm > peakTorqueRpm))
    return "the engine speeds must rise from idleRpm to peakTorqueRpm to maxRpm";
  if (!(shiftDownRpm >= idleRpm) || !(shiftUpRpm > shiftDownRpm) || !(shiftUpRpm <= maxRpm))
    return "shiftDownRpm and shiftUpRpm must lie between idleRpm and maxRpm, down below up";
  if (gearRatios.empty()) return "gearRatios must list at least one gear";
  for (float r : gearRatios)
    if (!positive(r)) return "every gear ratio must be above 0";
  if (!positive(reverseRatio) || !positive(finalDriveRatio)) return "reverseRatio and finalDriveRatio must be above 0";
  if (!(drivetrainEfficiency > 0 && drivetrainEfficiency <= 1)) return "drivetrainEfficiency must lie above 0, at most 1";
  if (!(engineBrakeTorqueNm >= 0) || !(shiftTimeS >= 0 && shiftTimeS <= 5) || !(pedalRiseS >= 0 && pedalRiseS <= 5))
    return "engineBrakeTorqueNm must be at least 0, shiftTimeS and pedalRiseS from 0 to 5";
  if (!positive(maxReverseSpeedKmh)) return "maxReverseSpeedKmh must be above 0";
  if (!positive(wheelRadiusM) || !positive(suspensionRestLengthM) || !positive(maxSuspensionTravelM))
    return "wheelRadiusM, suspensionRestLengthM and maxSuspensionTravelM must be above 0";
  if (!positive(suspensionStiffness) || !(suspensionCompressionDamping >= 0) || !(suspensionRelaxationDamping >= 0))
    return "suspensionStiffness must be above 0 and the damping at least 0";
  if (!positive(maxSuspensionForceN) || !positive(tyreGrip)) return "maxSuspensionForceN and tyreGrip must be above 0";
  if (!(rollInfluence >= 0 && rollInfluence <= 1)) return "rollInfluence must lie from 0 to 1";
  if (!(maxSteerDeg > 0 && maxSteerDeg < 80) || !(highSpeedSteerDeg > 0 && highSpeedSteerDeg <= maxSteerDeg))
    return "maxSteerDeg must lie above 0, below 80, and highSpeedSteerDeg above 0, at most maxSteerDeg";
  if (!positive(steerFadeSpeedKmh) || !positive(steerRateDegPerS)) return "steerFadeSpeedKmh and steerRateDegPerS must be above 0";
  if (!(brakeForceN >= 0) || !(handbrakeForceN >= 0)) return "brakeForceN and handbrakeForceN must be at least 0";
  if (!(dragCoefficient >= 0) || !(frontalAreaM2 >= 0) || !(rollingResistance >= 0))
    return "dragCoefficient, frontalAreaM2 and rollingResistance must be at least 0";
  for (float m : cargoMassKg)
    if (!(m >= 0) || !std::isfinite(m)) return "every cargo mass must be at least 0";
  if (!std::isfinite(cargoHeightM)) return "cargoHeightM must be finite";
  if (wheels.size() < 3 || wheels.size() > 16) return "a truck has from 3 to 16 wheels";
  bool anyDriven = false, anySteered = false;
  for (const WheelSettings& w : wheels) {
    if (!Finite(w.positionM)) return "every wheel position must be finite";
    anyDriven |= w.driven;
    anySteered |= w.steered;
  }
  if (!anyDriven || !anySteered) return "at least one wheel must be driven and one steered";
  return "";
}

Result<VehicleSettings> ParseVehicleSettings(const json& doc, std::string_view file) {
  using R = Result<VehicleSettings>;
  Reader r{std::string(file), {}};
  if (!doc.is_object()) {
    r.Fail("expected an object of settings");
    return R::Fail(r.error);
  }
  VehicleSettings s;
  using Number = float VehicleSettings::*;
  static const std::pair<const char*, Number> numbers[] = {
      {"massKg", &VehicleSettings::massKg},
      {"engineTorqueNm", &VehicleSettings::engineTorqueNm},
      {"idleRpm", &VehicleSettings::idleRpm},
      {"peakTorqueRpm", &VehicleSettings::peakTorqueRpm},
      {"maxRpm", &VehicleSettings::maxRpm},
      {"shiftUpRpm", &VehicleSettings::shiftUpRpm},
      {"shiftDownRpm", &VehicleSettings::shiftDownRpm},
      {"reverseRatio", &VehicleSettings::reverseRatio},
      {"finalDriveRatio", &VehicleSettings::finalDriveRatio},
      {"drivetrainEfficiency", &VehicleSettings::drivetrainEfficiency},
      {"engineBrakeTorqueNm", &VehicleSettings::engineBrakeTorqueNm},
      {"shiftTimeS", &VehicleSettings::shiftTimeS},
      {"pedalRiseS", &VehicleSettings::pedalRiseS},
      {"maxReverseSpeedKmh", &VehicleSettings::maxReverseSpeedKmh},
      {"wheelRadiusM", &VehicleSettings::wheelRadiusM},
      {"suspensionRestLengthM", &VehicleSettings::suspensionRestLengthM},
      {"maxSuspensionTravelM", &VehicleSettings::maxSuspensionTravelM},
      {"suspensionStiffness", &VehicleSettings::suspensionStiffness},
      {"suspensionCompressionDamping", &VehicleSettings::suspensionCompressionDamping},
      {"suspensionRelaxationDamping", &VehicleSettings::suspensionRelaxationDamping},
      {"maxSuspensionForceN", &VehicleSettings::maxSuspensionForceN},
      {"tyreGrip", &VehicleSettings::tyreGrip},
      {"rollInfluence", &VehicleSettings::rollInfluence},
      {"maxSteerDeg", &VehicleSettings::maxSteerDeg},
      {"highSpeedSteerDeg", &VehicleSettings::highSpeedSteerDeg},
      {"steerFadeSpeedKmh", &VehicleSettings::steerFadeSpeedKmh},
      {"steerRateDegPerS", &VehicleSettings::steerRateDegPerS},
      {"brakeForceN", &VehicleSettings::brakeForceN},
      {"handbrakeForceN", &VehicleSettings::handbrakeForceN},
      {"dragCoefficient", &VehicleSettings::dragCoefficient},
      {"frontalAreaM2", &VehicleSettings::frontalAreaM2},
      {"rollingResistance", &VehicleSettings::rollingResistance},
      {"cargoHeightM", &VehicleSettings::cargoHeightM},
  };
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& key = it.key();
    const json& v = it.value();
    bool ok = true, known = false;
    for (const auto& [name, member] : numbers)
      if (key == name) {
        known = true;
        ok = r.Number(v, key, s.*member);
      }
    if (known) {
    } else if (key == "centreOfMassM") {
      ok = r.Vector(v, key, s.centreOfMassM);
    } else if (key == "gearRatios") {
      if (!v.is_array()) ok = r.Fail("\"gearRatios\" must be a list of numbers");
      s.gearRatios.clear();
      for (size_t i = 0; ok && i < v.size(); ++i) ok = r.Number(v[i], key, s.gearRatios.emplace_back());
    } else if (key == "cargoMassKg") {
      static const char* cargo[] = {"kayu", "balok", "apel"};
      if (!v.is_object()) ok = r.Fail("\"cargoMassKg\" must be an object of \"kayu\", \"balok\" and \"apel\"");
      for (auto c = v.begin(); ok && c != v.end(); ++c) {
        size_t i = 0;
        while (i < 3 && c.key() != cargo[i]) ++i;
        ok = i < 3 ? r.Number(c.value(), "cargoMassKg." + c.key(), s.cargoMassKg[i])
                   : r.Fail("unknown cargo \"" + c.key() + "\"");
      }
    } else if (key == "wheels") {
      if (!v.is_array()) ok = r.Fail("\"wheels\" must be a list of wheels");
      s.wheels.clear();
      for (size_t i = 0; ok && i < v.size(); ++i) {
        const json& w = v[i];
        const std::string name = "wheels[" + std::to_string(i) + "]";
        if (!w.is_object() || !w.contains("positionM")) {
          ok = r.Fail(name + " must be an object with \"positionM\"");
          break;
        }
        WheelSettings& wheel = s.wheels.emplace_back();
        for (auto f = w.begin(); ok && f != w.end(); ++f) {
          if (f.key() == "positionM") ok = r.Vector(f.value(), name + ".positionM", wheel.positionM);
          else if (f.key() == "steered") ok = r.Flag(f.value(), name + ".steered", wheel.steered);
          else if (f.key() == "driven") ok = r.Flag(f.value(), name + ".driven", wheel.driven);
          else if (f.key() == "handbrake") ok = r.Flag(f.value(), name + ".handbrake", wheel.handbrake);
          else if (f.key() == "node" && f.value().is_string()) wheel.node = f.value().get<std::string>();
          else if (f.key() == "node") ok = r.Fail(name + ".node must be a node path");
          else ok = r.Fail(name + ": unknown key \"" + f.key() + "\"");
        }
      }
    } else {
      ok = r.Fail("unknown key \"" + key + "\"");
    }
    if (!ok) return R::Fail(r.error);
  }
  if (std::string problem = s.Problem(); !problem.empty()) {
    r.Fail(problem);
    return R::Fail(r.error);
  }
  return s;
}

Result<GroundSurfaces> ParseGroundSurfaces(const json& doc, std::string_view file) {
  using R = Result<GroundSurfaces>;
  Reader r{std::string(file), {}};
  if (!doc.is_object()) {
    r.Fail("expected an object of ground materials");
    return R::Fail(r.error);
  }
  GroundSurfaces out;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const json& v = it.value();
    if (!v.is_object()) {
      r.Fail("\"" + it.key() + "\" must be an object");
      return R::Fail(r.error);
    }
    GroundSurface g;
    for (auto f = v.begin(); f != v.end(); ++f) {
      const std::string name = it.key() + "." + f.key();
      bool ok = f.key() == "gripFactor"      ? r.Number(f.value(), name, g.gripFactor)
                : f.key() == "rollingFactor" ? r.Number(f.value(), name, g.rollingFactor)
                                             : r.Fail("unknown key \"" + name + "\"");
      if (!ok) return R::Fail(r.error);
    }
    if (!(g.gripFactor > 0) || !(g.rollingFactor >= 0)) {
      r.Fail("\"" + it.key() + "\": gripFactor must be above 0 and rollingFactor at least 0");
      return R::Fail(r.error);
    }
    out[it.key()] = g;
  }
  return out;
}

}  // namespace muatan
