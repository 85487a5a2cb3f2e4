#include "world/hujan_manager.h"

#include "base/log.h"
#include "engine/script_services.h"
#include "store/keys.h"
#include "store/pref_store.h"

namespace muatan {

void HujanManager::Register(ClassBuilder<HujanManager>& c) {
  c.State("index_hujan", &HujanManager::index_hujan).Field("obj_hujan", &HujanManager::obj_hujan);
}

void HujanManager::OnStart() {
  const int v = Prefs().GetInt(keys::kHujan);
  if (v >= 0) {
    // Anything from 3 up wraps to 0; adding first would overflow at the top of the int range.
    index_hujan = v >= kRainy ? 0 : v + 1;
    Prefs().SetInt(keys::kHujan, index_hujan);
  } else {
    // Nothing in the game writes a negative counter; it is kept, and the scene stays dry.
    LogOf(GetEngine()).Warning("HujanManager: the rain counter \"Hujan\" is " + std::to_string(v) +
                                 "; left as it is");
  }
  const bool rain = Prefs().GetInt(keys::kHujan) == kRainy;
  if (SceneNode* effect = obj_hujan.Get()) effect->SetActive(rain);
  else LogOf(GetEngine()).Warning("HujanManager on " + Node().Path() + ": no rain effect node");
}

}  // namespace muatan
