#pragma once
// The driving scene's controls that are not driving: the horn, the switch that hides the
// on-screen interface and the truck's lamp switch; on start it puts up the steering control the
// settings chose and shows the rain node in a rainy drive.
//
// Controls are key codes: K held sounds the horn (a new copy every held frame, layered), H and L
// going down flip the interface and the lamps.

#include <string_view>
#include <vector>

#include "scene/asset_refs.h"
#include "scene/audio_source.h"
#include "scene/class_registry.h"

namespace muatan {

class Engine;

class SoundManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "SoundManager";
  static void Register(ClassBuilder<SoundManager>& c);

  static constexpr std::string_view kKeyKlakson = "K";
  static constexpr std::string_view kKeyHideUI = "H";
  static constexpr std::string_view kKeyLampu = "L";
  static constexpr int kRainy = 3;

  Ref<AudioSource> audiosource;
  ClipRef soundklakson;
  std::vector<NodeRef> hideUI;
  std::vector<NodeRef> m_steer;  // [0] steering wheel, [1] keypad
  NodeRef obj_hujan;
  NodeRef obj_lampu;

  void OnStart() override;
  void OnFrame() override;
};

}  // namespace muatan
