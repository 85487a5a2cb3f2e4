#pragma once
// A line of interface text.

#include <string>
#include <string_view>

#include "base/math.h"
#include "engine/component.h"

namespace muatan {

struct TextLabel : Component {
  static constexpr std::string_view kComponentName = "TextLabel";
  std::string text;
  Colour colour = Colour::White();
  // Text too long for the rect breaks into lines at spaces before it is drawn smaller.
  bool wrap = false;
  // The interface's type scale: "title" (large, bold), "body" (the default) or "small".
  std::string style = "body";
  static void Register(ComponentBuilder<TextLabel>& c);
};

}  // namespace muatan
