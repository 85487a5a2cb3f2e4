#pragma once
// A line of interface text.

#include <string>
#include <string_view>

#include "base/math.h"
#include "scene/component.h"

namespace muatan {

// The interface's type scale: a bold title, body text, small print.
enum class TextStyle { Body, Title, Small };

struct TextLabel : Component {
  static constexpr std::string_view kComponentName = "TextLabel";
  std::string text;
  Colour colour = Colour::White();
  // Text too long for the rect breaks into lines at spaces before it is drawn smaller.
  bool wrap = false;
  TextStyle style = TextStyle::Body;  // written "body", "title" or "small"
  static void Register(ComponentBuilder<TextLabel>& c);
};

}  // namespace muatan
