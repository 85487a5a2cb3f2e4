#include "garage/car_select.h"

#include "engine/script_services.h"
#include "garage/info_garasi.h"
#include "garage/skin_livery_manager.h"
#include "garage/stored_colour.h"
#include "menus/ad_manager.h"
#include "scene/class_registry.h"
#include "scene/text_label.h"
#include "store/keys.h"

namespace muatan {

void CarSelect::Register(ClassBuilder<CarSelect>& c) {
  c.Field("mobils", &CarSelect::mobils)
      .State("carIndex", &CarSelect::carIndex)
      .Field("PanelMenuAwal", &CarSelect::PanelMenuAwal)
      .Field("PanelPilihCar", &CarSelect::PanelPilihCar)
      .Field("tombolgunakan", &CarSelect::tombolgunakan)
      .Field("material", &CarSelect::material)
      .Field("excolor", &CarSelect::excolor)
      .Field("textnamamobil", &CarSelect::textnamamobil)
      .Field("tanda_dimiliki", &CarSelect::tanda_dimiliki)
      .Field("tanda_terkunci", &CarSelect::tanda_terkunci)
      .Method("GantiMobil", &CarSelect::GantiMobil)
      .Method("GunakanMobil", &CarSelect::GunakanMobil)
      .Method("Tombol_BukaPilihMobil", &CarSelect::Tombol_BukaPilihMobil)
      .Method("Tombol_TutupPilihMobil", &CarSelect::Tombol_TutupPilihMobil);
}

void CarSelect::OnCreate() {
  if (Prefs().HasKey(keys::kPilihMobil)) {
    carIndex = Prefs().GetInt(keys::kPilihMobil);
  } else {
    // With no stored choice carIndex stays as it is, and truck 0 is written so that later readers
    // of the key find a value.
    Prefs().SetInt(keys::kPilihMobil, 0);
  }
  // Colours and livery of the shown truck are put back by the modification menu and the livery.
  ShowOnly(carIndex);
}

void CarSelect::ShowOnly(int index) {
  for (size_t i = 0; i < mobils.size(); ++i) mobils[i]->SetActive(static_cast<int>(i) == index);
  ShowName();
}

void CarSelect::ShowName() {
  const bool owned = IsTruckIndex(carIndex) && Prefs().GetInt(UnclockMobilKey(carIndex)) != 0;
  if (TextLabel* name = textnamamobil.Get()) name->text = TruckName(GetEngine(), carIndex);
  if (SceneNode* sign = tanda_dimiliki.Get()) sign->SetActive(owned);
  if (SceneNode* sign = tanda_terkunci.Get()) sign->SetActive(!owned);
}

void CarSelect::GantiMobil(int index) {
  const int n = static_cast<int>(mobils.size());
  carIndex = carIndex + index;
  // To the opposite end, not modulo n: a step of 3 from the last truck lands on the first.
  if (carIndex > n - 1) carIndex = 0;
  else if (carIndex < 0) carIndex = n - 1;
  for (int i = 0; i < n; ++i) {
    if (i == carIndex) {
      mobils[static_cast<size_t>(i)]->SetActive(true);
      // A truck never painted keeps its material's own colour.
      RestoreStoredColour(Prefs(), i, excolor, material);
      if (auto livery = SkinLiveryManager::instance(GetEngine())) livery->LoadLiveryCarSelect(i);
    } else {
      mobils[static_cast<size_t>(i)]->SetActive(false);
    }
  }
  tombolgunakan->SetActive(IsTruckIndex(carIndex) && Prefs().GetInt(UnclockMobilKey(carIndex)) != 0);
  ShowName();
}

void CarSelect::GunakanMobil() {
  if (auto ads = AdManager::instance(GetEngine())) ads->ShowInterstitialAd();
  Prefs().SetInt(keys::kPilihMobil, carIndex);
  PanelMenuAwal->SetActive(true);
  PanelPilihCar->SetActive(false);
}

void CarSelect::Tombol_BukaPilihMobil() {
  PanelMenuAwal->SetActive(false);
  PanelPilihCar->SetActive(true);
  ShowName();  // a truck bought in the shop since is owned now
}

// Leaves without choosing: with truck 1 stored and truck 3 on show, carIndex returns to 1 and
// truck 1 is shown again.
void CarSelect::Tombol_TutupPilihMobil() {
  PanelMenuAwal->SetActive(true);
  PanelPilihCar->SetActive(false);
  carIndex = Prefs().GetInt(keys::kPilihMobil);
  ShowOnly(carIndex);
}

}  // namespace muatan
