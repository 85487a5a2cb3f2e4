#include "menus/version_label.h"

#include <string>

#include "base/version.h"
#include "engine/engine.h"

namespace muatan {

void TeksVersi::OnCreate() {
  if (TextLabel* label = Node().Get<TextLabel>()) {
    label->text = "v" + std::string(kGameVersion);
    return;
  }
  GetEngine().GetLog().Warning("TeksVersi on " + Node().Path() + ": the node has no TextLabel");
}

}  // namespace muatan
