#pragma once
// The truck shop of the main menu: the player browses the five trucks and buys the ones not yet
// owned at their fixed prices. Buying does not make a truck active; truck selection does.

#include <string_view>
#include <vector>

#include "scene/class_registry.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;

class ShopManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "ShopManager";
  static void Register(ClassBuilder<ShopManager>& c);

  int uang = 0;  // the money as last read from "Uang" and shown
  Ref<TextLabel> textuang;
  std::vector<NodeRef> mobils;
  std::vector<NodeRef> statusmobil;
  int carIndex = 0;
  std::vector<int> hargamobil{0, 100000, 250000, 300000, 450000};
  NodeRef PanelMenuAwal;
  NodeRef PanelShop;
  NodeRef warning_uang_kurang;
  NodeRef tombolbeli;
  int indexhadiah = 0;  // copy of "HadiahBeliMobil"
  // The browsed truck's name, its owned or locked sign, and Use where Buy stood once it is owned.
  Ref<TextLabel> textnamamobil;
  NodeRef tanda_dimiliki;
  NodeRef tanda_terkunci;
  NodeRef tombolgunakan;

  void OnStart() override;

  void GantiMobil(int index);
  // Reads "Uang" afresh, so a purchase made in another panel of the menu is never undone.
  void BeliMobil();
  void Jeda();
  void Tombol_BukaShop();
  void Tombol_TutupShop();
  // Makes the browsed truck, if owned, the active one and returns to the main menu, as the truck
  // selection's use button does.
  void Tombol_Gunakan();

 private:
  void RefreshMoney();
  // The status (the price) shows only on a truck not yet owned; the sign and buttons follow.
  void ShowStatus();
};

}  // namespace muatan
