#pragma once
// The truck's engine sound: an AudioSource on the script's node plays an engine loop, and this
// script sets its pitch from the engine speed of the truck's Kendaraan (on the node or one above
// it) and lets its volume rise a little with the throttle. The loop is recorded at idle, so idle
// plays it a little below its own pitch and the governor well above it.

#include <string_view>

#include "engine/components.h"
#include "engine/registry.h"
#include "vehicle/vehicle_settings.h"

namespace muatan {

class Kendaraan;

// The loop's pitch at `rpm`: `idlePitch` at the engine's idle speed and below, `maxPitch` at its
// governor and above, in a straight line between.
float EnginePitch(const VehicleSettings& s, float rpm, float idlePitch, float maxPitch);

class SuaraMesin : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "SuaraMesin";
  static void Register(ClassBuilder<SuaraMesin>& c);

  float nadaIdle = 0.8f;      // pitch at idle
  float nadaMaks = 2.0f;      // pitch at the governor
  float volumeLepas = 0.55f;  // volume with the foot off the throttle
  float volumeGas = 0.8f;     // at full throttle
  float volumePerS = 3.0f;    // how fast the volume follows the throttle, per second
  float nada = 1.0f;          // the pitch now

  // Needs an AudioSource on the node; without one, or without a truck, it logs an error and
  // stays silent.
  void OnStart() override;
  void OnFrame() override;

 private:
  const Kendaraan* Truck() const;
  bool ready_ = false;
};

}  // namespace muatan
