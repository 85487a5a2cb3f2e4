#pragma once
// The wheel workshop ("SceneWheel"): Wheel_Manager shows the active truck's display model;
// Shop_Wheel_Manager steps through the wheel designs, shows the design at every wheel position of
// the five display models at once, sells it to the active truck and fits it.
//
// A design is numbered by its position among the children of a wheel-position node, from 0; every
// wheel-position node and the picture node hold the designs in the same order, and design 0 is the
// wheel a truck has before anything is fitted. Keys: "UnclockWheel" + truck + design (1 = owned
// for that truck), "GunakanWheel" + truck (the design fitted). An active truck index outside the
// trucks reads and writes no wheel keys: its keys would be another truck's ("UnclockWheel" + 12 +
// 3 is truck 1, design 23).

#include <string_view>
#include <vector>

#include "scene/class_registry.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;

class Wheel_Manager final : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "Wheel_Manager";
  static void Register(ClassBuilder<Wheel_Manager>& c);

  NodeRef parent_mobil;  // its children: the display models in truck-index order
  std::vector<NodeRef> child_mobil;

  void OnStart() override;
  // Back to the main menu; nothing is saved.
  void Tombol_Kembali();
};

class Shop_Wheel_Manager final : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "Shop_Wheel_Manager";
  static void Register(ClassBuilder<Shop_Wheel_Manager>& c);

  // The price of every design on every truck, the one the label shows.
  static constexpr int kHargaWheel = 20000;

  NodeRef parent_wheel_UI;  // its children: the design pictures
  std::vector<NodeRef> child_wheel_UI;
  // The wheel-position nodes of the display models (front right, front left, rear right, rear
  // left of each model), each followed by its children, the designs.
  NodeRef parent_wheel_FR_T300;
  std::vector<NodeRef> child_wheel_FR_T300;
  NodeRef parent_wheel_FL_T300;
  std::vector<NodeRef> child_wheel_FL_T300;
  NodeRef parent_wheel_RR_T300;
  std::vector<NodeRef> child_wheel_RR_T300;
  NodeRef parent_wheel_RL_T300;
  std::vector<NodeRef> child_wheel_RL_T300;
  NodeRef parent_wheel_FR_Y120;
  std::vector<NodeRef> child_wheel_FR_Y120;
  NodeRef parent_wheel_FL_Y120;
  std::vector<NodeRef> child_wheel_FL_Y120;
  NodeRef parent_wheel_RR_Y120;
  std::vector<NodeRef> child_wheel_RR_Y120;
  NodeRef parent_wheel_RL_Y120;
  std::vector<NodeRef> child_wheel_RL_Y120;
  NodeRef parent_wheel_FR_NewMax;
  std::vector<NodeRef> child_wheel_FR_NewMax;
  NodeRef parent_wheel_FL_NewMax;
  std::vector<NodeRef> child_wheel_FL_NewMax;
  NodeRef parent_wheel_RR_NewMax;
  std::vector<NodeRef> child_wheel_RR_NewMax;
  NodeRef parent_wheel_RL_NewMax;
  std::vector<NodeRef> child_wheel_RL_NewMax;
  NodeRef parent_wheel_FR_APF;
  std::vector<NodeRef> child_wheel_FR_APF;
  NodeRef parent_wheel_FL_APF;
  std::vector<NodeRef> child_wheel_FL_APF;
  NodeRef parent_wheel_RR_APF;
  std::vector<NodeRef> child_wheel_RR_APF;
  NodeRef parent_wheel_RL_APF;
  std::vector<NodeRef> child_wheel_RL_APF;
  NodeRef parent_wheel_FR_Graga;
  std::vector<NodeRef> child_wheel_FR_Graga;
  NodeRef parent_wheel_FL_Graga;
  std::vector<NodeRef> child_wheel_FL_Graga;
  NodeRef parent_wheel_RR_Graga;
  std::vector<NodeRef> child_wheel_RR_Graga;
  NodeRef parent_wheel_RL_Graga;
  std::vector<NodeRef> child_wheel_RL_Graga;
  NodeRef tombol_pakai;
  NodeRef tombol_beli;
  int uang = 0;  // "Uang" as last read, shown in textuang
  Ref<TextLabel> textuang;
  int harga_wheel = kHargaWheel;
  NodeRef warning_uang_kurang;
  int wheelIndex = 0;  // the design shown
  Ref<TextLabel> textharga_wheel;
  Ref<TextLabel> text_no_urut;
  Ref<TextLabel> text_nama_wheel;  // the shown design's name ("NamaVelg" + its number, from the language)

  void OnStart() override;
  // Adds `index` to the design shown; past the last design it lands on 0, before the first on the
  // last (an overshoot is not taken modulo the count).
  void Tombol_Pilih_Wheel(int index);
  // Buys the design shown for the active truck, with "Uang" read afresh.
  void Tombol_Beli_Wheel();
  // Fits the design shown on the active truck and goes back to the main menu.
  void Tombol_Pakai();
  void Jeda();
  void Load_Data_Wheel();
  void Change_Wheel();
  void ShowName();

 private:
  struct Position {
    std::string_view suffix;
    NodeRef Shop_Wheel_Manager::*parent;
    std::vector<NodeRef> Shop_Wheel_Manager::*child;
  };
  // The twenty positions in the order they are declared and switched.
  static const Position kPositions[20];
  // The number of designs: the children of the first position.
  int DesignCount() const;
  void ShowPrice(bool owned);
};

inline const Shop_Wheel_Manager::Position Shop_Wheel_Manager::kPositions[20] = {
    {"FR_T300", &Shop_Wheel_Manager::parent_wheel_FR_T300, &Shop_Wheel_Manager::child_wheel_FR_T300},
    {"FL_T300", &Shop_Wheel_Manager::parent_wheel_FL_T300, &Shop_Wheel_Manager::child_wheel_FL_T300},
    {"RR_T300", &Shop_Wheel_Manager::parent_wheel_RR_T300, &Shop_Wheel_Manager::child_wheel_RR_T300},
    {"RL_T300", &Shop_Wheel_Manager::parent_wheel_RL_T300, &Shop_Wheel_Manager::child_wheel_RL_T300},
    {"FR_Y120", &Shop_Wheel_Manager::parent_wheel_FR_Y120, &Shop_Wheel_Manager::child_wheel_FR_Y120},
    {"FL_Y120", &Shop_Wheel_Manager::parent_wheel_FL_Y120, &Shop_Wheel_Manager::child_wheel_FL_Y120},
    {"RR_Y120", &Shop_Wheel_Manager::parent_wheel_RR_Y120, &Shop_Wheel_Manager::child_wheel_RR_Y120},
    {"RL_Y120", &Shop_Wheel_Manager::parent_wheel_RL_Y120, &Shop_Wheel_Manager::child_wheel_RL_Y120},
    {"FR_NewMax", &Shop_Wheel_Manager::parent_wheel_FR_NewMax, &Shop_Wheel_Manager::child_wheel_FR_NewMax},
    {"FL_NewMax", &Shop_Wheel_Manager::parent_wheel_FL_NewMax, &Shop_Wheel_Manager::child_wheel_FL_NewMax},
    {"RR_NewMax", &Shop_Wheel_Manager::parent_wheel_RR_NewMax, &Shop_Wheel_Manager::child_wheel_RR_NewMax},
    {"RL_NewMax", &Shop_Wheel_Manager::parent_wheel_RL_NewMax, &Shop_Wheel_Manager::child_wheel_RL_NewMax},
    {"FR_APF", &Shop_Wheel_Manager::parent_wheel_FR_APF, &Shop_Wheel_Manager::child_wheel_FR_APF},
    {"FL_APF", &Shop_Wheel_Manager::parent_wheel_FL_APF, &Shop_Wheel_Manager::child_wheel_FL_APF},
    {"RR_APF", &Shop_Wheel_Manager::parent_wheel_RR_APF, &Shop_Wheel_Manager::child_wheel_RR_APF},
    {"RL_APF", &Shop_Wheel_Manager::parent_wheel_RL_APF, &Shop_Wheel_Manager::child_wheel_RL_APF},
    {"FR_Graga", &Shop_Wheel_Manager::parent_wheel_FR_Graga, &Shop_Wheel_Manager::child_wheel_FR_Graga},
    {"FL_Graga", &Shop_Wheel_Manager::parent_wheel_FL_Graga, &Shop_Wheel_Manager::child_wheel_FL_Graga},
    {"RR_Graga", &Shop_Wheel_Manager::parent_wheel_RR_Graga, &Shop_Wheel_Manager::child_wheel_RR_Graga},
    {"RL_Graga", &Shop_Wheel_Manager::parent_wheel_RL_Graga, &Shop_Wheel_Manager::child_wheel_RL_Graga},
};

}  // namespace muatan
