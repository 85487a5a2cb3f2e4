#pragma once
// The bodykit workshop ("SceneBodykit"): BodykitManager shows the active truck's display model,
// panel and bodykit node; each truck model has a shop of its own under its panel, where the
// player previews front and rear bumpers, skirts, mirrors and neon colours on the displayed
// truck, buys a part once for 30000 and fits it, or takes a category back to the stock look.
//
// The five model shops are one class, BodykitShop, built with a model word (the keys'
// "Terbeli"/"Terpakai"/"Index" + model word) and whether the model has a stock skirt.
// Ownership and fitting are per model: "Terbeli" + model + category + slot (1 = bought),
// "Terpakai" + model + category + slot (1 fitted, 0 not, absent never decided) and
// "Index" + model + category (the slot last fitted).

#include <string>
#include <string_view>
#include <vector>

#include "bodykit/bodykit_parts.h"
#include "scene/class_registry.h"
#include "scene/fill_image.h"
#include "scene/light_source.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;

class BodykitManager final : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "BodykitManager";
  static void Register(ClassBuilder<BodykitManager>& c);

  // One entry per truck index each.
  std::vector<NodeRef> panel_bodykit;
  std::vector<NodeRef> mobil;
  std::vector<NodeRef> bodykit;

  // Shows the active truck's panel, model and bodykit node and hides the others'.
  void OnStart() override;
  void Tombol_Kembali();
};

// Registered once per model, under the model word + "_BodykitManager".
class BodykitShop final : public SceneScript {
 public:
  static void Register(ClassBuilder<BodykitShop>& c, const BodykitModel& model);
  explicit BodykitShop(const BodykitModel& model);

  int uang = 0;  // "Uang" as last read, shown in textuang
  Ref<TextLabel> textuang;
  NodeRef warning_uang_kurang;
  NodeRef bumper_depan;
  NodeRef bumper_belakang;
  NodeRef skirt;
  NodeRef spion;
  int index = 0;  // the slot last picked
  std::string name_haskey_terpakai;
  std::string name_haskey_terbeli;
  std::string name_haskey_index;
  std::string temp_nama_bodykit;  // the category shown
  std::vector<std::string> nama_bodykit = CategoryWords();
  NodeRef tombol_beli;
  NodeRef tombol_pakai;
  std::vector<NodeRef> type_bodykit_Depan;
  std::vector<NodeRef> type_bodykit_Belakang;
  std::vector<NodeRef> type_bodykit_Skirt;
  std::vector<NodeRef> type_bodykit_Spion;
  NodeRef type_bodykit_Depan_Ori;
  NodeRef type_bodykit_Spion_Ori;
  NodeRef type_bodykit_Skirt_Ori;  // registered only for a model with a stock skirt
  std::vector<Ref<FillImage>> image_locked;  // the slot markers
  SpriteRef sprite_centang;  // fitted
  SpriteRef sprite_gembok;   // not bought
  Ref<LightSource> neon_light;
  std::vector<Colour> color_neon = NeonColours();
  NodeRef neon;
  // The marks of the chosen category (by category) and of the picked slot (by slot).
  std::vector<NodeRef> tanda_kategori;
  std::vector<NodeRef> tanda_slot;

  void OnStart() override;

  void Tombol_Pilih_Bumper_Depan() { ChooseCategory(kDepan); }
  void Tombol_Pilh_Belakang() { ChooseCategory(kBelakang); }
  void Tombol_Pilih_Skirt() { ChooseCategory(kSkirt); }
  void Tombol_Pilih_Spion() { ChooseCategory(kSpion); }
  void Tombol_Pilih_Neon() { ChooseCategory(kNeon); }
  // Picks slot `type` of the shown category and previews it, bought or not; a slot outside 0-4
  // is refused with a warning.
  void Tombol_Pilih_Shop_Bodykit(int type);
  // Buys the picked slot of the shown category, with "Uang" read afresh; a slot already owned
  // costs nothing again and shows the use button instead.
  void Tombol_Beli_Bodykit();
  // Fits the picked slot: it alone of its category is marked fitted, and "Index" names it.
  void Tombol_Pakai_Bodykit();
  // Takes the shown category back to the stock look and unmarks the slot last fitted.
  void Tombol_None();
  void Check_LockedorCentang();
  void Jeda();

 private:
  void ChooseCategory(BodykitCategory category);
  // The shown category's position in nama_bodykit; kNeon + 1 when it names none.
  size_t ShownCategory() const;
  std::vector<NodeRef>* PartsOf(size_t category);
  void MarkChoice();
  NodeRef* StockOf(size_t category);
  void ShowMoney();

  std::string_view model_;
  bool stockSkirt_;
};

}  // namespace muatan
