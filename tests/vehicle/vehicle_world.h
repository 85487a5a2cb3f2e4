#pragma once
// A fixed-step world for driving: an engine on an empty scene, a ground (level, or a slope rising
// toward +z) made of one square mesh, and the truck built from a model's settings in the game's
// assets, stepped by whole frames of 1/60 s with the controls held; or the truck's template with
// its scripts, driven by the engine's input axes.

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/engine.h"
#include "support/test_world.h"
#include "vehicle/kendaraan.h"
#include "vehicle/register.h"
#include "physics/truck_vehicle.h"
#include "scene/data_file.h"

namespace muatan::testing {

inline nlohmann::json GameAssetJson(const std::string& relative) {
  std::ifstream in(std::string(MUATAN_ASSET_DIR) + "/" + relative);
  if (!in) throw std::runtime_error("no asset " + relative);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

// Text as a data file's value; throws when it does not read.
inline Value DataValue(const std::string& text) {
  Result<Value> v = ParseValueText(text);
  if (!v) throw std::runtime_error(v.Error());
  return std::move(*v);
}

inline std::string GameAssetBytes(const std::string& relative) {
  std::ifstream in(std::string(MUATAN_ASSET_DIR) + "/" + relative, std::ios::binary);
  if (!in) throw std::runtime_error("no asset " + relative);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline VehicleSettings ModelSettings(const std::string& model) {
  Result<VehicleSettings> s = ParseVehicleSettings(DataValue(GameAssetBytes("vehicles/" + model + ".json")), model);
  if (!s) throw std::runtime_error(s.Error());
  return *s;
}

inline GroundSurfaces GameSurfaces() {
  Result<GroundSurfaces> g = ParseGroundSurfaces(DataValue(GameAssetBytes("vehicles/Permukaan.json")), "Permukaan");
  if (!g) throw std::runtime_error(g.Error());
  return *g;
}

// A level square of ground 4 km wide, turned by `tilt`: a mesh, as the maps' ground is (the
// world ray cast finds a mesh's triangles exactly, where Bullet's cast against a box kilometres
// wide is off by centimetres).
inline SceneNode& AddGround(Engine& engine, Quat tilt = {}) {
  SceneNode* ground = engine.CreateNode("Ground").Get();
  ground->SetRotation(tilt);
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Ground";
  constexpr int kCells = 80;
  constexpr float kCellM = 50, kHalfM = kCells * kCellM / 2;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) mesh->positions.push_back({static_cast<float>(i) * kCellM - kHalfM, 0, static_cast<float>(j) * kCellM - kHalfM});
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const auto at = [&](int di, int dj) { return static_cast<uint32_t>((j + dj) * (kCells + 1) + i + di); };
      for (uint32_t k : {at(0, 0), at(1, 1), at(1, 0), at(0, 0), at(0, 1), at(1, 1)}) mesh->indices.push_back(k);
    }
  mesh->RecalculateBounds();
  MeshCollider& collider = ground->Add<MeshCollider>();
  collider.mesh = mesh;
  engine.GetPhysics().Attach(collider);
  return *ground;
}

struct VehicleWorld {
  TestWorld w;
  SceneNode* ground = nullptr;
  SceneNode* truck = nullptr;
  std::unique_ptr<TruckVehicle> vehicle;

  // `slopeDeg` tilts the ground so that it rises toward +z; `groundMaterial` names the ground's
  // material ("" for none, which drives as a road).
  explicit VehicleWorld(float slopeDeg = 0, const std::string& groundMaterial = "", const std::string& model = "APF") {
    w.assets.Scene("Empty", R"({"nodes": []})");
    w.Start();
    if (!w.engine->LoadSceneNow("Empty")) throw std::runtime_error("no scene");
    const Quat tilt = Quat::Euler(-slopeDeg, 0, 0);
    ground = &AddGround(E(), tilt);
    if (!groundMaterial.empty()) {
      auto material = std::make_shared<RenderMaterial>();
      material->name = groundMaterial;
      ground->Add<MeshRenderer>().materials = {material};
    }
    truck = E().CreateNode("Truk").Get();
    truck->SetRotation(tilt);
    truck->SetPosition(tilt * Vec3{0, 0.05f, 0});
    BoxCollider& body = truck->Add<BoxCollider>();
    body.centre = {0, 1.9f, 0};
    body.size = {2.6f, 2.6f, 8.5f};
    P().Attach(body);
    RigidBody& rb = truck->Add<RigidBody>();
    rb.angularDamping = 0.1f;
    rb.frictionCoefficient = 0.5f;
    P().Attach(rb);
    vehicle = std::make_unique<TruckVehicle>(P(), rb, ModelSettings(model), GameSurfaces());
  }
  Engine& E() { return *w.engine; }
  Physics& P() { return w.engine->GetPhysics(); }

  void Run(float seconds, VehicleControls controls = {}) {
    w.Step(seconds, [&] {
      if (vehicle) vehicle->SetControls(controls);
    });
  }
  // Runs until `done` holds or `seconds` have passed; the seconds it took, or -1.
  template <class F>
  float RunUntil(float seconds, VehicleControls controls, F done) {
    const int frames = static_cast<int>(seconds * 60 + 0.5f);
    for (int i = 0; i < frames; ++i) {
      if (done()) return static_cast<float>(i) / 60;
      vehicle->SetControls(controls);
      E().RunFrame();
    }
    return done() ? seconds : -1;
  }
  float SpeedKmh() const { return vehicle->Readout().forwardSpeedMps * 3.6f; }
  // How upright the truck is: 1 level, 0 on its side, -1 on its roof.
  float Uprightness() const { return Dot(truck->Rotation() * Vec3{0, 1, 0}, {0, 1, 0}); }
  float HeadingDeg() const {
    const Vec3 f = truck->Forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
  }
};

// A driving truck from a template, as the game's driving base carries it: its driving script, its
// odometer and its sounds (the engine, knocks and the tyres), on a level ground.
struct TruckScriptWorld {
  TestWorld w;
  SceneNode* truck = nullptr;

  explicit TruckScriptWorld(int start2000 = 0, int start4000 = 0) {
    RegisterVehicleScripts(w.registry);
    w.assets.Write("vehicles/APF.json", GameAssetJson("vehicles/APF.json").dump());
    for (const char* clip : {"mesin_loop", "benturan", "ban_decit"})
      w.assets.Write(std::string("sounds/") + clip + ".wav", GameAssetBytes(std::string("sounds/") + clip + ".wav"));
    w.assets.Scene("Empty", R"({"nodes": []})");
    w.assets.Prefab("Truk", R"({"nodes": [{"path": "/Truk", "tag": "Player",
      "components": {"BoxCollider": {"centre": [0, 1.9, 0], "size": [2.6, 2.6, 8.5]}, "RigidBody": {}},
      "scripts": [{"class": "Kendaraan", "fields": {"model": "APF"}}, {"class": "PencatatJarak"}]},
      {"path": "/Truk/Model"}, {"path": "/Truk/Model/Roda"}, {"path": "/Truk/Model/Roda/DepanKanan"},
      {"path": "/Truk/Model/Roda/BelakangKanan"}, {"path": "/Truk/Model/Roda/DepanKiri"},
      {"path": "/Truk/Model/Roda/BelakangKiri"},
      {"path": "/Truk/SuaraMesin", "components": {"AudioSource": {"clip": "mesin_loop", "loop": true, "playOnCreate": true}},
       "scripts": [{"class": "SuaraMesin", "fields": {"klipBentur": "benturan", "ban": "/Truk/SuaraBan"}}]},
      {"path": "/Truk/SuaraBan", "components": {"AudioSource": {"clip": "ban_decit", "volume": 0, "loop": true,
       "playOnCreate": true}}}]})");
    w.prefs.SetInt("HadiahJarak2000", start2000);
    w.prefs.SetInt("HadiahJarak4000", start4000);
    w.Start();
    if (!w.engine->LoadSceneNow("Empty")) throw std::runtime_error("no scene");
    AddGround(*w.engine);
    truck = w.engine->Instantiate(PrefabRef{"Truk", w.engine->GetAssets().Prefab("Truk")}, {0, 0.05f, 0}, {}).Get();
    if (!truck) throw std::runtime_error("no truck");
  }
  Kendaraan& K() { return *truck->GetScript<Kendaraan>(); }
  void Drive(float seconds, float pedal) {
    w.engine->GetInput().SetAxis("Vertical", pedal);
    w.engine->RunFrames(static_cast<int>(seconds * 60));
    w.engine->GetInput().SetAxis("Vertical", 0);
  }
};

}  // namespace muatan::testing
