#include "garage/shop_manager.h"

#include "engine/script_services.h"
#include "garage/car_select.h"
#include "garage/info_garasi.h"
#include "garage/stored_colour.h"
#include "menus/ad_manager.h"
#include "store/keys.h"
#include "store/money.h"

namespace muatan {

void ShopManager::Register(ClassBuilder<ShopManager>& c) {
  c.State("uang", &ShopManager::uang)
      .Field("textuang", &ShopManager::textuang)
      .Field("mobils", &ShopManager::mobils)
      .Field("statusmobil", &ShopManager::statusmobil)
      .State("carIndex", &ShopManager::carIndex)
      .State("hargamobil", &ShopManager::hargamobil)
      .Field("PanelMenuAwal", &ShopManager::PanelMenuAwal)
      .Field("PanelShop", &ShopManager::PanelShop)
      .Field("warning_uang_kurang", &ShopManager::warning_uang_kurang)
      .Field("tombolbeli", &ShopManager::tombolbeli)
      .State("indexhadiah", &ShopManager::indexhadiah)
      .Field("textnamamobil", &ShopManager::textnamamobil)
      .Field("tanda_dimiliki", &ShopManager::tanda_dimiliki)
      .Field("tanda_terkunci", &ShopManager::tanda_terkunci)
      .Field("tombolgunakan", &ShopManager::tombolgunakan)
      .Method("Tombol_Gunakan", &ShopManager::Tombol_Gunakan)
      .Method("GantiMobil", &ShopManager::GantiMobil)
      .Method("BeliMobil", &ShopManager::BeliMobil)
      .Method("Jeda", &ShopManager::Jeda)
      .Method("Tombol_BukaShop", &ShopManager::Tombol_BukaShop)
      .Method("Tombol_TutupShop", &ShopManager::Tombol_TutupShop);
}

void ShopManager::RefreshMoney() {
  uang = Prefs().GetInt(keys::kUang);
  textuang->text = MoneyText(uang);
}

void ShopManager::OnStart() {
  indexhadiah = Prefs().GetInt(keys::kHadiahBeliMobil);
  RefreshMoney();
  Prefs().SetInt(UnclockMobilKey(0), 1);  // truck 0 is free and always owned
}

void ShopManager::GantiMobil(int index) {
  const int n = static_cast<int>(mobils.size());
  carIndex = carIndex + index;
  if (carIndex > n - 1) carIndex = 0;
  else if (carIndex < 0) carIndex = n - 1;
  for (int i = 0; i < n; ++i) mobils[static_cast<size_t>(i)]->SetActive(i == carIndex);
  tombolbeli->SetActive(Prefs().GetInt(UnclockMobilKey(carIndex)) == 0);
  ShowStatus();
}

void ShopManager::ShowStatus() {
  const bool owned = Prefs().GetInt(UnclockMobilKey(carIndex)) != 0;
  for (size_t i = 0; i < statusmobil.size(); ++i) statusmobil[i]->SetActive(static_cast<int>(i) == carIndex && !owned);
  if (TextLabel* name = textnamamobil.Get()) name->text = TruckName(GetEngine(), carIndex);
  if (SceneNode* sign = tanda_dimiliki.Get()) sign->SetActive(owned);
  if (SceneNode* sign = tanda_terkunci.Get()) sign->SetActive(!owned);
  if (SceneNode* use = tombolgunakan.Get()) use->SetActive(owned && IsTruckIndex(carIndex));
}

void ShopManager::BeliMobil() {
  RefreshMoney();
  if (!IsTruckIndex(carIndex) || static_cast<size_t>(carIndex) >= hargamobil.size()) return;
  // An owned truck is not sold again (its buy button is hidden; a stray press pays nothing).
  if (Prefs().GetInt(UnclockMobilKey(carIndex)) != 0) return;
  const int price = hargamobil[static_cast<size_t>(carIndex)];
  if (uang < price) {
    warning_uang_kurang->SetActive(true);
    Invoke("Jeda", 5);
    return;
  }
  uang = uang - price;
  Prefs().SetInt(UnclockMobilKey(carIndex), 1);
  textuang->text = MoneyText(uang);
  Prefs().SetInt(keys::kUang, uang);
  if (indexhadiah <= 0) {
    indexhadiah = indexhadiah + 1;
    Prefs().SetInt(keys::kHadiahBeliMobil, indexhadiah);
    Prefs().SetInt(keys::kSaveKlaimBeliMobil, 1);
  }
  tombolbeli->SetActive(false);
  ShowStatus();
}

void ShopManager::Jeda() { warning_uang_kurang->SetActive(false); }

void ShopManager::Tombol_BukaShop() {
  RefreshMoney();
  PanelMenuAwal->SetActive(false);
  PanelShop->SetActive(true);
  ShowStatus();
}

void ShopManager::Tombol_TutupShop() {
  // Whatever truck was browsed last, the stage goes back to the active one.
  for (size_t i = 0; i < mobils.size(); ++i) mobils[i]->SetActive(static_cast<int>(i) == Prefs().GetInt(keys::kPilihMobil));
  PanelMenuAwal->SetActive(true);
  PanelShop->SetActive(false);
}

void ShopManager::Tombol_Gunakan() {
  if (!IsTruckIndex(carIndex) || Prefs().GetInt(UnclockMobilKey(carIndex)) == 0) return;
  if (auto ads = AdManager::instance(GetEngine())) ads->ShowInterstitialAd();
  Prefs().SetInt(keys::kPilihMobil, carIndex);
  // The truck selection browses on from the active truck, as after its own use button.
  if (CarSelect* selection = FindScript<CarSelect>(GetEngine())) selection->carIndex = carIndex;
  Tombol_TutupShop();
}

}  // namespace muatan
