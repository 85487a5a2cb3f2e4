#pragma once
// The truck's sounds: an AudioSource on the script's node plays an engine loop, and this script
// sets its pitch from the engine speed of the truck's Kendaraan (on the node or one above it) and
// lets its volume rise with the throttle, as the engine takes the load. The loop is recorded at
// idle, so idle plays it a little below its own pitch and the governor well above it. A knock to
// the truck plays `klipBentur` once on the same player, louder for a harder knock; the tyres'
// squeal is the loop of the player on `ban`, whose volume follows how far the tyres slide.

#include <string_view>

#include "physics/vehicle_settings.h"
#include "scene/asset_refs.h"
#include "scene/audio_source.h"
#include "scene/class_registry.h"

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
  ClipRef klipBentur;         // a knock
  float benturPenuhNs = 40000;  // a knock this hard plays at full volume, softer ones softer
  NodeRef ban;                // the player of the tyres' squeal loop; none for silence
  float volumeBan = 0.7f;     // the squeal with the tyres sliding fully
  float geserMulai = 0.15f;   // the tyres slide this far before they squeal

  // Needs an AudioSource on the node; without one, or without a truck, it logs an error and
  // stays silent.
  void OnStart() override;
  void OnFrame() override;

 private:
  const Kendaraan* Truck() const;
  bool ready_ = false;
};

}  // namespace muatan
