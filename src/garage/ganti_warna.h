#pragma once
// Paint: GantiWarnaMobil runs the paint panel (a live preview of the colour picker's colour on the
// active truck, 10000 to keep it), and InitializeGantiWarna puts the active truck's stored colour
// back, under a white tint where it wears a livery, in every scene that shows it.

#include <string_view>
#include <vector>

#include "platform/colour_picker_widget.h"
#include "scene/class_registry.h"
#include "scene/render_assets.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;

class GantiWarnaMobil : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "GantiWarnaMobil";
  static void Register(ClassBuilder<GantiWarnaMobil>& c);

  static constexpr int kHarga = 10000;

  Ref<ColourPickerWidget> fcp;
  std::vector<MaterialRef> material;
  Colour excolor = Colour::White();  // the revert colour: that of the last paid paint job
  NodeRef panelpaint;
  NodeRef panelmodifikasi;
  NodeRef panelmenubayar;
  int uang = 0;
  Ref<TextLabel> textuang;
  NodeRef warning_uang_kurang;
  int index = 0;        // the active truck as last read
  int indexhadiah = 0;  // copy of "HadiahGantiWarna"

  void OnStart() override;
  // The preview: the active truck shows the picker's colour, alpha included, every frame; the
  // money label follows "Uang".
  void OnFrame() override;

  void Tombol_TutupPanelPaint();
  void Tombol_BukaMenuBayar();
  void Tombol_TutupMenuBayar();
  // Reads "Uang" afresh, so a purchase made in another panel of the menu is never undone.
  void Tombol_OkByar();
  void Jeda();

 private:
  void RefreshMoney();
};

class InitializeGantiWarna : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "InitializeGantiWarna";
  static void Register(ClassBuilder<InitializeGantiWarna>& c);

  std::vector<MaterialRef> material;
  std::vector<Colour> excolor;
  int index = 0;

  // Stored colour first, then the white tint of a worn livery.
  void OnCreate() override;
};

}  // namespace muatan
