#pragma once
// The way on the HUD: an arrow turned toward the mission point the player is to drive to now,
// with the distance to it in whole metres, a marker for that point over the minimap pictures, and
// the speedometer (the speed as text and a needle on a dial).
//
// `truk` may be set by the scene; left empty, it is the first truck that drives (the one with a
// Kendaraan), found again whenever the one it read is gone. Without a shown point the arrow's group
// and the markers are hidden; the speedometer shows whenever there is a truck.

#include <string>
#include <string_view>
#include <vector>

#include "scene/camera.h"
#include "scene/class_registry.h"
#include "scene/fill_image.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;

// How far the arrow turns on screen for a point `toPoint` away from a truck heading `heading`:
// degrees anticlockwise in (-180, 180], 0 straight ahead (up), 90 to the truck's left. Height is
// left out: the way is read along the ground.
float ArrowTurnDeg(Vec3 heading, Vec3 toPoint);
// "123 m": the distance in whole metres.
std::string DistanceText(float metres);
// "57 km/h": the speed in whole km/h, forward or backing up alike.
std::string SpeedText(float kmh);
// The needle's turn on the dial, anticlockwise degrees: +120 at a standstill down to -120 at
// `maxKmh` and beyond (backing up reads as driving forward).
float NeedleTurnDeg(float kmh, float maxKmh);
// Where `point` falls on the square picture of a camera at `eye` turned by `rotation` with a
// vertical field of view `fieldOfViewDeg`: x to the right, y up, -1 to 1 across the picture. A
// point outside it (or behind the camera) is brought onto the picture's edge, on the line from
// the centre toward it, so the marker still shows the way.
Vec2 PointOnPicture(Vec3 eye, Quat rotation, float fieldOfViewDeg, Vec3 point);

class HudArah : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "HudArah";
  static void Register(ClassBuilder<HudArah>& c);

  NodeRef truk;
  NodeRef arah;                   // the arrow's group, hidden when no point shows
  Ref<FillImage> panah;           // the arrow, pointing up when the point lies ahead
  Ref<TextLabel> text_jarak;      // "123 m"
  Ref<TextLabel> text_kecepatan;  // "57 km/h"
  Ref<FillImage> jarum;           // the speedometer's needle
  float kecepatanMaksKmh = 140;   // the end of the dial
  Ref<Camera> kamera_peta;        // the minimap's camera
  std::vector<NodeRef> peta;      // the minimap pictures (small, large)
  std::vector<NodeRef> penanda;   // one marker for each picture, under the same canvas

  // Set by the script, for the console and tests.
  NodeRef titik;      // the point shown now (none: no point)
  int jarakM = 0;     // whole metres to it
  float kecepatanKmh = 0;

  // After every frame hook, so the arrow reads the truck's pose of this frame. The minimap camera
  // moves in its own late hook, which may run after this one: the markers may then use its pose
  // of the frame before, a frame's drive apart, which the eye cannot tell.
  void OnLateFrame() override;

 private:
  void PlaceMarkers(Vec3 point);
};

}  // namespace muatan
