#include "wheels/wheel_shop.h"

#include <cstdio>
#include <string>

#include "engine/scene_changes.h"
#include "menus/ad_manager.h"
#include "menus/text_manager.h"
#include "store/keys.h"
#include "store/money.h"
#include "wheels/wheel_parts.h"

namespace muatan {

// ---- the workshop ----

void Wheel_Manager::Register(ClassBuilder<Wheel_Manager>& c) {
  c.Field("parent_mobil", &Wheel_Manager::parent_mobil)
      .State("child_mobil", &Wheel_Manager::child_mobil)
      .Method("Tombol_Kembali", &Wheel_Manager::Tombol_Kembali);
}

void Wheel_Manager::OnStart() {
  child_mobil = ChildrenOf(*parent_mobil);
  // A stored truck number that matches no child leaves every truck hidden.
  for (size_t i = 0; i < child_mobil.size(); ++i)
    child_mobil[i]->SetActive(static_cast<int>(i) == Prefs().GetInt(keys::kPilihMobil));
}

void Wheel_Manager::Tombol_Kembali() { Scenes().LoadScene("MenuAwal", LoadMode::Single); }

// ---- the shop ----

void Shop_Wheel_Manager::Register(ClassBuilder<Shop_Wheel_Manager>& c) {
  c.Field("parent_wheel_UI", &Shop_Wheel_Manager::parent_wheel_UI)
      .State("child_wheel_UI", &Shop_Wheel_Manager::child_wheel_UI);
  for (const Position& p : kPositions)
    c.Field("parent_wheel_" + std::string(p.suffix), p.parent).State("child_wheel_" + std::string(p.suffix), p.child);
  c.Field("tombol_pakai", &Shop_Wheel_Manager::tombol_pakai)
      .Field("tombol_beli", &Shop_Wheel_Manager::tombol_beli)
      .State("uang", &Shop_Wheel_Manager::uang)
      .Field("textuang", &Shop_Wheel_Manager::textuang)
      .State("harga_wheel", &Shop_Wheel_Manager::harga_wheel)
      .Field("warning_uang_kurang", &Shop_Wheel_Manager::warning_uang_kurang)
      .State("wheelIndex", &Shop_Wheel_Manager::wheelIndex)
      .Field("textharga_wheel", &Shop_Wheel_Manager::textharga_wheel)
      .Field("text_no_urut", &Shop_Wheel_Manager::text_no_urut)
      .Field("text_nama_wheel", &Shop_Wheel_Manager::text_nama_wheel)
      .Method("Tombol_Pilih_Wheel", &Shop_Wheel_Manager::Tombol_Pilih_Wheel)
      .Method("Tombol_Beli_Wheel", &Shop_Wheel_Manager::Tombol_Beli_Wheel)
      .Method("Tombol_Pakai", &Shop_Wheel_Manager::Tombol_Pakai)
      .Method("Jeda", &Shop_Wheel_Manager::Jeda)
      .Method("Load_Data_Wheel", &Shop_Wheel_Manager::Load_Data_Wheel)
      .Method("Change_Wheel", &Shop_Wheel_Manager::Change_Wheel);
}

void Shop_Wheel_Manager::OnStart() {
  tombol_pakai->SetActive(false);
  tombol_beli->SetActive(false);
  child_wheel_UI = ChildrenOf(*parent_wheel_UI);
  for (const Position& p : kPositions) this->*p.child = ChildrenOf(*(this->*p.parent));
  warning_uang_kurang->SetActive(false);
  // Design 0 is every truck's own wheel: the truck being modified always owns it.
  const int t = Prefs().GetInt(keys::kPilihMobil);
  if (WheelTruck(GetEngine(), t, Class().name)) Prefs().SetInt(UnclockWheelKey(t, 0), 1);
  uang = Prefs().GetInt(keys::kUang);
  textuang->text = MoneyText(uang);
  Load_Data_Wheel();
}

// Counted at the FR position alone, yet it bounds the stepping for all positions; one with fewer
// designs shows no wheel for the numbers it lacks.
int Shop_Wheel_Manager::DesignCount() const { return static_cast<int>(parent_wheel_FR_T300->ChildCount()); }

// Leaves exactly one of the two buttons active, so the design shown can be either used or bought.
void Shop_Wheel_Manager::ShowPrice(bool owned) {
  textharga_wheel->text = owned ? "SOLD" : MoneyText(harga_wheel);
  tombol_pakai->SetActive(owned);
  tombol_beli->SetActive(!owned);
}

void Shop_Wheel_Manager::Load_Data_Wheel() {
  Change_Wheel();
  // Design wheelIndex is 0 here, and 0 was just marked owned.
  ShowPrice(true);
  ShowName();
}

void Shop_Wheel_Manager::ShowName() {
  if (TextLabel* name = text_nama_wheel.Get()) name->text = TextTable::Of(GetEngine()).Get("NamaVelg" + std::to_string(wheelIndex));
}

void Shop_Wheel_Manager::Change_Wheel() {
  for (const Position& p : kPositions) ShowOnly(this->*p.child, wheelIndex);
}

void Shop_Wheel_Manager::Tombol_Pilih_Wheel(int index) {
  const int n = DesignCount();
  // Summed wide, so no step overflows the index.
  const long long next = static_cast<long long>(wheelIndex) + index;
  if (next > n - 1 || n == 0) wheelIndex = 0;
  else if (next < 0) wheelIndex = n - 1;
  else wheelIndex = static_cast<int>(next);
  char number[16];
  std::snprintf(number, sizeof number, "%02d", wheelIndex);
  text_no_urut->text = number;
  ShowOnly(ChildrenOf(*parent_wheel_UI), wheelIndex);
  const int t = Prefs().GetInt(keys::kPilihMobil);
  const bool owned = WheelTruck(GetEngine(), t, Class().name) && Prefs().GetInt(UnclockWheelKey(t, wheelIndex)) == 1;
  ShowPrice(owned);
  ShowName();
  Change_Wheel();
}

void Shop_Wheel_Manager::Tombol_Beli_Wheel() {
  // Afresh: a purchase elsewhere since this shop opened is not undone.
  uang = Prefs().GetInt(keys::kUang);
  textuang->text = MoneyText(uang);
  // Having exactly the price is enough and leaves 0.
  if (uang < harga_wheel) {
    warning_uang_kurang->SetActive(true);
    Invoke("Jeda", kWheelWarningSeconds);
    return;
  }
  const int t = Prefs().GetInt(keys::kPilihMobil);
  // Checked before any money is taken, so a truck without wheel keys is not charged.
  if (!WheelTruck(GetEngine(), t, Class().name)) return;
  uang = uang - harga_wheel;
  Prefs().SetInt(UnclockWheelKey(t, wheelIndex), 1);
  textuang->text = MoneyText(uang);
  Prefs().SetInt(keys::kUang, uang);
  ShowPrice(true);
}

void Shop_Wheel_Manager::Jeda() { warning_uang_kurang->SetActive(false); }

void Shop_Wheel_Manager::Tombol_Pakai() {
  if (AdManager::instance(GetEngine())) AdManager::instance(GetEngine())->ShowInterstitialAd();
  const int t = Prefs().GetInt(keys::kPilihMobil);
  // Stores the number that LoaderWheel reads under the same key. For a truck without wheel keys
  // nothing is stored, but the menu still loads.
  if (WheelTruck(GetEngine(), t, Class().name)) Prefs().SetInt(GunakanWheelKey(t), wheelIndex);
  Scenes().LoadScene("MenuAwal", LoadMode::Single);
}

}  // namespace muatan
