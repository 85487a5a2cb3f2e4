// One physics step of the timber map ("MainScene" with "Map1": the truck's box as a dynamic body
// driving back and forth, the ground and forest meshes, every mission zone) through the game's physics,
// against the same world built directly on Bullet and stepped bare, side by side in one run.
//
//   build/default/bench/physics_bench
//
// The bare worlds are made from the loaded game world, object by object, in the same order and
// with the same shapes; the game's step also moves still colliders to their nodes, gathers the
// zone entries and writes the truck's pose back to its node. Two bare worlds: one with the game's
// pairing (zones meet the ground too), and one where zones meet only the truck, the least a
// hand-made world would do.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/game.h"
#include "bare_world.h"
#include "engine/engine.h"
#include "physics/physics.h"

namespace muatan {
namespace {

constexpr float kStep = 1.0f / 60.0f;

RigidBodySettings TruckSettings() {
  RigidBodySettings s;
  s.massKg = 3000;
  s.centreOfMassM = {0, 1.2f, 0};
  s.frictionCoefficient = 0.8f;
  return s;
}

// The truck's velocity at step i: back and forth along its length, 16 m each way at up to 8 m/s,
// the same in every world.
btVector3 Drive(uint64_t i, Vec3 forward, float vy) {
  const float speed = 8 * std::cos(static_cast<float>(i) * kStep * 0.5f);
  return {forward.x * speed, vy, forward.z * speed};
}

template <class F>
void ForEachNode(SceneNode& n, const F& f) {
  f(n);
  for (const auto& c : n.Children()) ForEachNode(*c, f);
}

struct TimberMap {
  Log log;
  PrefStore prefs{log};
  ClassRegistry registry;
  std::unique_ptr<Engine> engine;
  SceneNode* truck = nullptr;
  Vec3 forward;

  TimberMap() {
    RegisterAllScripts(registry);
    prefs.SetString("PilihMisi", "kayu");
    engine = std::make_unique<Engine>(log, prefs, registry);
    if (!engine->LoadSceneNow("MainScene") || !engine->LoadSceneNow("Map1", LoadMode::Additive)) return;
    engine->RunFrames(2);
    Each([&](SceneNode& n) {
      if (n.CompareTag("Player") && n.Get<BoxCollider>()) truck = &n;
    });
    if (!truck) return;
    // The game's truck drives on its wheels (vehicle_bench measures that); here a box of its size
    // in its place is pushed about, and the truck itself is put aside.
    SceneNode& game = *truck;
    truck = engine->CreateNode("TrukKotak").Get();
    truck->SetPosition(game.Position());
    truck->SetRotation(game.Rotation());
    truck->SetTag("Player");
    BoxCollider& box = truck->Add<BoxCollider>();
    box.centre = game.Get<BoxCollider>()->centre;
    box.size = game.Get<BoxCollider>()->size;
    engine->GetPhysics().Attach(box);
    game.SetActive(false);
    forward = truck->Forward();
    RigidBody& body = truck->Add<RigidBody>();
    static_cast<RigidBodySettings&>(body) = TruckSettings();
    engine->GetPhysics().Attach(body);
    engine->GetPhysics().Step(kStep);
  }
  void Each(const std::function<void(SceneNode&)>& f) const {
    for (const auto& s : engine->LoadedScenes())
      for (const auto& r : s->Roots()) ForEachNode(*r, f);
    for (const auto& r : engine->KeptScene().Roots()) ForEachNode(*r, f);
  }
};


void BM_GamePhysicsStep(benchmark::State& state) {
  TimberMap map;
  if (!map.truck) {
    state.SkipWithError("the timber map or its truck did not load");
    return;
  }
  Physics& physics = map.engine->GetPhysics();
  const RigidBody& body = *map.truck->Get<RigidBody>();
  uint64_t i = 0;
  for (auto _ : state) {
    const btVector3 v = Drive(i++, map.forward, physics.LinearVelocity(body).y);
    physics.SetVelocity(body, {v.x(), v.y(), v.z()}, {0, 0, 0});
    benchmark::DoNotOptimize(physics.Step(kStep));
  }
  state.counters["truck_y"] = map.truck->Position().y;
}
BENCHMARK(BM_GamePhysicsStep);

void BareStep(benchmark::State& state, bool zonesMeetGround) {
  TimberMap map;
  if (!map.truck) {
    state.SkipWithError("the timber map or its truck did not load");
    return;
  }
  bench::BareWorld bare([&](const std::function<void(SceneNode&)>& f) { map.Each(f); }, map.truck, TruckSettings(),
                        zonesMeetGround);
  uint64_t i = 0;
  for (auto _ : state) {
    const btVector3 v = Drive(i++, map.forward, bare.truck->getLinearVelocity().y());
    bare.truck->setLinearVelocity(v);
    bare.truck->setAngularVelocity({0, 0, 0});
    bare.truck->activate(true);
    benchmark::DoNotOptimize(bare.world.stepSimulation(kStep, 0, kStep));
  }
  state.counters["truck_y"] = bare.truck->getWorldTransform().getOrigin().y() - TruckSettings().centreOfMassM.y;
}

void BM_BareBulletStep(benchmark::State& state) { BareStep(state, true); }
BENCHMARK(BM_BareBulletStep);

void BM_BareBulletStepZonesMeetOnlyTheTruck(benchmark::State& state) { BareStep(state, false); }
BENCHMARK(BM_BareBulletStepZonesMeetOnlyTheTruck);

}  // namespace
}  // namespace muatan

BENCHMARK_MAIN();
