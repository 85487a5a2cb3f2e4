#include "menus/version_label.h"

#include <string>

#include "base/log.h"
#include "base/version.h"
#include "engine/script_services.h"
#include "scene/text_label.h"

namespace muatan {

void TeksVersi::OnCreate() {
  if (TextLabel* label = Node().Get<TextLabel>()) {
    label->text = "v" + std::string(kGameVersion);
    return;
  }
  LogOf(GetEngine()).Warning("TeksVersi on " + Node().Path() + ": the node has no TextLabel");
}

}  // namespace muatan
