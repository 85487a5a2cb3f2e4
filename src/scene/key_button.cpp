#include "scene/key_button.h"

#include "scene/component_registry.h"

namespace muatan {

void KeyButton::Register(ComponentBuilder<KeyButton>& c) { c.Property("key", &KeyButton::key); }

}  // namespace muatan
