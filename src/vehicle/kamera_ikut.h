#pragma once
// The chase camera: keeps its node behind and above the truck, swinging round smoothly as the
// truck turns (pitch and roll of the truck are not followed) and round to its front when it backs
// up, so the player sees where it goes, looking at a point above the truck. It never goes inside
// anything solid nor under the ground: a ball swept from that point to the camera's place pulls
// the camera in front of whatever is in the way (a wall, a roof, a hill). A knock to the truck
// shakes it a little, by the knock's impulse.
//
// `target` may be set by the scene; left empty, the camera follows the first truck that drives
// (the one with a Kendaraan), found again whenever the one it followed is gone.

#include <string_view>

#include "scene/class_registry.h"

namespace muatan {

class Engine;

class KameraIkut : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "KameraIkut";
  static void Register(ClassBuilder<KameraIkut>& c);

  NodeRef target;
  float jarakM = 14;         // behind the truck
  float tinggiM = 5;         // above the truck's origin
  float lihatTinggiM = 2;    // the point looked at, above the truck's origin
  float kehalusan = 4;       // how quickly it catches up, per second (higher is stiffer)
  float jarakTanahM = 1;     // the least height above the ground
  float bolaM = 0.4f;        // the camera's ball: how near it comes to anything solid
  float mundurKmh = 2;       // backing up faster than this, it looks back
  float ayunDegPerS = 120;   // the fastest it swings round the truck
  float guncangDeg = 0;      // the shake now, in degrees; it dies away by itself
  // The shake of a knock: degrees per kilonewton-second of impulse, and the most it takes.
  float guncangPerKNs = 0.15f;
  float guncangMaksDeg = 3;

  // A knock to the truck of `impulseNs` shakes the view (a bigger one more, to a limit).
  void Guncang(float impulseNs);

  // After every frame hook, so it follows the truck's pose of this frame; the first frame it
  // jumps to its place.
  void OnLateFrame() override;

 private:
  bool placed_ = false;
  float yawDeg_ = 0;    // the heading the camera looks along
  float heightM_ = 0;   // its height as it follows
  float shakeS_ = 0;    // time into the shake
};

}  // namespace muatan
