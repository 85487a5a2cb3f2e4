#pragma once
// An on-screen button that stands for a key: while the pointer or a finger holds it, the game
// reads the key as held, and as gone down in the frame the hold began (the horn, the lamps).

#include <string>
#include <string_view>

#include "scene/component.h"

namespace muatan {

struct KeyButton : Component {
  static constexpr std::string_view kComponentName = "KeyButton";
  std::string key;  // the engine's key name: "K", "L", "H", "Space"...
  static void Register(ComponentBuilder<KeyButton>& c);
};

}  // namespace muatan
