#pragma once
// The hidden developer panel of the main menu: opens after enough presses on a main-menu control,
// adds or takes money and wipes the save store.

#include <string_view>

#include "scene/class_registry.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;

class TesterDeveloper : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "TesterDeveloper";
  static void Register(ClassBuilder<TesterDeveloper>& c);

  // Presses on the opener that open the panel.
  static constexpr int kOpenerCount = 7;
  static constexpr int kStep = 50000;

  int uang = 0;  // the money as last read from "Uang" and shown
  Ref<TextLabel> text_uang;
  NodeRef panelmenuawal;
  NodeRef paneltest;
  int index = 0;

  void OnStart() override;

  void Tombol_BukaPanelTest();
  void Tombol_TutupPanelTest();
  void Tombol_TambahUang();
  void Tombol_TurangUang();
  // Wipes the store; running scripts keep their copies until the scene loads again.
  void Tombol_ResetAll();

 private:
  void ChangeMoney(int change);
};

}  // namespace muatan
