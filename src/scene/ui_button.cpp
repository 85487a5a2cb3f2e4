#include "engine/ui_button.h"

#include "engine/component_registry.h"

namespace muatan {

void UiButton::Register(ComponentBuilder<UiButton>& c) { c.Property("interactable", &UiButton::interactable); }

}  // namespace muatan
