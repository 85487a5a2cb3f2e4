#include "bodykit/bodykit_loader.h"

#include <string>

#include "base/log.h"
#include "engine/script_services.h"
#include "store/keys.h"

namespace muatan {

void BodykitLoader::Register(ClassBuilder<BodykitLoader>& c, const BodykitModel& model) {
  c.Field("bodykit_depan", &BodykitLoader::bodykit_depan)
      .Field("bodykit_belakang", &BodykitLoader::bodykit_belakang)
      .Field("bodykit_skirt", &BodykitLoader::bodykit_skirt)
      .Field("bodykit_spion", &BodykitLoader::bodykit_spion)
      .Field("type_bodykit_Depan_Ori", &BodykitLoader::type_bodykit_Depan_Ori)
      .Field("type_bodykit_Spion_Ori", &BodykitLoader::type_bodykit_Spion_Ori);
  if (model.stockSkirt) c.Field("type_bodykit_Skirt_Ori", &BodykitLoader::type_bodykit_Skirt_Ori);
  c.State("name_haskey_terpakai", &BodykitLoader::name_haskey_terpakai)
      .State("name_haskey_terbeli", &BodykitLoader::name_haskey_terbeli)
      .State("name_haskey_index", &BodykitLoader::name_haskey_index)
      .Field("neon_light", &BodykitLoader::neon_light)
      .State("color_neon", &BodykitLoader::color_neon);
}

BodykitLoader::BodykitLoader(const BodykitModel& model)
    : name_haskey_terpakai("Terpakai" + std::string(model.word)),
      name_haskey_terbeli("Terbeli" + std::string(model.word)),
      name_haskey_index("Index" + std::string(model.word)),
      model_(model.word),
      stockSkirt_(model.stockSkirt) {}

void BodykitLoader::OnStart() {
  // The light of the loader's own node, when it carries one; otherwise the one the scene names.
  if (Node().Get<LightSource>()) neon_light = Node().GetRef<LightSource>();
  DressCategory(keys::kCategories[kDepan], bodykit_depan, &type_bodykit_Depan_Ori);
  DressCategory(keys::kCategories[kBelakang], bodykit_belakang, nullptr);
  // Without this choice DressCategory would dereference a stock skirt field that is not registered
  // for the model.
  DressCategory(keys::kCategories[kSkirt], bodykit_skirt, stockSkirt_ ? &type_bodykit_Skirt_Ori : nullptr);
  DressCategory(keys::kCategories[kSpion], bodykit_spion, &type_bodykit_Spion_Ori);
  LightNeon();
}

void BodykitLoader::WarnSlot(const std::string& indexKey, int slot, std::string_view outside) {
  LogOf(GetEngine()).Warning(std::string(Class().name) + ": " + indexKey + " holds " + std::to_string(slot) +
                               ", outside " + std::string(outside) + "; left as it is");
}

// The loop is there for a fitted flag of 0, which has to hide each part: with five parts and Index
// 2, passes 0 to 4 hide one part each and show the stock part. With flag 1 each pass repeats the
// same two calls for slot 2.
void BodykitLoader::DressCategory(std::string_view category, const std::vector<NodeRef>& parts, const NodeRef* stock) {
  const std::string indexKey = IndexKey(model_, category);
  for (size_t i = 0; i < parts.size(); ++i) {
    const int s = Prefs().GetInt(indexKey);
    if (s < 0 || static_cast<size_t>(s) >= parts.size()) {
      WarnSlot(indexKey, s, "its part list");
      return;
    }
    if (Prefs().GetInt(TerbeliKey(model_, category, s)) != 1) continue;
    const std::string fittedKey = TerpakaiKey(model_, category, s);
    if (!Prefs().HasKey(fittedKey)) continue;
    const int fitted = Prefs().GetInt(fittedKey);
    if (fitted == 1) {
      parts[static_cast<size_t>(s)]->SetActive(true);
      if (stock) (*stock)->SetActive(false);
      continue;
    }
    if (fitted == 0) parts[i]->SetActive(false);
    if (stock) (*stock)->SetActive(true);
  }
}

void BodykitLoader::LightNeon() {
  const std::string_view category = keys::kCategories[kNeon];
  const std::string indexKey = IndexKey(model_, category);
  // A missing Index key switches the light off, while an unbought slot or a missing fitted flag
  // leaves it as the scene has it.
  if (!Prefs().HasKey(indexKey)) {
    neon_light->enabled = false;
    return;
  }
  const int s = Prefs().GetInt(indexKey);
  if (s < 0 || static_cast<size_t>(s) >= color_neon.size()) {
    WarnSlot(indexKey, s, "the neon colours");
    return;
  }
  if (Prefs().GetInt(TerbeliKey(model_, category, s)) != 1) return;
  const std::string fittedKey = TerpakaiKey(model_, category, s);
  if (!Prefs().HasKey(fittedKey)) return;
  const int fitted = Prefs().GetInt(fittedKey);
  if (fitted == 1) {
    neon_light->enabled = true;
    neon_light->colour = color_neon[static_cast<size_t>(s)];
  } else if (fitted == 0) {
    neon_light->enabled = false;
  }
}

}  // namespace muatan
