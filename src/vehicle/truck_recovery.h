#pragma once
// Getting a truck unstuck. "R" puts the truck back on its wheels where it is (upright, its heading
// kept, lifted clear of the ground) when that place is clear; when it is not (the truck is in a
// wall or against a post), or the truck has been held at a standstill at full throttle, it is put
// on the nearest free stretch of road instead, facing along the road. A truck that falls below the
// world's floor (a few metres under the lowest ground of the loaded maps) is put back on the road
// by itself.
//
// The roads are the maps' own: each road of a map's places carries a RuasJalan with its centre
// line, points on the road's surface in order (written by the model generator).

#include <optional>
#include <string_view>
#include <vector>

#include "base/math.h"
#include "scene/class_registry.h"

namespace muatan {

class Engine;
class TruckVehicle;

class RuasJalan : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "RuasJalan";
  static void Register(ClassBuilder<RuasJalan>& c);

  std::vector<Vec3> titik;  // the road's centre line on its surface, in the node's space
};

// One straight piece of a road's centre line, in world space.
struct RoadStretch {
  Vec3 a, b;
};

// Where a truck is put: its origin (at the bottom of its wheels) and its heading.
struct TruckPlace {
  Vec3 position;
  float headingDeg = 0;
};

// The stretches of every live road.
std::vector<RoadStretch> RoadStretches(Engine& engine);
// How far `p` lies from the nearest road's centre line, across the ground (its height aside);
// nullopt when there is no road.
std::optional<float> DistanceToRoadM(Engine& engine, Vec3 p);

// The height below which nothing of the world remains: kFloorDepthM under the lowest still mesh
// collider in the world (the ground, the roads, the yards); nullopt when there is none.
inline constexpr float kFloorDepthM = 5;
std::optional<float> WorldFloorY(Engine& engine);

class TruckRecovery {
 public:
  // Held under this speed at full throttle for kWedgedSeconds, the truck counts as wedged.
  static constexpr float kWedgedKmh = 1;
  static constexpr float kWedgedSeconds = 1;

  enum class Outcome { InPlace, OnRoad, Nowhere };

  // Every frame: counts the time the truck is held at a standstill at full throttle, and puts a
  // truck below the world's floor back on the road (logging it).
  void Watch(Engine& engine, SceneNode& truck, TruckVehicle& vehicle, float pedal, float seconds);
  // "R": frees the truck as the header says. Nowhere: no clear place was found, and the truck was
  // only set upright where it is.
  Outcome Recover(Engine& engine, SceneNode& truck, TruckVehicle& vehicle);

  bool Wedged() const { return wedgedS_ >= kWedgedSeconds; }

 private:
  float wedgedS_ = 0;
  int framesToFloor_ = 0;
  std::optional<float> floorY_;
  bool heldAtFloor_ = false;  // below the floor with no road to go to, and said so
};

// Whether the truck's body, set at `place` and widened by a margin, touches nothing solid (the
// truck itself and trigger zones aside).
bool PlaceIsClear(Engine& engine, const SceneNode& truck, const TruckPlace& place);
// The nearest clear place on a road to `from`, facing along the road (of its two ways, the one
// nearer to `headingDeg`); nullopt when there is no road or no clear place on one.
std::optional<TruckPlace> NearestClearRoad(Engine& engine, const SceneNode& truck, Vec3 from, float headingDeg);

}  // namespace muatan
