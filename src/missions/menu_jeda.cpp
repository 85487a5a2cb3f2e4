#include "missions/menu_jeda.h"

#include "base/services.h"
#include "engine/scene_changes.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "missions/muatan_manager.h"
#include "store/keys.h"

namespace muatan {

void MenuJeda::Register(ClassBuilder<MenuJeda>& c) {
  c.Field("paneljeda", &MenuJeda::paneljeda)
      .Field("panelmenujeda", &MenuJeda::panelmenujeda)
      .Field("panelkonfirmasi", &MenuJeda::panelkonfirmasi)
      .Field("panelsetting", &MenuJeda::panelsetting)
      .Field("disembunyikan", &MenuJeda::disembunyikan)
      .Field("tombol_tutup_setting", &MenuJeda::tombol_tutup_setting)
      .Field("subpanel_setting", &MenuJeda::subpanel_setting)
      .Method("Tombol_Jeda", &MenuJeda::Tombol_Jeda)
      .Method("Tombol_Lanjut", &MenuJeda::Tombol_Lanjut)
      .Method("Tombol_BukaKonfirmasi", &MenuJeda::Tombol_BukaKonfirmasi)
      .Method("Tombol_TutupKonfirmasi", &MenuJeda::Tombol_TutupKonfirmasi)
      .Method("Tombol_TutupPengaturan", &MenuJeda::Tombol_TutupPengaturan)
      .Method("Tombol_KeMenuAwal", &MenuJeda::Tombol_KeMenuAwal);
}

void MenuJeda::OnStart() {
  if (!tombol_tutup_setting) return;
  if (auto* button = tombol_tutup_setting->Get<UiButton>())
    button->bindings = {{Node().Self(), &Class(), Class().FindMethod("Tombol_TutupPengaturan"), {}}};
}

bool MenuJeda::Shown(const NodeRef& panel) const { return panel && panel->ActiveInHierarchy(); }

void MenuJeda::OnFrame() {
  // Hidden here rather than at start: the panel's labels look their text up when they start, and
  // a label first shown by a key in mid-frame would start only after that frame was drawn, so
  // the pause would open for a frame in the default language.
  if (!putAway_) {
    putAway_ = true;
    if (!paused_) paneljeda->SetActive(false);
    panelkonfirmasi->SetActive(false);
  }
  if (PauseRequested(GetEngine()) && !paused_) Tombol_Jeda();
  if (!InputOf(GetEngine()).GetKeyDown("Escape")) return;
  if (!paused_) Tombol_Jeda();
  else if (Shown(panelkonfirmasi)) Tombol_TutupKonfirmasi();
  else if (Shown(panelsetting)) Tombol_TutupPengaturan();
  else Tombol_Lanjut();
}

void MenuJeda::HideCovered() {
  std::vector<SceneNode*> covered;
  for (const NodeRef& n : disembunyikan)
    if (n) covered.push_back(n.Get());
  // The truck's HUD and its on-screen controls.
  if (auto* truck = FindScript<MuatanManager>(GetEngine()))
    for (const char* hud : {"Canvas", "Kontrol/Canvas"})
      if (SceneNode* n = truck->Node().Find(hud)) covered.push_back(n);
  for (SceneNode* n : covered) {
    if (!n->ActiveSelf()) continue;
    n->SetActive(false);
    hidden_.push_back(n->Self());
  }
}

void MenuJeda::ShowCovered() {
  for (const NodeRef& n : hidden_)
    if (n) n->SetActive(true);
  hidden_.clear();
}

void MenuJeda::Tombol_Jeda() {
  if (!paused_) HideCovered();
  paused_ = true;
  SetPaused(GetEngine(), true);
  paneljeda->SetActive(true);
  panelmenujeda->SetActive(true);
  panelkonfirmasi->SetActive(false);
  if (panelsetting) panelsetting->SetActive(false);
}

void MenuJeda::Tombol_Lanjut() {
  paused_ = false;
  SetPaused(GetEngine(), false);
  paneljeda->SetActive(false);
  ShowCovered();
}

void MenuJeda::Tombol_BukaKonfirmasi() {
  panelmenujeda->SetActive(false);
  panelkonfirmasi->SetActive(true);
}

void MenuJeda::Tombol_TutupKonfirmasi() {
  panelkonfirmasi->SetActive(false);
  panelmenujeda->SetActive(true);
}

void MenuJeda::Tombol_TutupPengaturan() {
  if (panelsetting) panelsetting->SetActive(false);
  for (const NodeRef& n : subpanel_setting)
    if (n) n->SetActive(false);
  panelmenujeda->SetActive(true);
}

void MenuJeda::Tombol_KeMenuAwal() {
  Tombol_Lanjut();
  if (auto* truck = FindScript<MuatanManager>(GetEngine())) {
    truck->Tombol_KeMenuAwal();
    return;
  }
  Prefs().SetString(keys::kLoading, "menuawal");
  Scenes().LoadScene("LoadingScene", LoadMode::Single);
}

}  // namespace muatan
