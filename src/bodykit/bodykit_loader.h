#pragma once
// The bodykit loader: dresses one truck model, once when it starts, with the parts the player
// bought and fitted in the workshop: the fitted part of each category is shown and the stock part
// it replaces hidden, a category taken back to stock shows its stock part, and the underglow neon
// is lit in its fitted colour or switched off. It sits on each Model prefab (its "Pemasang"
// node), so the driving truck and the workshops' display trucks start dressed.
//
// The five loaders are one class, BodykitLoader, built with the model word and stock skirt of the
// same model's shop. A saved "Index" slot outside a part list or the colour table changes nothing
// and logs a warning naming the key.

#include <string>
#include <string_view>
#include <vector>

#include "bodykit/bodykit_parts.h"
#include "scene/class_registry.h"
#include "scene/light_source.h"

namespace muatan {

class Engine;

// Registered once per model, under "LoaderBodykit_" + the model word.
class BodykitLoader final : public SceneScript {
 public:
  static void Register(ClassBuilder<BodykitLoader>& c, const BodykitModel& model);
  explicit BodykitLoader(const BodykitModel& model);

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

 private:
  // One category's parts; `stock` is none for a category without a stock part.
  void DressCategory(std::string_view category, const std::vector<NodeRef>& parts, const NodeRef* stock);
  void LightNeon();
  void WarnSlot(const std::string& indexKey, int slot, std::string_view outside);

  std::string_view model_;
  bool stockSkirt_;
};

}  // namespace muatan
