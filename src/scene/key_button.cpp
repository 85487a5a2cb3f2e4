#include "engine/key_button.h"

#include "engine/component_registry.h"

namespace muatan {

void KeyButton::Register(ComponentBuilder<KeyButton>& c) { c.Property("key", &KeyButton::key); }

}  // namespace muatan
