#include "menus/settings_manager.h"

#include "base/log.h"
#include "base/services.h"
#include "engine/scene_changes.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "menus/text_manager.h"
#include "store/keys.h"

namespace muatan {

namespace {
constexpr std::string_view kSteer = "steer";
constexpr std::string_view kKeypad = "keypad";
}  // namespace

void SettingsManager::Register(ClassBuilder<SettingsManager>& c) {
  c.Field("panelcredit", &SettingsManager::panelcredit)
      .Field("panelmenuawal", &SettingsManager::panelmenuawal)
      .Field("panelmenusetting", &SettingsManager::panelmenusetting)
      .Field("panelsteer", &SettingsManager::panelsteer)
      .Field("selectedsteer", &SettingsManager::selectedsteer)
      .Field("panelbahasa", &SettingsManager::panelbahasa)
      .Field("selectedbahasa", &SettingsManager::selectedbahasa)
      .Field("panelbayangan", &SettingsManager::panelbayangan)
      .Field("selectedbayangan", &SettingsManager::selectedbayangan)
      .Field("paneltambahan", &SettingsManager::paneltambahan)
      .Method("Tombol_BukaCredit", &SettingsManager::Tombol_BukaCredit)
      .Method("Tombol_TutupCredit", &SettingsManager::Tombol_TutupCredit)
      .Method("Tombol_BukaMenuSettings", &SettingsManager::Tombol_BukaMenuSettings)
      .Method("Tombol_TutupMenuSettings", &SettingsManager::Tombol_TutupMenuSettings)
      .Method("Tombol_BukaMenuSteer", &SettingsManager::Tombol_BukaMenuSteer)
      .Method("Tombol_BukaMenuBahasa", &SettingsManager::Tombol_BukaMenuBahasa)
      .Method("Tombol_BukaMenuBayangan", &SettingsManager::Tombol_BukaMenuBayangan)
      .Method("Tombol_BukaSubPanel", &SettingsManager::Tombol_BukaSubPanel)
      .Method("OnClick_GantiIndonesia", &SettingsManager::OnClick_GantiIndonesia)
      .Method("OnClick_GantiInggris", &SettingsManager::OnClick_GantiInggris)
      .Method("OnClick_GantiSteer", &SettingsManager::OnClick_GantiSteer)
      .Method("OnClick_GantiKeypad", &SettingsManager::OnClick_GantiKeypad)
      .Method("OnClick_AktifBayangan", &SettingsManager::OnClick_AktifBayangan)
      .Method("OnClick_NonAktifBayangan", &SettingsManager::OnClick_NonAktifBayangan);
}

// Both entries are needed: at() throws std::out_of_range when a list has fewer than two nodes.
// Entries after the second are not touched.
void SettingsManager::Mark(std::vector<NodeRef>& pair, bool first) {
  pair.at(0)->SetActive(first);
  pair.at(1)->SetActive(!first);
}

void SettingsManager::OnCreate() { DisplayOf(GetEngine()).targetFrameRate = kTargetFrameRate; }

// Defaults come before the reads, so a first run marks the steering wheel and shadows on. No
// default is written for the language; its key appears only once a language button is pressed.
void SettingsManager::OnStart() {
  if (!Prefs().HasKey(keys::kSettingSteer)) Prefs().SetString(keys::kSettingSteer, kSteer);
  if (!Prefs().HasKey(keys::kSettingShadow)) Prefs().SetInt(keys::kSettingShadow, 1);

  // A stored text that is neither "steer" nor "keypad" matches no branch, and both markers stay as
  // the scene has them. The shadow value below is handled the same way for numbers other than 0
  // and 1.
  const std::string steer = Prefs().GetString(keys::kSettingSteer);
  if (steer == kSteer) Mark(selectedsteer, true);
  else if (steer == kKeypad) Mark(selectedsteer, false);

  Mark(selectedbahasa, Prefs().GetInt(keys::kOtherLanguageValue) != 0);

  const int shadow = Prefs().GetInt(keys::kSettingShadow);
  if (shadow == 1) Mark(selectedbayangan, true);
  else if (shadow == 0) Mark(selectedbayangan, false);
}

void SettingsManager::Tombol_BukaCredit() {
  panelcredit->SetActive(true);
  panelmenuawal->SetActive(false);
}

void SettingsManager::Tombol_TutupCredit() {
  panelcredit->SetActive(false);
  panelmenuawal->SetActive(true);
}

void SettingsManager::Tombol_BukaMenuSettings() {
  panelmenusetting->SetActive(true);
  panelmenuawal->SetActive(false);
}

void SettingsManager::Tombol_TutupMenuSettings() {
  panelmenusetting->SetActive(false);
  panelmenuawal->SetActive(true);
  panelsteer->SetActive(false);
  panelbahasa->SetActive(false);
  panelbayangan->SetActive(false);
  HideExtraPanels();
  Scenes().LoadScene(Scenes().ActiveSceneName(), LoadMode::Single);
}

void SettingsManager::HideExtraPanels() {
  for (NodeRef& p : paneltambahan)
    if (SceneNode* n = p.Get()) n->SetActive(false);
}

void SettingsManager::Tombol_BukaSubPanel(int index) {
  if (index < 0 || index >= static_cast<int>(paneltambahan.size())) {
    LogOf(GetEngine()).Warning("SettingsManager: no sub-panel " + std::to_string(index));
    return;
  }
  panelsteer->SetActive(false);
  panelbahasa->SetActive(false);
  panelbayangan->SetActive(false);
  HideExtraPanels();
  paneltambahan[static_cast<size_t>(index)]->SetActive(true);
}

void SettingsManager::Tombol_BukaMenuSteer() {
  HideExtraPanels();
  panelsteer->SetActive(true);
  panelbahasa->SetActive(false);
  panelbayangan->SetActive(false);
}

void SettingsManager::Tombol_BukaMenuBahasa() {
  HideExtraPanels();
  panelbahasa->SetActive(true);
  panelsteer->SetActive(false);
  panelbayangan->SetActive(false);
}

void SettingsManager::Tombol_BukaMenuBayangan() {
  HideExtraPanels();
  panelbayangan->SetActive(true);
  panelsteer->SetActive(false);
  panelbahasa->SetActive(false);
}

void SettingsManager::OnClick_GantiIndonesia() {
  Mark(selectedbahasa, true);
  if (TextManager* text = TextManager::instan(GetEngine()).Get()) text->SetDefaultLanguage(1);
  else LogOf(GetEngine()).Warning("SettingsManager: no text manager; the language applies at the next load");
  Prefs().SetInt(keys::kOtherLanguageValue, 1);
  RelabelAll(GetEngine());  // the panel speaks one language at once; closing still reloads
}

void SettingsManager::OnClick_GantiInggris() {
  Mark(selectedbahasa, false);
  if (TextManager* text = TextManager::instan(GetEngine()).Get()) text->SetDefaultLanguage(0);
  else LogOf(GetEngine()).Warning("SettingsManager: no text manager; the language applies at the next load");
  Prefs().SetInt(keys::kOtherLanguageValue, 0);
  RelabelAll(GetEngine());  // the panel speaks one language at once; closing still reloads
}

void SettingsManager::OnClick_GantiSteer() {
  Prefs().SetString(keys::kSettingSteer, kSteer);
  Mark(selectedsteer, true);
}

void SettingsManager::OnClick_GantiKeypad() {
  Prefs().SetString(keys::kSettingSteer, kKeypad);
  Mark(selectedsteer, false);
}

void SettingsManager::OnClick_AktifBayangan() {
  Prefs().SetInt(keys::kSettingShadow, 1);
  Mark(selectedbayangan, true);
}

void SettingsManager::OnClick_NonAktifBayangan() {
  Prefs().SetInt(keys::kSettingShadow, 0);
  Mark(selectedbayangan, false);
}

void LoadSeeting::Register(ClassBuilder<LoadSeeting>& c) { c.Field("m_light", &LoadSeeting::m_light); }

void LoadSeeting::OnStart() {
  LightSource* light = m_light.Get();
  if (!light) {
    LogOf(GetEngine()).Warning("LoadSeeting on " + Node().Path() + ": no light to set");
    return;
  }
  // Before the settings menu first wrote its default (shadows on), the scene's light is left as
  // the scene has it rather than read as "off".
  if (!Prefs().HasKey(keys::kSettingShadow)) return;
  const int shadow = Prefs().GetInt(keys::kSettingShadow);
  if (shadow == 1) light->shadows = ShadowMode::Soft;
  else if (shadow == 0) light->shadows = ShadowMode::None;
}

}  // namespace muatan
