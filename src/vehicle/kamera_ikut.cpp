/*
 * Each late frame places the camera from its target's pose in a fixed order: ease toward the place
 * behind and above it, pull in front of a hill, lift off the ground, then aim. The ground check
 * comes last because the hill check may have moved the camera. The aim uses the corrected place,
 * so the look point stays centred.
 */
#include "vehicle/kamera_ikut.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "vehicle/kendaraan.h"

namespace muatan {

void KameraIkut::Register(ClassBuilder<KameraIkut>& c) {
  c.Field("target", &KameraIkut::target)
      .Field("jarakM", &KameraIkut::jarakM)
      .Field("tinggiM", &KameraIkut::tinggiM)
      .Field("lihatTinggiM", &KameraIkut::lihatTinggiM)
      .Field("kehalusan", &KameraIkut::kehalusan)
      .Field("jarakTanahM", &KameraIkut::jarakTanahM);
}

void KameraIkut::OnLateFrame() {
  if (!target) {
    const Kendaraan* truck = GetEngine().FindScript<Kendaraan>();
    if (!truck) return;
    target = truck->Node().Self();
    // A newly found truck may be far away, so the camera jumps to it instead of gliding across the
    // map.
    placed_ = false;
  }
  const SceneNode& truck = *target;
  const Vec3 forward = truck.Forward();
  const float flat = std::hypot(forward.x, forward.z);
  // A truck standing on its nose has almost no level heading; world +z avoids dividing by nearly
  // zero.
  const Vec3 heading = flat > 1e-3f ? Vec3{forward.x / flat, 0, forward.z / flat} : Vec3{0, 0, 1};
  const Vec3 lookAt = truck.Position() + Vec3{0, lihatTinggiM, 0};
  Vec3 wanted = truck.Position() - heading * jarakM + Vec3{0, tinggiM, 0};

  // Smoothly toward the wanted place, by game time (a frozen world freezes the camera too).
  Vec3 at = wanted;
  if (placed_) {
    // The exponential makes the easing independent of frame rate: at kehalusan 4, 0.25 s covers 1
    // - e^-1, about 63% of the gap, in one frame or several.
    const float t = 1 - std::exp(-std::max(0.0f, kehalusan) * Time().deltaTime);
    at = Node().Position() + (wanted - Node().Position()) * t;
  }

  Physics& physics = GetEngine().GetPhysics();
  RayFilter filter;
  filter.ignore = &truck;
  RayHit hit;
  // A hill between the truck and the camera: the camera comes in front of it.
  const Vec3 back = at - lookAt;
  const float backM = back.Length();
  if (backM > 1e-3f && physics.RayCast(lookAt, back, backM, hit, filter))
    at = lookAt + back * (std::max(0.0f, hit.distance - jarakTanahM) / backM);
  // Never below the ground under it.
  constexpr float kAboveM = 500;
  if (physics.RayCast(at + Vec3{0, kAboveM, 0}, {0, -1, 0}, kAboveM + 50, hit, filter))
    at.y = std::max(at.y, hit.point.y + jarakTanahM);

  Node().SetPosition(at);
  const Vec3 d = lookAt - at;
  if (d.Length() > 1e-3f) {
    const float yawDeg = std::atan2(d.x, d.z) * kRadToDeg;
    const float pitchDeg = -std::atan2(d.y, std::hypot(d.x, d.z)) * kRadToDeg;
    Node().SetRotation(Quat::Euler(pitchDeg, yawDeg, 0));
  }
  placed_ = true;
}

}  // namespace muatan
