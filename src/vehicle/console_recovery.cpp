// The truck's place as a test or a bug report checks it: upright, on a road, above the ground.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "console/console.h"
#include "engine/script_services.h"
#include "physics/physics.h"
#include "scene/class_registry.h"
#include "vehicle/kendaraan.h"
#include "vehicle/truck_recovery.h"

namespace muatan {

namespace {

using R = ConsoleResult;

// Tilted no more than this, a truck is upright.
constexpr float kUprightDeg = 10;
// Its origin this near a road's centre line (half a road's width less a little), it is on the road.
constexpr float kOnRoadM = 3;
// The ground is looked for this far under the truck's body.
constexpr float kGroundBelowM = 10;

std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  return text;
}

}  // namespace

void AddRecoveryCommands(Console& console) {
  console.AddExpectation("truck", "truck upright|on-road|above-ground", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1 || (a[0] != "upright" && a[0] != "on-road" && a[0] != "above-ground"))
      return R::Error("usage: expect truck upright|on-road|above-ground");
    std::string error;
    auto* k = dynamic_cast<Kendaraan*>(c.FirstScript("Kendaraan", error));
    if (!k) return R::Fail(error);
    SceneNode& truck = k->Node();
    const Vec3 at = truck.Position();
    if (a[0] == "upright") {
      const float tilt = std::acos(std::clamp(Dot(truck.Rotation() * Vec3{0, 1, 0}, {0, 1, 0}), -1.0f, 1.0f)) * kRadToDeg;
      return tilt <= kUprightDeg ? R::Ok() : R::Fail("the truck leans " + Num(tilt) + " degrees");
    }
    if (a[0] == "on-road") {
      const std::optional<float> d = DistanceToRoadM(c.GetEngine(), at);
      if (!d) return R::Fail("no road is loaded");
      return *d <= kOnRoadM ? R::Ok() : R::Fail("the truck is " + Num(*d) + " m from the nearest road's middle");
    }
    RayFilter filter;
    filter.ignore = &truck;
    RayHit hit;
    const Vec3 from = at + truck.Rotation() * Vec3{0, 1, 0};
    if (!c.GetEngine().GetPhysics().RayCast(from, {0, -1, 0}, kGroundBelowM, hit, filter))
      return R::Fail("no ground under the truck at " + Num(at.x) + " " + Num(at.y) + " " + Num(at.z));
    return at.y >= hit.point.y - 0.5f ? R::Ok() : R::Fail("the truck is " + Num(hit.point.y - at.y) + " m under the ground");
  });
}

}  // namespace muatan
