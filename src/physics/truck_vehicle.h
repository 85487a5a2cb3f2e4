#pragma once
// The live vehicle of a truck: Bullet's raycast vehicle on the truck's rigid body, its wheel rays
// cast through the engine's world ray cast (skipping the truck itself and trigger zones), with a
// drivetrain of our own around it: an engine with a torque curve, an automatic gearbox, brakes,
// a handbrake, steering that gets gentler with speed, tyre rolling resistance and air drag, and a
// grip and rolling factor for the ground under each wheel. The pedals go down over a fraction of a
// second, the gearbox takes a moment to change, and the governor holds the top speed downhill by
// braking with the engine.
//
// The vehicle runs as an action of the physics world, at every fixed step: the controls given are
// read there, so a front end's frames and the headless frames drive it alike. The truck's body may
// be rebuilt by the physics (its mass changes with the cargo); the vehicle notices at its next step
// and carries on with the new body. Nothing of it stays in the world once it is destroyed.

#include <memory>

#include "scene/rigid_body.h"
#include "scene/rigid_body.h"
#include "physics/physics.h"
#include "physics/vehicle_settings.h"

namespace muatan {

// What the driver does, as the axes and keys say it.
struct VehicleControls {
  float steer = 0;         // -1 full left .. 1 full right
  float pedal = 0;         // 1 full throttle, -1 full brake (and reverse once stopped)
  bool handbrake = false;
};

// What the vehicle reports for the dashboard, the sound and tests.
struct VehicleReadout {
  float forwardSpeedMps = 0;  // along the truck's heading; negative backing up
  float engineRpm = 0;
  float throttle = 0;         // the pedal's share on the engine, 0 to 1, forward or in reverse
  int gear = 1;               // 1 and up forward, -1 reverse
  float steerDeg = 0;         // of the steered wheels, positive to the right
  int wheelsOnGround = 0;
  double distanceM = 0;       // driven forward and backward, wheels on the ground
  float slide = 0;            // how far the tyres slide: 0 all of them grip, 1 one slides fully
};

// Where a wheel is drawn, in the truck's frame: its centre as the spring holds it, turned by the
// steering and rolled by the distance it has rolled.
struct WheelPose {
  Vec3 centreM;
  float steerDeg = 0;  // positive to the right
  float spinDeg = 0;   // about the axle, growing as the truck drives forward
};

class TruckVehicle {
 public:
  // `body` is the truck's rigid body (its node carries the colliders); its mass and centre of
  // mass are set from the settings here. Both `physics` and `body` outlive this object.
  TruckVehicle(Physics& physics, RigidBody& body, VehicleSettings settings, GroundSurfaces surfaces = {});
  TruckVehicle(const TruckVehicle&) = delete;
  TruckVehicle& operator=(const TruckVehicle&) = delete;
  ~TruckVehicle();

  void SetControls(const VehicleControls& controls);
  // Cargo on the truck: its mass sits cargoHeightM above the truck's origin. The body is rebuilt
  // by the physics at its next step when the mass changes.
  void SetCargoMassKg(float kg);
  float CargoMassKg() const;

  // Puts the truck back on its wheels where it is: upright, its heading kept, a little above the
  // ground found below it, still.
  void PutBackOnWheels();
  // Sets the truck down still and upright with its origin kPlaceLiftM above `groundM`, facing
  // `headingDeg` (0 along +z, 90 along +x).
  static constexpr float kPlaceLiftM = 0.5f;
  void PlaceAt(Vec3 groundM, float headingDeg);

  VehicleReadout Readout() const;
  // The hardest knock the truck's body took in one step (from a wall, a post, the ground it fell
  // on) since the last call, as the impulse it changed the truck's motion by; 0 for none. The
  // steady push of whatever it rests on is no knock.
  float TakeImpactNs();
  // As of the last step; the settings' positions before the first.
  WheelPose Wheel(size_t i) const;
  const VehicleSettings& Settings() const;

  struct Action;

 private:
  std::unique_ptr<Action> action_;
};

// The engine's torque at `rpm` as a share of engineTorqueNm: rising from idle to the peak, falling
// toward the governor and fading out over its last revolutions, none at maxRpm and above.
float TorqueShare(const VehicleSettings& s, float rpm);
// The engine's braking at `rpm` as a share of engineBrakeTorqueNm: all of it once the governor is
// overrun, a little when coasting with the foot off the throttle, none at idle.
float EngineBrakeShare(const VehicleSettings& s, float rpm, float throttle);
// The steering lock at a speed: maxSteerDeg at a standstill, highSpeedSteerDeg at
// steerFadeSpeedKmh and above, linear between.
float SteerLockDeg(const VehicleSettings& s, float speedKmh);

}  // namespace muatan
