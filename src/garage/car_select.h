#pragma once
// Truck selection in the main menu: the player browses the five trucks on the stage, each in its
// own paint and livery, and makes an owned one the active truck ("PilihMobil").

#include <string_view>
#include <vector>

#include "scene/class_registry.h"
#include "scene/render_assets.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;

class CarSelect : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "CarSelect";
  static void Register(ClassBuilder<CarSelect>& c);

  std::vector<NodeRef> mobils;
  int carIndex = 0;
  NodeRef PanelMenuAwal;
  NodeRef PanelPilihCar;
  NodeRef tombolgunakan;
  std::vector<MaterialRef> material;
  std::vector<Colour> excolor;
  // The browsed truck's name and its owned or locked sign.
  Ref<TextLabel> textnamamobil;
  NodeRef tanda_dimiliki;
  NodeRef tanda_terkunci;

  void OnCreate() override;

  // `index` is the step the browse button adds to carIndex; past either end it goes to the other.
  void GantiMobil(int index);
  void GunakanMobil();
  void Tombol_BukaPilihMobil();
  void Tombol_TutupPilihMobil();

 private:
  void ShowOnly(int index);
  void ShowName();
};

}  // namespace muatan
