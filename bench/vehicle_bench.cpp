// The truck driving in the timber map ("MainScene" with "Map1", the forests grown): one physics
// step of the game (its vehicle's wheel rays through the world ray cast, the drivetrain, the zone
// entries, the pose written back) against the same ground, zones and truck on bare Bullet with
// Bullet's raycast vehicle, wheel rays by Bullet's own ray test (two bare worlds: the game's
// pairing, where zones meet the ground too, and zones meeting only the truck); and the whole
// headless frame of the game against those bare steps. Side by side in one run:
//
//   build/default/bench/vehicle_bench
//
// Both trucks drive in wide circles on the flat ground around the spawn point, on four wheels.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/game.h"
#include "bare_world.h"
#include "base/services.h"
#include "engine/engine.h"
#include "vehicle/kendaraan.h"

namespace muatan {
namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kSteer = 0.3f, kPedal = 0.5f;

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
  Kendaraan* driver = nullptr;

  TimberMap() {
    RegisterAllScripts(registry);
    prefs.SetString("PilihMisi", "kayu");
    engine = std::make_unique<Engine>(log, prefs, registry);
    if (!engine->LoadSceneNow("MainScene") || !engine->LoadSceneNow("Map1", LoadMode::Additive)) return;
    engine->GetInput().SetAxis("Horizontal", kSteer);
    engine->GetInput().SetAxis("Vertical", kPedal);
    // The forests grow after a second; the truck gets going meanwhile.
    engine->RunFrames(120);
    driver = engine->FindScript<Kendaraan>();
    if (driver && driver->Vehicle()) truck = &driver->Node();
  }
  void Each(const std::function<void(SceneNode&)>& f) const {
    for (const auto& s : engine->LoadedScenes())
      for (const auto& r : s->Roots()) ForEachNode(*r, f);
    for (const auto& r : engine->KeptScene().Roots()) ForEachNode(*r, f);
  }
};

// Wheel rays by Bullet's own ray test: the nearest hit that is neither the truck nor a zone.
struct BareWheelRays : btVehicleRaycaster {
  btCollisionWorld& world;
  const btCollisionObject* chassis = nullptr;
  explicit BareWheelRays(btCollisionWorld& w) : world(w) {}
  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject* skip;
    Callback(const btVector3& from, const btVector3& to, const btCollisionObject* s)
        : ClosestRayResultCallback(from, to), skip(s) {
      // Cast as the truck's wheels: what meets the truck, the ground among it.
      m_collisionFilterGroup = 4;
      m_collisionFilterMask = 1 | 2;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return o != skip && o->hasContactResponse() && ClosestRayResultCallback::needsCollision(proxy);
    }
  };
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    Callback cb(from, to, chassis);
    world.rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
  }
};

// The same vehicle on Bullet's own raycast vehicle, in the same objects on Bullet alone.
struct BareWorld : bench::BareWorld {
  BareWheelRays rays{world};
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<btRaycastVehicle> vehicle;

  BareWorld(const TimberMap& map, bool zonesMeetGround)
      : bench::BareWorld([&](const std::function<void(SceneNode&)>& f) { map.Each(f); }, map.truck,
                         *map.truck->Get<RigidBody>(), zonesMeetGround, true) {
    if (!truck) return;
    const VehicleSettings& s = map.driver->Vehicle()->Settings();
    tuning.m_suspensionStiffness = s.suspensionStiffness;
    tuning.m_suspensionCompression = s.suspensionCompressionDamping;
    tuning.m_suspensionDamping = s.suspensionRelaxationDamping;
    tuning.m_maxSuspensionTravelCm = s.maxSuspensionTravelM * 100;
    tuning.m_frictionSlip = s.tyreGrip;
    tuning.m_maxSuspensionForce = s.maxSuspensionForceN;
    rays.chassis = truck.get();
    vehicle = std::make_unique<btRaycastVehicle>(tuning, truck.get(), &rays);
    vehicle->setCoordinateSystem(0, 1, 2);
    const Vec3 com = map.truck->Get<RigidBody>()->centreOfMassM;
    const float lift = s.suspensionRestLengthM - 9.81f / (static_cast<float>(s.wheels.size()) * s.suspensionStiffness);
    for (const WheelSettings& w : s.wheels) {
      const Vec3 hard = w.positionM + Vec3{0, lift, 0} - com;
      btWheelInfo& info = vehicle->addWheel({hard.x, hard.y, hard.z}, {0, -1, 0}, {-1, 0, 0}, s.suspensionRestLengthM,
                                            s.wheelRadiusM, tuning, w.steered);
      info.m_rollInfluence = s.rollInfluence;
    }
    world.addAction(vehicle.get());
  }
  ~BareWorld() {
    if (vehicle) world.removeAction(vehicle.get());
  }
};

void BM_GameVehicleStep(benchmark::State& state) {
  TimberMap map;
  if (!map.truck) {
    state.SkipWithError("the timber map or its truck did not load");
    return;
  }
  Physics& physics = map.engine->GetPhysics();
  for (auto _ : state) benchmark::DoNotOptimize(physics.Step(kStep));
  state.counters["entries"] = static_cast<double>(physics.EntryCount());
  state.counters["speed_kmh"] = map.driver->Vehicle()->Readout().forwardSpeedMps * 3.6f;
  state.counters["wheels_on_ground"] = map.driver->Vehicle()->Readout().wheelsOnGround;
}
BENCHMARK(BM_GameVehicleStep);

void BareVehicleStep(benchmark::State& state, bool zonesMeetGround) {
  TimberMap map;
  if (!map.truck) {
    state.SkipWithError("the timber map or its truck did not load");
    return;
  }
  BareWorld bare(map, zonesMeetGround);
  // Held at the speed the game's truck has when the run starts, and turned as its steering turns
  // at that speed.
  const float holdKmh = map.driver->Vehicle()->Readout().forwardSpeedMps * 3.6f;
  const VehicleSettings& s = map.driver->Vehicle()->Settings();
  const float steerRad = kSteer * SteerLockDeg(s, holdKmh) * kDegToRad;
  const RigidBody& body = *map.truck->Get<RigidBody>();
  const Vec3 v = map.engine->GetPhysics().LinearVelocity(body), w = map.engine->GetPhysics().AngularVelocity(body);
  bare.truck->setLinearVelocity({v.x, v.y, v.z});
  bare.truck->setAngularVelocity({w.x, w.y, w.z});
  for (auto _ : state) {
    const bool slow = bare.vehicle->getCurrentSpeedKmHour() < holdKmh;
    for (int i = 0; i < bare.vehicle->getNumWheels(); ++i) {
      const WheelSettings& wheel = s.wheels[static_cast<size_t>(i)];
      bare.vehicle->applyEngineForce(wheel.driven && slow ? 2000 : 0, i);
      bare.vehicle->setSteeringValue(wheel.steered ? steerRad : 0, i);
    }
    benchmark::DoNotOptimize(bare.world.stepSimulation(kStep, 0, kStep));
  }
  state.counters["speed_kmh"] = bare.vehicle->getCurrentSpeedKmHour();
  int onGround = 0;
  for (int i = 0; i < bare.vehicle->getNumWheels(); ++i) onGround += bare.vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
  state.counters["wheels_on_ground"] = onGround;
}

// As the game pairs its objects (zones meet the ground too), and as the least a hand-made world
// would do (zones meet only the truck).
void BM_BareBulletVehicleStep(benchmark::State& state) { BareVehicleStep(state, true); }
BENCHMARK(BM_BareBulletVehicleStep);
void BM_BareBulletVehicleStepZonesMeetOnlyTheTruck(benchmark::State& state) { BareVehicleStep(state, false); }
BENCHMARK(BM_BareBulletVehicleStepZonesMeetOnlyTheTruck);

void BM_GameHeadlessFrame(benchmark::State& state) {
  TimberMap map;
  if (!map.truck) {
    state.SkipWithError("the timber map or its truck did not load");
    return;
  }
  for (auto _ : state) map.engine->RunFrame();
  state.counters["speed_kmh"] = map.driver->Vehicle()->Readout().forwardSpeedMps * 3.6f;
}
BENCHMARK(BM_GameHeadlessFrame);

}  // namespace
}  // namespace muatan

BENCHMARK_MAIN();
