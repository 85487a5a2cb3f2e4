#pragma once
// The pause panel of the driving scene: the back key (or the window losing its focus) stops the
// game under it; resume, the settings, and back to the main menu after a confirmation.

#include <string_view>
#include <vector>

#include "scene/class_registry.h"

namespace muatan {

class MenuJeda : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "MenuJeda";
  static void Register(ClassBuilder<MenuJeda>& c);

  NodeRef paneljeda;        // the dimmed backdrop, shown while paused
  NodeRef panelmenujeda;    // resume, settings, main menu
  NodeRef panelkonfirmasi;  // "back to the main menu?" yes or no
  NodeRef panelsetting;     // the settings panel opened from here
  // Its close button: here it closes the panel only, for the main menu's close loads the active
  // scene again, which in the driving scene would drop the map under the truck.
  NodeRef tombol_tutup_setting;
  std::vector<NodeRef> subpanel_setting;  // the settings' own choices, closed with it
  // What the panel covers, hidden while it shows (the truck's HUD is found by itself).
  std::vector<NodeRef> disembunyikan;

  bool RunsWhilePaused() const override { return true; }
  void OnStart() override;
  // The back key steps back one panel: the confirmation or the settings close, else the pause
  // opens or ends.
  void OnFrame() override;

  void Tombol_Jeda();
  void Tombol_Lanjut();
  void Tombol_BukaKonfirmasi();
  void Tombol_TutupKonfirmasi();
  void Tombol_TutupPengaturan();
  // Leaves the way the HUD's own menu button does: through the loading screen.
  void Tombol_KeMenuAwal();

 private:
  bool Shown(const NodeRef& panel) const;
  void HideCovered();
  void ShowCovered();
  bool paused_ = false;
  bool putAway_ = false;  // the panel is put away at the first frame, once its labels have started
  std::vector<NodeRef> hidden_;  // what the pause hid, shown again when it ends
};

}  // namespace muatan
