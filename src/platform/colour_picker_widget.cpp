/*
 * Adds the colour picker's script class to the given registry.
 */
#include "platform/colour_picker_widget.h"

namespace muatan {

void RegisterPlatformScripts(ClassRegistry& registry) { registry.Add<ColourPickerWidget>(); }

}  // namespace muatan
