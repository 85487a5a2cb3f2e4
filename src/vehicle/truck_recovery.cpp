#include "vehicle/truck_recovery.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "base/log.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "physics/physics.h"
#include "physics/truck_vehicle.h"
#include "physics/world_queries.h"
#include "scene/box_collider.h"

namespace muatan {

namespace {

// The body of a truck whose template gives it no box.
constexpr Vec3 kBodyCentreM{0, 1.9f, 0}, kBodyHalfM{1.3f, 1.3f, 4.25f};
// How far round the body a place must be clear, sideways and above.
constexpr float kClearMarginM = 0.3f;
// Candidate places along the roads, this far apart, and how many are tried before giving up.
constexpr float kRoadStepM = 2;
constexpr size_t kMaxRoadTries = 400;
// A place on the road is looked for this far above and below its centre line.
constexpr float kSurfaceSearchM = 3;

std::string Where(Vec3 p) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(1);
  s << p.x << " " << p.y << " " << p.z;
  return s.str();
}

float HeadingOf(const SceneNode& node) {
  const Vec3 f = node.Forward();
  return std::hypot(f.x, f.z) > 1e-4f ? std::atan2(f.x, f.z) * kRadToDeg : 0;
}

float AngleApartDeg(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180 ? 360 - d : d;
}

// The truck's body in its own space: its box collider.
void BodyBox(const SceneNode& truck, Vec3& centre, Vec3& half) {
  const BoxCollider* box = truck.Get<BoxCollider>();
  if (!box || box->trigger) {
    centre = kBodyCentreM;
    half = kBodyHalfM;
    return;
  }
  centre = box->centre;
  half = Vec3{std::fabs(box->size.x), std::fabs(box->size.y), std::fabs(box->size.z)} * 0.5f;
}

}  // namespace

void RuasJalan::Register(ClassBuilder<RuasJalan>& c) { c.Field("titik", &RuasJalan::titik); }

std::vector<RoadStretch> RoadStretches(Engine& engine) {
  std::vector<RoadStretch> out;
  const ClassInfo* cls = ClassesOf(engine).Find(RuasJalan::kClassName);
  if (!cls) return out;
  for (SceneScript* s : ScriptsOf(engine, *cls)) {
    const auto& road = static_cast<const RuasJalan&>(*s);
    const SceneNode& node = road.Node();
    if (!node.ActiveInHierarchy()) continue;
    for (size_t i = 1; i < road.titik.size(); ++i)
      out.push_back({node.TransformPoint(road.titik[i - 1]), node.TransformPoint(road.titik[i])});
  }
  return out;
}

std::optional<float> DistanceToRoadM(Engine& engine, Vec3 p) {
  std::optional<float> nearest;
  for (const RoadStretch& s : RoadStretches(engine)) {
    const float ax = s.b.x - s.a.x, az = s.b.z - s.a.z, px = p.x - s.a.x, pz = p.z - s.a.z;
    const float length2 = ax * ax + az * az;
    const float t = length2 > 0 ? std::clamp((px * ax + pz * az) / length2, 0.0f, 1.0f) : 0;
    const float d = std::hypot(px - ax * t, pz - az * t);
    if (std::isfinite(d)) nearest = nearest ? std::min(*nearest, d) : d;
  }
  return nearest;
}

std::optional<float> WorldFloorY(Engine& engine) {
  const std::optional<float> lowest = LowestStillMeshY(PhysicsOf(engine));
  if (!lowest) return std::nullopt;
  return *lowest - kFloorDepthM;
}

bool PlaceIsClear(Engine& engine, const SceneNode& truck, const TruckPlace& place) {
  Physics& physics = PhysicsOf(engine);
  Vec3 centre, half;
  BodyBox(truck, centre, half);
  const Quat turn = Quat::Euler(0, place.headingDeg, 0);
  const Vec3 at = place.position + Vec3{0, TruckVehicle::kPlaceLiftM, 0} + turn * centre;
  // Widened sideways and upward; its floor stays where the body's is, clear of the ground.
  const Vec3 probeHalf{half.x + kClearMarginM, half.y + kClearMarginM / 2, half.z + kClearMarginM};
  return !BoxOverlapsSolid(physics, at + Vec3{0, kClearMarginM / 2, 0}, turn, probeHalf, truck.Get<RigidBody>());
}

std::optional<TruckPlace> NearestClearRoad(Engine& engine, const SceneNode& truck, Vec3 from, float headingDeg) {
  struct Candidate {
    float distance2;
    Vec3 at;
    float headingDeg;
  };
  std::vector<Candidate> candidates;
  for (const RoadStretch& s : RoadStretches(engine)) {
    const Vec3 along = s.b - s.a;
    const float length = std::hypot(along.x, along.z);
    if (!(length > 0) || !std::isfinite(length)) continue;
    float heading = std::atan2(along.x, along.z) * kRadToDeg;
    if (AngleApartDeg(heading, headingDeg) > 90) heading += heading > 0 ? -180 : 180;
    const int steps = std::max(1, static_cast<int>(std::ceil(length / kRoadStepM)));
    for (int k = 0; k <= steps; ++k) {
      const Vec3 p = s.a + along * (static_cast<float>(k) / static_cast<float>(steps));
      const float dx = p.x - from.x, dz = p.z - from.z;
      candidates.push_back({dx * dx + dz * dz, p, heading});
    }
  }
  // Stable: of two places as near, the one of the earlier road.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.distance2 < b.distance2; });
  Physics& physics = PhysicsOf(engine);
  RayFilter filter;
  filter.ignore = &truck;
  for (size_t i = 0; i < candidates.size() && i < kMaxRoadTries; ++i) {
    TruckPlace place{candidates[i].at, candidates[i].headingDeg};
    RayHit hit;
    if (physics.RayCast(place.position + Vec3{0, kSurfaceSearchM, 0}, {0, -1, 0}, 2 * kSurfaceSearchM, hit, filter))
      place.position.y = hit.point.y;
    if (PlaceIsClear(engine, truck, place)) return place;
  }
  return std::nullopt;
}

void TruckRecovery::Watch(Engine& engine, SceneNode& truck, TruckVehicle& vehicle, float pedal, float seconds) {
  const float kmh = std::fabs(vehicle.Readout().forwardSpeedMps) * 3.6f;
  wedgedS_ = std::fabs(pedal) >= 0.9f && kmh < kWedgedKmh ? wedgedS_ + seconds : 0;
  // The floor is looked up again every second: maps come and go under the truck.
  if (--framesToFloor_ <= 0) {
    floorY_ = WorldFloorY(engine);
    framesToFloor_ = 60;
  }
  if (!floorY_ || truck.Position().y >= *floorY_ - TruckVehicle::kPlaceLiftM) {
    if (floorY_ && truck.Position().y > *floorY_ + 1) heldAtFloor_ = false;
    return;
  }
  const Vec3 fell = truck.Position();
  if (std::optional<TruckPlace> road = NearestClearRoad(engine, truck, fell, HeadingOf(truck))) {
    vehicle.PlaceAt(road->position, road->headingDeg);
    wedgedS_ = 0;
    heldAtFloor_ = false;
    LogOf(engine).Warning("the truck fell below the world at " + Where(fell) + "; put back on the road at " +
                            Where(road->position));
    return;
  }
  // No road to go to: held at the floor rather than falling on, and said once.
  vehicle.PlaceAt({fell.x, *floorY_ - TruckVehicle::kPlaceLiftM, fell.z}, HeadingOf(truck));
  if (!heldAtFloor_)
    LogOf(engine).Error("the truck fell below the world at " + Where(fell) + " and no road is clear to put it on");
  heldAtFloor_ = true;
}

TruckRecovery::Outcome TruckRecovery::Recover(Engine& engine, SceneNode& truck, TruckVehicle& vehicle) {
  const float heading = HeadingOf(truck);
  const Vec3 at = truck.Position();
  const bool wedged = Wedged();
  wedgedS_ = 0;
  const std::optional<float> floor = WorldFloorY(engine);
  const bool fallen = floor && at.y < *floor;
  if (!wedged && !fallen) {
    // Righted where it is: on the ground under the middle of its body.
    Vec3 centre, half;
    BodyBox(truck, centre, half);
    RayFilter filter;
    filter.ignore = &truck;
    RayHit hit;
    if (PhysicsOf(engine).RayCast(truck.TransformPoint(centre), {0, -1, 0}, 100, hit, filter)) {
      const TruckPlace here{{at.x, hit.point.y, at.z}, heading};
      if (PlaceIsClear(engine, truck, here)) {
        vehicle.PlaceAt(here.position, here.headingDeg);
        return Outcome::InPlace;
      }
    }
  }
  if (std::optional<TruckPlace> road = NearestClearRoad(engine, truck, at, heading)) {
    vehicle.PlaceAt(road->position, road->headingDeg);
    LogOf(engine).Info("the truck was stuck at " + Where(at) + "; put on the road at " + Where(road->position));
    return Outcome::OnRoad;
  }
  vehicle.PutBackOnWheels();
  return Outcome::Nowhere;
}

}  // namespace muatan
