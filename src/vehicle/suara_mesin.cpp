/*
 * Drives an AudioSource's pitch and volume from the vehicle's readout. OnStart checks for the
 * source and the truck and sets ready_, without which OnFrame does nothing. Pitch is set directly
 * from engine speed, while volume moves toward its throttle target in limited steps.
 */
#include "vehicle/suara_mesin.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "vehicle/kendaraan.h"

namespace muatan {

float EnginePitch(const VehicleSettings& s, float rpm, float idlePitch, float maxPitch) {
  const float span = s.maxRpm - s.idleRpm;
  // Written as a negation so a NaN span is caught along with zero and negative ones.
  if (!(span > 0) || !std::isfinite(rpm)) return idlePitch;
  // With idle 600, governor 2600 and pitches 0.8 to 2.0, 1600 rpm is halfway and gives 1.4.
  return idlePitch + (maxPitch - idlePitch) * std::clamp((rpm - s.idleRpm) / span, 0.0f, 1.0f);
}

void SuaraMesin::Register(ClassBuilder<SuaraMesin>& c) {
  c.Field("nadaIdle", &SuaraMesin::nadaIdle)
      .Field("nadaMaks", &SuaraMesin::nadaMaks)
      .Field("volumeLepas", &SuaraMesin::volumeLepas)
      .Field("volumeGas", &SuaraMesin::volumeGas)
      .Field("volumePerS", &SuaraMesin::volumePerS)
      .State("nada", &SuaraMesin::nada);
}

const Kendaraan* SuaraMesin::Truck() const {
  // The search starts at the script's own node, so the nearest Kendaraan wins.
  for (const SceneNode* n = &Node(); n; n = n->Parent())
    if (const Kendaraan* k = n->GetScript<Kendaraan>()) return k;
  return nullptr;
}

void SuaraMesin::OnStart() {
  Log& log = GetEngine().GetLog();
  if (!Node().Get<AudioSource>())
    log.Error("SuaraMesin on " + Node().Path() + ": the node has no AudioSource to play the engine on");
  else if (!Truck())
    log.Error("SuaraMesin on " + Node().Path() + ": no Kendaraan on it or above it, so the engine has no speed to follow");
  else
    ready_ = true;
  OnFrame();
}

void SuaraMesin::OnFrame() {
  if (!ready_) return;
  AudioSource* source = Node().Get<AudioSource>();
  const Kendaraan* truck = Truck();
  if (!source || !truck || !truck->Vehicle()) return;
  const TruckVehicle& vehicle = *truck->Vehicle();
  const VehicleReadout r = vehicle.Readout();
  nada = EnginePitch(vehicle.Settings(), r.engineRpm, nadaIdle, nadaMaks);
  source->pitch = nada;
  const float target = volumeLepas + (volumeGas - volumeLepas) * std::clamp(r.throttle, 0.0f, 1.0f);
  // Unscaled time keeps the volume moving while game time is slowed or stopped.
  const float step = volumePerS * GetEngine().Time().unscaledDeltaTime;
  source->volume += std::clamp(target - source->volume, -step, step);
}

}  // namespace muatan
