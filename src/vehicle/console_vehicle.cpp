// Commands of the driving: the truck's dashboard, and whether a node faces a point (to steer a
// truck by the axes toward a mission point).

#include <cmath>
#include <iomanip>
#include <sstream>

#include "console/console.h"
#include "vehicle/kendaraan.h"

namespace muatan {

namespace {

using R = ConsoleResult;

std::string Num(double v) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(2) << v;
  return s.str();
}

// The signed angle in degrees, about the vertical, from the node's heading to the direction of
// `target` (positive: the target lies to the right).
float AngleToward(const SceneNode& node, Vec3 target) {
  const Vec3 f = node.Forward();
  const Vec3 d = target - node.Position();
  const float heading = std::atan2(f.x, f.z), bearing = std::atan2(d.x, d.z);
  float a = (bearing - heading) * kRadToDeg;
  while (a > 180) a -= 360;
  while (a < -180) a += 360;
  return a;
}

}  // namespace

void AddVehicleCommands(Console& console) {
  console.AddPrintTopic("vehicle", "vehicle", [](Console& c, const ConsoleArgs& a) {
    if (!a.empty()) return R::Error("usage: print vehicle");
    std::string error;
    auto* k = dynamic_cast<Kendaraan*>(c.FirstScript("Kendaraan", error));
    if (!k) return R::Error(error);
    if (!k->Vehicle()) return R::Error("the truck has no vehicle (its node lacks a RigidBody)");
    const VehicleReadout r = k->Vehicle()->Readout();
    c.Out() << "vehicle speed " << Num(r.forwardSpeedMps * 3.6) << " km/h rpm " << Num(r.engineRpm) << " gear " << r.gear
            << " steer " << Num(r.steerDeg) << " wheels-on-ground " << r.wheelsOnGround << " distance "
            << Num(r.distanceM) << " m cargo " << Num(k->Vehicle()->CargoMassKg()) << " kg at "
            << Num(k->Node().Position().x) << " " << Num(k->Node().Position().y) << " " << Num(k->Node().Position().z)
            << std::endl;  // read as it comes by whoever drives the game from outside
    return R::Ok();
  });
  console.AddExpectation("facing", "facing PATH TARGET [DEGREES]", [](Console& c, const ConsoleArgs& a) {
    double tolerance = 2;
    if ((a.size() != 2 && a.size() != 3) || (a.size() == 3 && !Console::ParseFloatIn(a[2], 0, 180, tolerance)))
      return R::Error("usage: expect facing PATH TARGET [DEGREES] (DEGREES from 0 to 180, default 2)");
    std::string error;
    SceneNode* node = c.ResolvePath(a[0], error);
    if (!node) return R::Fail(error);
    SceneNode* target = c.ResolvePath(a[1], error);
    if (!target) return R::Fail(error);
    const float off = AngleToward(*node, target->Position());
    if (std::fabs(off) <= tolerance) return R::Ok();
    return R::Fail(a[1] + " lies " + Num(std::fabs(off)) + " degrees to the " + (off > 0 ? "right" : "left"));
  });
}

}  // namespace muatan
