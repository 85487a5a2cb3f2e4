#include "physics/vehicle_settings.h"

#include <cmath>
#include <functional>

namespace muatan {

namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Reads one value into its member; false with `error` naming what is wrong.
struct Reader {
  std::string where;
  std::string error;

  bool Fail(const std::string& what) {
    error = where + ": " + what;
    return false;
  }
  bool Number(const Value& j, const std::string& key, float& out) {
    if (!j.IsNumber()) return Fail("\"" + key + "\" must be a number");
    const double v = j.AsNumber();
    if (!std::isfinite(v) || std::fabs(v) > 1e9) return Fail("\"" + key + "\" is out of range");
    out = static_cast<float>(v);
    return true;
  }
  bool Vector(const Value& j, const std::string& key, Vec3& out) {
    if (!j.IsList() || j.AsList().size() != 3) return Fail("\"" + key + "\" must be a list of three numbers");
    const Value::Entries& e = j.AsList();
    float x, y, z;
    if (!Number(e[0], key, x) || !Number(e[1], key, y) || !Number(e[2], key, z)) return false;
    out = {x, y, z};
    return true;
  }
  bool Flag(const Value& j, const std::string& key, bool& out) {
    if (!j.IsBool()) return Fail("\"" + key + "\" must be true or false");
    out = j.AsBool();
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

Result<VehicleSettings> ParseVehicleSettings(const Value& doc, std::string_view file) {
  using R = Result<VehicleSettings>;
  Reader r{std::string(file), {}};
  if (!doc.IsRecord()) {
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
  for (const auto& [key, v] : doc.AsRecord()) {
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
      if (!v.IsList()) ok = r.Fail("\"gearRatios\" must be a list of numbers");
      s.gearRatios.clear();
      for (size_t i = 0; ok && i < v.AsList().size(); ++i) ok = r.Number(v.AsList()[i], key, s.gearRatios.emplace_back());
    } else if (key == "cargoMassKg") {
      static const char* cargo[] = {"kayu", "balok", "apel"};
      if (!v.IsRecord()) ok = r.Fail("\"cargoMassKg\" must be an object of \"kayu\", \"balok\" and \"apel\"");
      for (auto c = v.AsRecord().begin(); ok && c != v.AsRecord().end(); ++c) {
        size_t i = 0;
        while (i < 3 && c->first != cargo[i]) ++i;
        ok = i < 3 ? r.Number(c->second, "cargoMassKg." + c->first, s.cargoMassKg[i])
                   : r.Fail("unknown cargo \"" + c->first + "\"");
      }
    } else if (key == "wheels") {
      if (!v.IsList()) ok = r.Fail("\"wheels\" must be a list of wheels");
      s.wheels.clear();
      for (size_t i = 0; ok && i < v.AsList().size(); ++i) {
        const Value& w = v.AsList()[i];
        const std::string name = "wheels[" + std::to_string(i) + "]";
        if (!w.IsRecord() || !w.Has("positionM")) {
          ok = r.Fail(name + " must be an object with \"positionM\"");
          break;
        }
        WheelSettings& wheel = s.wheels.emplace_back();
        for (auto f = w.AsRecord().begin(); ok && f != w.AsRecord().end(); ++f) {
          const auto& [field, value] = *f;
          if (field == "positionM") ok = r.Vector(value, name + ".positionM", wheel.positionM);
          else if (field == "steered") ok = r.Flag(value, name + ".steered", wheel.steered);
          else if (field == "driven") ok = r.Flag(value, name + ".driven", wheel.driven);
          else if (field == "handbrake") ok = r.Flag(value, name + ".handbrake", wheel.handbrake);
          else if (field == "node" && value.IsText()) wheel.node = value.AsText();
          else if (field == "node") ok = r.Fail(name + ".node must be a node path");
          else ok = r.Fail(name + ": unknown key \"" + field + "\"");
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

Result<GroundSurfaces> ParseGroundSurfaces(const Value& doc, std::string_view file) {
  using R = Result<GroundSurfaces>;
  Reader r{std::string(file), {}};
  if (!doc.IsRecord()) {
    r.Fail("expected an object of ground materials");
    return R::Fail(r.error);
  }
  GroundSurfaces out;
  for (const auto& [ground, v] : doc.AsRecord()) {
    if (!v.IsRecord()) {
      r.Fail("\"" + ground + "\" must be an object");
      return R::Fail(r.error);
    }
    GroundSurface g;
    for (const auto& [key, value] : v.AsRecord()) {
      const std::string name = ground + "." + key;
      bool ok = key == "gripFactor"      ? r.Number(value, name, g.gripFactor)
                : key == "rollingFactor" ? r.Number(value, name, g.rollingFactor)
                                         : r.Fail("unknown key \"" + name + "\"");
      if (!ok) return R::Fail(r.error);
    }
    if (!(g.gripFactor > 0) || !(g.rollingFactor >= 0)) {
      r.Fail("\"" + ground + "\": gripFactor must be above 0 and rollingFactor at least 0");
      return R::Fail(r.error);
    }
    out[ground] = g;
  }
  return out;
}

}  // namespace muatan
