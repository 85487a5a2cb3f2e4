#pragma once
// The truck's driving script, on the driving base of every truck template: builds the truck's
// vehicle from its model's settings (assets/vehicles/<model>.json, and the ground surfaces of
// assets/vehicles/Permukaan.json), feeds it the axes "Horizontal" (steering) and "Vertical"
// (pedals) and the key "Space" (handbrake), weighs the cargo the truck shows, and frees the truck
// on the key "R" or the button bound to Tombol_Balikkan: back on its wheels where it is, or on the
// nearest clear road when it is wedged (truck_recovery.h); a truck that falls below the world is
// put back on the road by itself.
// Each frame it tells the knock the truck took (benturanNs), which the chase camera and the engine
// sound answer.
//
// Settings that are missing or malformed are logged naming the file, and the truck drives on the
// built-in settings.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "physics/truck_vehicle.h"
#include "scene/class_registry.h"
#include "scene/rigid_body.h"
#include "vehicle/truck_recovery.h"

namespace muatan {

class Engine;

class Kendaraan : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "Kendaraan";
  static void Register(ClassBuilder<Kendaraan>& c);

  std::string model;         // the settings' name under assets/vehicles/ ("APF")
  float kecepatanKmh = 0;    // along the heading, negative backing up
  float rpm = 0;             // the engine speed the sound follows
  int gigi = 1;              // 1 and up forward, -1 reverse
  float muatanKg = 0;        // the cargo shown on the truck
  float jarakM = 0;          // driven since the truck was spawned
  float benturanNs = 0;      // the hardest knock the truck took since the last frame, 0 for none

  // Needs a RigidBody on the node; without one it logs an error and the truck does not drive.
  void OnCreate() override;
  // The inputs of this frame drive the next physics steps; the readout is of the last step.
  void OnFrame() override;
  // The drawn wheels follow the vehicle's: spring, steering and roll.
  void OnLateFrame() override;

  void Tombol_Balikkan();

  // The vehicle, or nullptr when the node had no RigidBody.
  TruckVehicle* Vehicle() const { return vehicle_.get(); }

 private:
  void WeighCargo();
  std::unique_ptr<TruckVehicle> vehicle_;
  TruckRecovery recovery_;
  std::vector<NodeRef> wheels_;  // the drawn wheel of each wheel of the settings, or none
};

// The settings of a model and the ground surfaces, from the asset folder; on a missing or
// malformed file the error is logged naming it and the defaults are used.
VehicleSettings ReadVehicleSettings(Engine& engine, std::string_view model);
GroundSurfaces ReadGroundSurfaces(Engine& engine);

}  // namespace muatan
