#pragma once
// The chase camera: keeps its node behind and above the truck, following its heading smoothly
// (pitch and roll of the truck are not followed), looking at a point above the truck, and never
// below the ground nor behind a hill that hides the truck.
//
// `target` may be set by the scene; left empty, the camera follows the first truck that drives
// (the one with a Kendaraan), found again whenever the one it followed is gone.

#include <string_view>

#include "engine/components.h"
#include "engine/registry.h"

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
  float jarakTanahM = 1;     // the least height above the ground, and the gap kept from a hill

  // After every frame hook, so it follows the truck's pose of this frame; the first frame it
  // jumps to its place.
  void OnLateFrame() override;

 private:
  bool placed_ = false;
};

}  // namespace muatan
