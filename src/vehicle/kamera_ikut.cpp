#include "vehicle/kamera_ikut.h"

#include <algorithm>
#include <cmath>

#include "base/services.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "physics/physics.h"
#include "vehicle/kendaraan.h"

namespace muatan {

namespace {

// The shortest turn from `fromDeg` to `toDeg`, -180 to 180.
float TurnDeg(float fromDeg, float toDeg) {
  float d = std::fmod(toDeg - fromDeg, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

constexpr float kShakeDecayPerS = 6;  // the shake dies to a third in about a sixth of a second
constexpr float kShakeHz = 11;

}  // namespace

void KameraIkut::Register(ClassBuilder<KameraIkut>& c) {
  c.Field("target", &KameraIkut::target)
      .Field("jarakM", &KameraIkut::jarakM)
      .Field("tinggiM", &KameraIkut::tinggiM)
      .Field("lihatTinggiM", &KameraIkut::lihatTinggiM)
      .Field("kehalusan", &KameraIkut::kehalusan)
      .Field("jarakTanahM", &KameraIkut::jarakTanahM)
      .Field("bolaM", &KameraIkut::bolaM)
      .Field("mundurKmh", &KameraIkut::mundurKmh)
      .Field("ayunDegPerS", &KameraIkut::ayunDegPerS)
      .Field("guncangPerKNs", &KameraIkut::guncangPerKNs)
      .Field("guncangMaksDeg", &KameraIkut::guncangMaksDeg)
      .State("guncangDeg", &KameraIkut::guncangDeg)
      .Method("Guncang", &KameraIkut::Guncang);
}

void KameraIkut::Guncang(float impulseNs) {
  if (!std::isfinite(impulseNs) || impulseNs <= 0) return;
  const float deg = std::min(guncangMaksDeg, impulseNs / 1000 * guncangPerKNs);
  if (deg > guncangDeg) {
    guncangDeg = deg;
    shakeS_ = 0;
  }
}

void KameraIkut::OnLateFrame() {
  if (!target) {
    const Kendaraan* truck = FindScript<Kendaraan>(GetEngine());
    if (!truck) return;
    target = truck->Node().Self();
    placed_ = false;
  }
  const SceneNode& truck = *target;
  const float dt = Time().deltaTime;  // by game time: a frozen world freezes the camera too
  const Vec3 forward = truck.Forward();
  float wantedYawDeg = std::hypot(forward.x, forward.z) > 1e-3f ? std::atan2(forward.x, forward.z) * kRadToDeg : yawDeg_;
  // Backing up, it swings round to look back over the truck's tail.
  const Kendaraan* driving = truck.GetScript<Kendaraan>();
  if (driving && driving->gigi < 0 && driving->kecepatanKmh < -mundurKmh) wantedYawDeg += 180;
  if (driving && driving->benturanNs > 0) Guncang(driving->benturanNs);
  const float wantedHeightM = truck.Position().y + tinggiM;
  if (!placed_) {
    yawDeg_ = wantedYawDeg;
    heightM_ = wantedHeightM;
  } else {
    // It swings round the truck at its distance, not across the chord of the turn.
    const float t = 1 - std::exp(-std::max(0.0f, kehalusan) * dt);
    const float most = std::max(0.0f, ayunDegPerS) * dt;
    yawDeg_ += std::clamp(TurnDeg(yawDeg_, wantedYawDeg) * t, -most, most);
    heightM_ += (wantedHeightM - heightM_) * t;
  }
  const Vec3 along{std::sin(yawDeg_ * kDegToRad), 0, std::cos(yawDeg_ * kDegToRad)};
  const Vec3 lookAt = truck.Position() + Vec3{0, lihatTinggiM, 0};
  Vec3 at = truck.Position() - along * jarakM;
  at.y = heightM_;

  Physics& physics = PhysicsOf(GetEngine());
  RayFilter filter;
  filter.ignore = &truck;
  RayHit hit;
  // Whatever lies between the truck and the camera's place pulls the camera in front of it.
  const Vec3 back = at - lookAt;
  const float backM = back.Length();
  if (backM > 1e-3f && physics.SphereCast(lookAt, back, backM, std::max(0.01f, bolaM), hit, filter))
    at = lookAt + back * (hit.distance / backM);
  // Never nearer the ground under it than jarakTanahM, so long as nothing is overhead.
  const float clearM = std::max(jarakTanahM, bolaM);
  if (physics.RayCast(at, {0, -1, 0}, clearM, hit, filter)) {
    RayHit above;
    const float rise = clearM - hit.distance;
    if (!physics.SphereCast(at, {0, 1, 0}, rise, std::max(0.01f, bolaM), above, filter)) at.y += rise;
  }

  Node().SetPosition(at);
  const Vec3 d = lookAt - at;
  if (d.Length() > 1e-3f) {
    float yawDeg = std::atan2(d.x, d.z) * kRadToDeg;
    float pitchDeg = -std::atan2(d.y, std::hypot(d.x, d.z)) * kRadToDeg;
    if (guncangDeg > 1e-3f) {
      shakeS_ += dt;
      const float phase = 2 * kPi * kShakeHz * shakeS_;
      pitchDeg += guncangDeg * std::sin(phase);
      yawDeg += 0.6f * guncangDeg * std::sin(1.7f * phase + 1);
      guncangDeg *= std::exp(-kShakeDecayPerS * dt);
    } else {
      guncangDeg = 0;
    }
    Node().SetRotation(Quat::Euler(pitchDeg, yawDeg, 0));
  }
  placed_ = true;
}

}  // namespace muatan
