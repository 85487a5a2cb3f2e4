#pragma once
// The settings menu of the main menu (steering control, shadows, language, credits) and the
// script that gives a scene light the chosen shadows. Each choice is stored the moment it is
// pressed; closing the menu reloads the scene so labels and lights take the new choices.

#include <string_view>
#include <vector>

#include "scene/class_registry.h"
#include "scene/light_source.h"

namespace muatan {

class Engine;

class SettingsManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "SettingsManager";
  static void Register(ClassBuilder<SettingsManager>& c);

  static constexpr int kTargetFrameRate = 60;

  NodeRef panelcredit;
  NodeRef panelmenuawal;
  NodeRef panelmenusetting;
  NodeRef panelsteer;
  std::vector<NodeRef> selectedsteer;  // [0] steering wheel, [1] keypad
  NodeRef panelbahasa;
  std::vector<NodeRef> selectedbahasa;  // [0] Indonesian, [1] English
  NodeRef panelbayangan;
  std::vector<NodeRef> selectedbayangan;  // [0] shadows on, [1] shadows off
  // The desktop's own sub-panels (sound, display, keys): one sub-panel shows at a time.
  std::vector<NodeRef> paneltambahan;

  void OnCreate() override;
  void OnStart() override;

  void Tombol_BukaCredit();
  void Tombol_TutupCredit();
  void Tombol_BukaMenuSettings();
  void Tombol_TutupMenuSettings();
  void Tombol_BukaMenuSteer();
  void Tombol_BukaMenuBahasa();
  void Tombol_BukaMenuBayangan();
  // Shows paneltambahan[index] and hides every other sub-panel.
  void Tombol_BukaSubPanel(int index);
  void OnClick_GantiIndonesia();
  void OnClick_GantiInggris();
  void OnClick_GantiSteer();
  void OnClick_GantiKeypad();
  void OnClick_AktifBayangan();
  void OnClick_NonAktifBayangan();

 private:
  // Shows marker [0] when `first`, else marker [1]; the other is hidden.
  static void Mark(std::vector<NodeRef>& pair, bool first);
  void HideExtraPanels();
};

class LoadSeeting : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "LoadSeeting";
  static void Register(ClassBuilder<LoadSeeting>& c);

  Ref<LightSource> m_light;

  void OnStart() override;
};

}  // namespace muatan
