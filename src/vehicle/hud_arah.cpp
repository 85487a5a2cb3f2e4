#include "vehicle/hud_arah.h"

#include <algorithm>
#include <cmath>

#include "engine/script_services.h"
#include "missions/mission_points.h"
#include "scene/rect_transform.h"
#include "vehicle/kendaraan.h"

namespace muatan {

namespace {

constexpr float kNeedleStartDeg = 120;  // the needle at a standstill; the dial runs to -120

// fmod keeps the sign and leaves less than a full turn, so one correction is enough: 270 becomes
// -90. The uneven comparisons send -180 to 180, so straight behind has a single value.
float Wrap180(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

}  // namespace

float ArrowTurnDeg(Vec3 heading, Vec3 toPoint) {
  // Bearings about the vertical axis, growing from +Z toward +X: a turn to the right.
  const float headingDeg = std::atan2(heading.x, heading.z) * kRadToDeg;
  const float pointDeg = std::atan2(toPoint.x, toPoint.z) * kRadToDeg;
  // Bearings grow to the right but the arrow turns anticlockwise, hence heading minus point:
  // heading 0 and a point at bearing 90 give -90, a turn to the right.
  return Wrap180(headingDeg - pointDeg);
}

std::string DistanceText(float metres) {
  return std::to_string(std::lround(std::max(0.0f, metres))) + " m";
}

std::string SpeedText(float kmh) { return std::to_string(std::lround(std::abs(kmh))) + " km/h"; }

float NeedleTurnDeg(float kmh, float maxKmh) {
  // A dial end of zero or less leaves the needle at its start instead of dividing by it. At 70 of
  // 140 the share is 0.5 and the needle stands at 0.
  const float share = maxKmh > 0 ? std::clamp(std::abs(kmh) / maxKmh, 0.0f, 1.0f) : 0.0f;
  return kNeedleStartDeg - 2 * kNeedleStartDeg * share;
}

Vec2 PointOnPicture(Vec3 eye, Quat rotation, float fieldOfViewDeg, Vec3 point) {
  // In the camera's own axes: x right, y up, z along its view (as the world renderer draws it).
  const Vec3 local = rotation.Inverse() * (point - eye);
  const float halfTan = std::tan(std::clamp(fieldOfViewDeg, 1.0f, 179.0f) * kDegToRad * 0.5f);
  Vec2 at{local.x, local.y};
  const float reach = std::max(std::abs(at.x), std::abs(at.y));
  if (local.z > 1e-4f) {
    at = {at.x / (local.z * halfTan), at.y / (local.z * halfTan)};
    if (std::max(std::abs(at.x), std::abs(at.y)) <= 1) return at;
  } else if (reach < 1e-6f) {
    return {0, 1};  // straight behind: no side to lean to, so the top edge
  }
  // A point behind arrives here with its undivided offsets: dividing by a negative depth would
  // swap its sides. Scaling by the larger offset keeps the direction, so (2, 1) lands at (1, 0.5).
  const float edge = std::max(std::abs(at.x), std::abs(at.y));
  return {at.x / edge, at.y / edge};
}

void HudArah::Register(ClassBuilder<HudArah>& c) {
  c.Field("truk", &HudArah::truk)
      .Field("arah", &HudArah::arah)
      .Field("panah", &HudArah::panah)
      .Field("text_jarak", &HudArah::text_jarak)
      .Field("text_kecepatan", &HudArah::text_kecepatan)
      .Field("jarum", &HudArah::jarum)
      .Field("kecepatanMaksKmh", &HudArah::kecepatanMaksKmh)
      .Field("kamera_peta", &HudArah::kamera_peta)
      .Field("penanda", &HudArah::penanda)
      .State("titik", &HudArah::titik)
      .State("jarakM", &HudArah::jarakM)
      .State("kecepatanKmh", &HudArah::kecepatanKmh);
}

void HudArah::OnLateFrame() {
  if (!truk) {
    if (const Kendaraan* k = FindScript<Kendaraan>(GetEngine())) truk = k->Node().Self();
  }
  SceneNode* truck = truk.Get();
  const Kendaraan* driving = truck ? truck->GetScript<Kendaraan>() : nullptr;
  kecepatanKmh = driving ? driving->kecepatanKmh : 0;
  if (text_kecepatan) text_kecepatan->text = SpeedText(kecepatanKmh);
  if (jarum) jarum->rotationDeg = NeedleTurnDeg(kecepatanKmh, kecepatanMaksKmh);

  SceneNode* point = truck ? ActiveMissionPoint(GetEngine(), truck->Position()) : nullptr;
  titik = point ? point->Self() : NodeRef{};
  if (arah) arah->SetActive(point != nullptr);
  for (const NodeRef& marker : penanda)
    if (marker) marker->SetActive(point != nullptr);
  if (!point) {
    jarakM = 0;
    return;
  }
  const Vec3 to = point->Position() - truck->Position();
  const float metres = std::hypot(to.x, to.z);
  jarakM = static_cast<int>(std::lround(metres));
  if (text_jarak) text_jarak->text = DistanceText(metres);
  if (panah) panah->rotationDeg = ArrowTurnDeg(truck->Forward(), to);
  PlaceMarkers(point->Position());
}

void HudArah::PlaceMarkers(Vec3 point) {
  if (!kamera_peta) return;
  const SceneNode& camera = *kamera_peta->node;
  const Vec2 at = PointOnPicture(camera.Position(), camera.Rotation(), kamera_peta->fieldOfViewDeg, point);
  for (const NodeRef& marker : penanda) {
    if (!marker) continue;
    RectTransform* mark = marker->Get<RectTransform>();
    const SceneNode* picture = marker->Parent();
    const RectTransform* frame = picture ? picture->Get<RectTransform>() : nullptr;
    if (!mark || !frame) continue;
    // Anchored at the picture's centre; kept wholly inside the picture, even on its edge.
    const Vec2 reach{std::max(0.0f, (frame->sizeDelta.x - mark->sizeDelta.x) / 2),
                     std::max(0.0f, (frame->sizeDelta.y - mark->sizeDelta.y) / 2)};
    mark->anchorMin = mark->anchorMax = mark->pivot = {0.5f, 0.5f};
    // With a picture 200 wide and a marker 20 wide, reach is 90: at the edge the marker's centre
    // sits at 90 and its rim at 100.
    mark->anchoredPosition = {at.x * reach.x, at.y * reach.y};
  }
}

}  // namespace muatan
