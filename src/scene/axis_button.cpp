#include "scene/axis_button.h"

#include "scene/component_registry.h"

namespace muatan {

void AxisButton::Register(ComponentBuilder<AxisButton>& c) {
  c.Property("axis", &AxisButton::axis).Property("value", &AxisButton::value);
}

}  // namespace muatan
