#include "vehicle/kendaraan.h"

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/engine.h"
#include "missions/muatan_manager.h"
#include "scene/data_file.h"

namespace muatan {

namespace {

// The file's values, or nullopt with the error logged; a missing file is an error only when `needed`.
std::optional<Value> ReadSettingsFile(Engine& engine, const std::filesystem::path& path, bool needed) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (needed) engine.GetLog().Error("vehicle settings " + path.string() + " could not be read; driving on the built-in settings");
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  Result<Value> doc = ParseValueText(text.str());
  if (!doc) {
    engine.GetLog().Error(path.string() + " is not valid JSON; driving on the built-in settings");
    return std::nullopt;
  }
  return std::move(*doc);
}

// Only letters, digits, '_' and '-' pass, so a model name holds no dot or path separator and names
// a file directly in the vehicles folder. An empty name fails.
bool SafeName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

}  // namespace

VehicleSettings ReadVehicleSettings(Engine& engine, std::string_view model) {
  if (!SafeName(model)) {
    engine.GetLog().Error("vehicle model \"" + std::string(model) + "\" is not a settings name; driving on the built-in settings");
    return {};
  }
  const std::filesystem::path path = engine.GetAssets().Root() / "vehicles" / (std::string(model) + ".json");
  std::optional<Value> doc = ReadSettingsFile(engine, path, true);
  if (!doc) return {};
  Result<VehicleSettings> s = ParseVehicleSettings(*doc, path.string());
  if (!s) {
    engine.GetLog().Error(s.Error() + "; driving on the built-in settings");
    return {};
  }
  return *s;
}

GroundSurfaces ReadGroundSurfaces(Engine& engine) {
  const std::filesystem::path path = engine.GetAssets().Root() / "vehicles" / "Permukaan.json";
  std::optional<Value> doc = ReadSettingsFile(engine, path, false);
  if (!doc) return {};
  Result<GroundSurfaces> g = ParseGroundSurfaces(*doc, path.string());
  if (!g) {
    engine.GetLog().Error(g.Error() + "; every ground drives as a road");
    return {};
  }
  return *g;
}

void Kendaraan::Register(ClassBuilder<Kendaraan>& c) {
  c.Field("model", &Kendaraan::model)
      .State("kecepatanKmh", &Kendaraan::kecepatanKmh)
      .State("rpm", &Kendaraan::rpm)
      .State("gigi", &Kendaraan::gigi)
      .State("muatanKg", &Kendaraan::muatanKg)
      .State("jarakM", &Kendaraan::jarakM)
      .State("benturanNs", &Kendaraan::benturanNs)
      .Method("Tombol_Balikkan", &Kendaraan::Tombol_Balikkan);
}

void Kendaraan::OnCreate() {
  RigidBody* body = Node().Get<RigidBody>();
  if (!body) {
    GetEngine().GetLog().Error("Kendaraan on " + Node().Path() + ": the node has no RigidBody, so the truck cannot drive");
    return;
  }
  vehicle_ = std::make_unique<TruckVehicle>(GetEngine().GetPhysics(), *body, ReadVehicleSettings(GetEngine(), model),
                                            ReadGroundSurfaces(GetEngine()));
  // One entry is pushed for every settings wheel, even when no node is drawn for it, because
  // OnLateFrame uses the same index for wheels_ and for the vehicle's Wheel(i).
  for (const WheelSettings& w : vehicle_->Settings().wheels) {
    SceneNode* drawn = w.node.empty() ? nullptr : Node().Find(w.node);
    if (!w.node.empty() && !drawn)
      GetEngine().GetLog().Warning("Kendaraan on " + Node().Path() + ": no wheel " + w.node + " to turn");
    wheels_.push_back(drawn ? drawn->Self() : NodeRef{});
  }
  WeighCargo();
}

void Kendaraan::OnLateFrame() {
  if (!vehicle_) return;
  for (size_t i = 0; i < wheels_.size(); ++i) {
    SceneNode* drawn = wheels_[i].Get();
    if (!drawn) continue;
    const WheelPose p = vehicle_->Wheel(i);
    drawn->SetPosition(Node().TransformPoint(p.centreM));
    // Read right to left: the wheel rolls about its axle first, then steers, then takes the
    // truck's rotation. Swapping roll and steer would tilt the steering axis as the wheel turns.
    drawn->SetRotation(Node().Rotation() * Quat::Euler(0, p.steerDeg, 0) * Quat::Euler(p.spinDeg, 0, 0));
  }
}

void Kendaraan::OnFrame() {
  if (!vehicle_) return;
  const Input& input = GetEngine().GetInput();
  vehicle_->SetControls({input.GetAxis("Horizontal"), input.GetAxis("Vertical"), input.GetKey("Space")});
  recovery_.Watch(GetEngine(), Node(), *vehicle_, input.GetAxis("Vertical"), GetEngine().Time().deltaTime);
  if (input.GetKeyDown("R")) Tombol_Balikkan();
  WeighCargo();
  const VehicleReadout r = vehicle_->Readout();
  kecepatanKmh = r.forwardSpeedMps * 3.6f;
  rpm = r.engineRpm;
  gigi = r.gear;
  jarakM = static_cast<float>(r.distanceM);
  benturanNs = vehicle_->TakeImpactNs();
}

void Kendaraan::Tombol_Balikkan() {
  if (vehicle_) recovery_.Recover(GetEngine(), Node(), *vehicle_);
}

// Callers must have checked vehicle_, which is used here without a test. With no MuatanManager on
// the node the load is 0.
void Kendaraan::WeighCargo() {
  // The cargo the truck shows is the cargo it carries.
  const MuatanManager* cargo = Node().GetScript<MuatanManager>();
  float kg = 0;
  if (cargo) {
    const VehicleSettings& s = vehicle_->Settings();
    // Cargo i weighs cargoMassKg[i]; the loop stops at the shorter list, so cargo beyond the table
    // adds nothing.
    for (size_t i = 0; i < cargo->jenis_muatan.size() && i < std::size(s.cargoMassKg); ++i)
      if (const SceneNode* shown = cargo->jenis_muatan[i].Get(); shown && shown->ActiveSelf()) kg += s.cargoMassKg[i];
  }
  // This runs every frame, but the body's mass and centre of mass are rewritten only when the load
  // changes.
  if (kg != vehicle_->CargoMassKg()) vehicle_->SetCargoMassKg(kg);
  muatanKg = kg;
}

}  // namespace muatan
