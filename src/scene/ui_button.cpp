#include "scene/ui_button.h"

#include "scene/component_registry.h"

namespace muatan {

void UiButton::Register(ComponentBuilder<UiButton>& c) { c.Property("interactable", &UiButton::interactable); }

}  // namespace muatan
