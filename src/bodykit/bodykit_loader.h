#pragma once
// The bodykit loader: dresses one truck model, once when it starts, with the parts the player
// bought and fitted in the workshop: the fitted part of each category is shown and the stock part
// it replaces hidden, a category taken back to stock shows its stock part, and the underglow neon
// is lit in its fitted colour or switched off. It sits on each Model prefab (its "Pemasang"
// node), so the driving truck and the workshops' display trucks start dressed.
//
// The five loaders share one design, BodykitLoader, with the model word and stock skirt of the
// same model's shop. A saved "Index" slot outside a part list or the colour table changes nothing
// and logs a warning naming the key.

#include <string>
#include <string_view>
#include <vector>

#include "bodykit/bodykit_parts.h"
#include "scene/components.h"
#include "scene/registry.h"

namespace muatan {

class Engine;

class BodykitLoader : public SceneScript {
 public:
  std::vector<NodeRef> bodykit_depan;
  std::vector<NodeRef> bodykit_belakang;
  std::vector<NodeRef> bodykit_skirt;
  std::vector<NodeRef> bodykit_spion;
  NodeRef type_bodykit_Depan_Ori;
  NodeRef type_bodykit_Spion_Ori;
  NodeRef type_bodykit_Skirt_Ori;  // registered only for a model with a stock skirt
  std::string name_haskey_terpakai;
  std::string name_haskey_terbeli;
  std::string name_haskey_index;
  Ref<LightSource> neon_light;
  std::vector<Colour> color_neon = NeonColours();

  void OnStart() override;

 protected:
  BodykitLoader(std::string_view model, bool stockSkirt);

  template <class T>
  static void RegisterLoader(ClassBuilder<T>& c);

 private:
  // One category's parts; `stock` is none for a category without a stock part.
  void DressCategory(std::string_view category, const std::vector<NodeRef>& parts, const NodeRef* stock);
  void LightNeon();
  void WarnSlot(const std::string& indexKey, int slot, std::string_view outside);

  std::string_view model_;
  bool stockSkirt_;
};

template <class T>
void BodykitLoader::RegisterLoader(ClassBuilder<T>& c) {
  auto f = []<class M>(M BodykitLoader::*member) -> M T::* { return member; };
  c.Field("bodykit_depan", f(&BodykitLoader::bodykit_depan))
      .Field("bodykit_belakang", f(&BodykitLoader::bodykit_belakang))
      .Field("bodykit_skirt", f(&BodykitLoader::bodykit_skirt))
      .Field("bodykit_spion", f(&BodykitLoader::bodykit_spion))
      .Field("type_bodykit_Depan_Ori", f(&BodykitLoader::type_bodykit_Depan_Ori))
      .Field("type_bodykit_Spion_Ori", f(&BodykitLoader::type_bodykit_Spion_Ori));
  if constexpr (T::kStockSkirt) c.Field("type_bodykit_Skirt_Ori", f(&BodykitLoader::type_bodykit_Skirt_Ori));
  c.State("name_haskey_terpakai", f(&BodykitLoader::name_haskey_terpakai))
      .State("name_haskey_terbeli", f(&BodykitLoader::name_haskey_terbeli))
      .State("name_haskey_index", f(&BodykitLoader::name_haskey_index))
      .Field("neon_light", f(&BodykitLoader::neon_light))
      .State("color_neon", f(&BodykitLoader::color_neon));
}

// The five loaders: the design with a model word and whether the model has a stock skirt.
class LoaderBodykit_APF final : public BodykitLoader {
 public:
  static constexpr std::string_view kClassName = "LoaderBodykit_APF";
  static constexpr bool kStockSkirt = true;
  static void Register(ClassBuilder<LoaderBodykit_APF>& c) { RegisterLoader(c); }
  LoaderBodykit_APF() : BodykitLoader("APF", kStockSkirt) {}
};
class LoaderBodykit_Graga final : public BodykitLoader {
 public:
  static constexpr std::string_view kClassName = "LoaderBodykit_Graga";
  static constexpr bool kStockSkirt = false;
  static void Register(ClassBuilder<LoaderBodykit_Graga>& c) { RegisterLoader(c); }
  LoaderBodykit_Graga() : BodykitLoader("Graga", kStockSkirt) {}
};
class LoaderBodykit_NewMax final : public BodykitLoader {
 public:
  static constexpr std::string_view kClassName = "LoaderBodykit_NewMax";
  static constexpr bool kStockSkirt = false;
  static void Register(ClassBuilder<LoaderBodykit_NewMax>& c) { RegisterLoader(c); }
  LoaderBodykit_NewMax() : BodykitLoader("NewMax", kStockSkirt) {}
};
class LoaderBodykit_T300 final : public BodykitLoader {
 public:
  static constexpr std::string_view kClassName = "LoaderBodykit_T300";
  static constexpr bool kStockSkirt = false;
  static void Register(ClassBuilder<LoaderBodykit_T300>& c) { RegisterLoader(c); }
  LoaderBodykit_T300() : BodykitLoader("T300", kStockSkirt) {}
};
class LoaderBodykit_Y120 final : public BodykitLoader {
 public:
  static constexpr std::string_view kClassName = "LoaderBodykit_Y120";
  static constexpr bool kStockSkirt = false;
  static void Register(ClassBuilder<LoaderBodykit_Y120>& c) { RegisterLoader(c); }
  LoaderBodykit_Y120() : BodykitLoader("Y120", kStockSkirt) {}
};

}  // namespace muatan
