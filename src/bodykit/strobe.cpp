#include "bodykit/strobe.h"

#include "store/keys.h"

namespace muatan {

void TypeStroboManager::Register(ClassBuilder<TypeStroboManager>& c) {
  c.Field("render_type_depan", &TypeStroboManager::render_type_depan)
      .Field("render_type_dashboard", &TypeStroboManager::render_type_dashboard)
      .Field("render_type_samping", &TypeStroboManager::render_type_samping)
      .Field("render_type_belakang", &TypeStroboManager::render_type_belakang)
      .Method("Load_Data_Save_Strobo", &TypeStroboManager::Load_Data_Save_Strobo);
}

void TypeStroboManager::Load_Data_Save_Strobo() {
  // In the order of keys::kStroboPlaces: front, dashboard, side, rear.
  const std::vector<NodeRef>* places[] = {&render_type_depan, &render_type_dashboard, &render_type_samping,
                                          &render_type_belakang};
  // p selects both the list and the place word, so the two orders must stay in step: p 2 with i 1
  // reads the key of side variant 1.
  for (size_t p = 0; p < std::size(places); ++p) {
    const std::vector<NodeRef>& variants = *places[p];
    for (size_t i = 0; i < variants.size(); ++i) {
      const int shown = Prefs().GetInt(TypeStroboKey(keys::kStroboPlaces[p], static_cast<int>(i)));
      // A value other than 0 or 1 leaves the node as the scene has it.
      if (shown == 0) variants[i]->SetActive(false);
      else if (shown == 1) variants[i]->SetActive(true);
    }
  }
}

}  // namespace muatan
