#pragma once
// The bodykit workshop ("SceneBodykit"): BodykitManager shows the active truck's display model,
// panel and bodykit node; each truck model has a shop of its own under its panel, where the
// player previews front and rear bumpers, skirts, mirrors and neon colours on the displayed
// truck, buys a part once for 30000 and fits it, or takes a category back to the stock look.
//
// The five model shops share one design, BodykitShop, and differ only in their model word (the
// keys' "Terbeli"/"Terpakai"/"Index" + model word) and in whether the model has a stock skirt.
// Ownership and fitting are per model: "Terbeli" + model + category + slot (1 = bought),
// "Terpakai" + model + category + slot (1 fitted, 0 not, absent never decided) and
// "Index" + model + category (the slot last fitted).

#include <string>
#include <string_view>
#include <vector>

#include "bodykit/bodykit_parts.h"
#include "scene/components.h"
#include "scene/registry.h"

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

class BodykitShop : public SceneScript {
 public:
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

 protected:
  BodykitShop(std::string_view model, bool stockSkirt);

  // The fields and methods of the design, registered for each model's own class.
  template <class T>
  static void RegisterShop(ClassBuilder<T>& c);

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

template <class T>
void BodykitShop::RegisterShop(ClassBuilder<T>& c) {
  auto f = []<class M>(M BodykitShop::*member) -> M T::* { return member; };
  auto m = []<class R, class... A>(R (BodykitShop::*method)(A...)) -> R (T::*)(A...) { return method; };
  c.State("uang", f(&BodykitShop::uang))
      .Field("textuang", f(&BodykitShop::textuang))
      .Field("warning_uang_kurang", f(&BodykitShop::warning_uang_kurang))
      .Field("bumper_depan", f(&BodykitShop::bumper_depan))
      .Field("bumper_belakang", f(&BodykitShop::bumper_belakang))
      .Field("skirt", f(&BodykitShop::skirt))
      .Field("spion", f(&BodykitShop::spion))
      .State("index", f(&BodykitShop::index))
      .State("name_haskey_terpakai", f(&BodykitShop::name_haskey_terpakai))
      .State("name_haskey_terbeli", f(&BodykitShop::name_haskey_terbeli))
      .State("name_haskey_index", f(&BodykitShop::name_haskey_index))
      .State("temp_nama_bodykit", f(&BodykitShop::temp_nama_bodykit))
      .State("nama_bodykit", f(&BodykitShop::nama_bodykit))
      .Field("tombol_beli", f(&BodykitShop::tombol_beli))
      .Field("tombol_pakai", f(&BodykitShop::tombol_pakai))
      .Field("type_bodykit_Depan", f(&BodykitShop::type_bodykit_Depan))
      .Field("type_bodykit_Belakang", f(&BodykitShop::type_bodykit_Belakang))
      .Field("type_bodykit_Skirt", f(&BodykitShop::type_bodykit_Skirt))
      .Field("type_bodykit_Spion", f(&BodykitShop::type_bodykit_Spion))
      .Field("type_bodykit_Depan_Ori", f(&BodykitShop::type_bodykit_Depan_Ori))
      .Field("type_bodykit_Spion_Ori", f(&BodykitShop::type_bodykit_Spion_Ori));
  if constexpr (T::kStockSkirt) c.Field("type_bodykit_Skirt_Ori", f(&BodykitShop::type_bodykit_Skirt_Ori));
  c.Field("image_locked", f(&BodykitShop::image_locked))
      .Field("sprite_centang", f(&BodykitShop::sprite_centang))
      .Field("sprite_gembok", f(&BodykitShop::sprite_gembok))
      .Field("neon_light", f(&BodykitShop::neon_light))
      .State("color_neon", f(&BodykitShop::color_neon))
      .Field("neon", f(&BodykitShop::neon))
      .Field("tanda_kategori", f(&BodykitShop::tanda_kategori))
      .Field("tanda_slot", f(&BodykitShop::tanda_slot))
      .Method("Tombol_Pilih_Bumper_Depan", m(&BodykitShop::Tombol_Pilih_Bumper_Depan))
      .Method("Tombol_Pilh_Belakang", m(&BodykitShop::Tombol_Pilh_Belakang))
      .Method("Tombol_Pilih_Skirt", m(&BodykitShop::Tombol_Pilih_Skirt))
      .Method("Tombol_Pilih_Spion", m(&BodykitShop::Tombol_Pilih_Spion))
      .Method("Tombol_Pilih_Neon", m(&BodykitShop::Tombol_Pilih_Neon))
      .Method("Tombol_Pilih_Shop_Bodykit", m(&BodykitShop::Tombol_Pilih_Shop_Bodykit))
      .Method("Tombol_Beli_Bodykit", m(&BodykitShop::Tombol_Beli_Bodykit))
      .Method("Tombol_Pakai_Bodykit", m(&BodykitShop::Tombol_Pakai_Bodykit))
      .Method("Tombol_None", m(&BodykitShop::Tombol_None))
      .Method("Check_LockedorCentang", m(&BodykitShop::Check_LockedorCentang))
      .Method("Jeda", m(&BodykitShop::Jeda));
}

// The five model shops: the design with a model word and whether the model has a stock skirt.
class APF_BodykitManager final : public BodykitShop {
 public:
  static constexpr std::string_view kClassName = "APF_BodykitManager";
  static constexpr bool kStockSkirt = true;
  static void Register(ClassBuilder<APF_BodykitManager>& c) { RegisterShop(c); }
  APF_BodykitManager() : BodykitShop("APF", kStockSkirt) {}
};
class Graga_BodykitManager final : public BodykitShop {
 public:
  static constexpr std::string_view kClassName = "Graga_BodykitManager";
  static constexpr bool kStockSkirt = false;
  static void Register(ClassBuilder<Graga_BodykitManager>& c) { RegisterShop(c); }
  Graga_BodykitManager() : BodykitShop("Graga", kStockSkirt) {}
};
class NewMax_BodykitManager final : public BodykitShop {
 public:
  static constexpr std::string_view kClassName = "NewMax_BodykitManager";
  static constexpr bool kStockSkirt = false;
  static void Register(ClassBuilder<NewMax_BodykitManager>& c) { RegisterShop(c); }
  NewMax_BodykitManager() : BodykitShop("NewMax", kStockSkirt) {}
};
class T300_BodykitManager final : public BodykitShop {
 public:
  static constexpr std::string_view kClassName = "T300_BodykitManager";
  static constexpr bool kStockSkirt = false;
  static void Register(ClassBuilder<T300_BodykitManager>& c) { RegisterShop(c); }
  T300_BodykitManager() : BodykitShop("T300", kStockSkirt) {}
};
class Y120_BodykitManager final : public BodykitShop {
 public:
  static constexpr std::string_view kClassName = "Y120_BodykitManager";
  static constexpr bool kStockSkirt = false;
  static void Register(ClassBuilder<Y120_BodykitManager>& c) { RegisterShop(c); }
  Y120_BodykitManager() : BodykitShop("Y120", kStockSkirt) {}
};

}  // namespace muatan
