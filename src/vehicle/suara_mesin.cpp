#include "vehicle/suara_mesin.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "base/services.h"
#include "engine/audio.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "vehicle/kendaraan.h"

namespace muatan {

float EnginePitch(const VehicleSettings& s, float rpm, float idlePitch, float maxPitch) {
  const float span = s.maxRpm - s.idleRpm;
  // Written as a negation so a NaN span is caught along with zero and negative ones.
  if (!(span > 0) || !std::isfinite(rpm)) return idlePitch;
  // With idle 600, governor 2600 and pitches 0.8 to 2.0, 1600 rpm is halfway and gives 1.4.
  return idlePitch + (maxPitch - idlePitch) * std::clamp((rpm - s.idleRpm) / span, 0.0f, 1.0f);
}

namespace {

constexpr float kSquealFromMps = 1.5f;  // slower, a sliding tyre scrubs without a squeal
constexpr float kSquealPerS = 4;        // how fast the squeal swells and dies

}  // namespace

void SuaraMesin::Register(ClassBuilder<SuaraMesin>& c) {
  c.Field("nadaIdle", &SuaraMesin::nadaIdle)
      .Field("nadaMaks", &SuaraMesin::nadaMaks)
      .Field("volumeLepas", &SuaraMesin::volumeLepas)
      .Field("volumeGas", &SuaraMesin::volumeGas)
      .Field("volumePerS", &SuaraMesin::volumePerS)
      .Field("klipBentur", &SuaraMesin::klipBentur)
      .Field("benturPenuhNs", &SuaraMesin::benturPenuhNs)
      .Field("ban", &SuaraMesin::ban)
      .Field("volumeBan", &SuaraMesin::volumeBan)
      .Field("geserMulai", &SuaraMesin::geserMulai)
      .State("nada", &SuaraMesin::nada);
}

const Kendaraan* SuaraMesin::Truck() const {
  // The search starts at the script's own node, so the nearest Kendaraan wins.
  for (const SceneNode* n = &Node(); n; n = n->Parent())
    if (const Kendaraan* k = n->GetScript<Kendaraan>()) return k;
  return nullptr;
}

void SuaraMesin::OnStart() {
  Log& log = LogOf(GetEngine());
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
  const float step = volumePerS * Time().unscaledDeltaTime;
  source->volume += std::clamp(target - source->volume, -step, step);

  if (truck->benturanNs > 0 && !klipBentur.name.empty())
    AudioOf(GetEngine()).PlayOneShot(*source, klipBentur, std::clamp(truck->benturanNs / std::max(1.0f, benturPenuhNs), 0.1f, 1.0f));
  if (SceneNode* tyres = ban.Get())
    if (AudioSource* squeal = tyres->Get<AudioSource>()) {
      const bool rolling = r.wheelsOnGround > 0 && std::fabs(r.forwardSpeedMps) > kSquealFromMps;
      const float slide = rolling ? std::clamp((r.slide - geserMulai) / std::max(0.01f, 1 - geserMulai), 0.0f, 1.0f) : 0.0f;
      const float squealStep = kSquealPerS * Time().unscaledDeltaTime;
      squeal->volume += std::clamp(volumeBan * slide - squeal->volume, -squealStep, squealStep);
    }
}

}  // namespace muatan
