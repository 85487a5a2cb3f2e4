#pragma once
// ColourPickerWidget: the on-screen colour picker's model, a script on the node that carries the
// picker (so scenes place it and scripts reference it like any other). It holds the colour the
// player has picked (RGBA, each 0 to 1); headless the console sets it, and in the window the
// front end draws the picker in the node's rect and sets it as the player drags.

#include <string_view>

#include "scene/class_registry.h"

namespace muatan {

class ColourPickerWidget : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "ColourPickerWidget";
  static void Register(ClassBuilder<ColourPickerWidget>& c) { c.Field("color", &ColourPickerWidget::color); }

  Colour color = Colour::White();
};

// The script classes of the platform's widgets.
void RegisterPlatformScripts(ClassRegistry& registry);

}  // namespace muatan
