#pragma once
// Scene flow: the loading screen, the spawning of the active truck in the driving scene, the node
// keeper and the frame-pacing switch.

#include <string_view>
#include <vector>

#include "scene/asset_refs.h"
#include "scene/class_registry.h"
#include "scene/fill_image.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;

// The loading screen: fills its bar over 100 frames, asks for an advert in the 50th and in the
// 100th goes where "Loading" says.
class LoadingManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "LoadingManager";
  static void Register(ClassBuilder<LoadingManager>& c);

  int time = 0;
  Ref<FillImage> fillloading;
  bool sekali = true;
  bool AktifAds = true;
  // What the screen is loading and a hint for it, in the loaded language: "Peta" and "Petunjuk"
  // followed by the mission word ("Kayu", "Apel", "Kota"), or "Menu" on the way to the main menu.
  Ref<TextLabel> textpeta;
  Ref<TextLabel> textpetunjuk;

  void OnStart() override;
  void OnFrame() override;
};

// Spawns the truck template of "PilihMobil" at the spawn point, turned a quarter about Y.
class GameManagercs : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "GameManagercs";
  static void Register(ClassBuilder<GameManagercs>& c);

  std::vector<PrefabRef> mobil;  // one template per truck index
  NodeRef tempatspawn;
  Quat rotasispawn;

  void OnStart() override;
};

// Keeps its node across single-mode scene loads.
class DDOL : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "DDOL";
  static void Register(ClassBuilder<DDOL>&) {}

  void OnCreate() override;
};

// Switches vertical sync off so the frame rate the settings choose applies.
class GameSettingsManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "GameSettingsManager";
  static void Register(ClassBuilder<GameSettingsManager>&) {}

  void OnCreate() override;
};

}  // namespace muatan
