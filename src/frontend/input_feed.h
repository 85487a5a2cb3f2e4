#pragma once
// The keyboard as the game's scripts read it: the keys they ask for by name, and the axes
// "Horizontal" and "hor" (-1 left, 1 right) from the arrow keys and A/D.

#include <string>

#include "base/services.h"

namespace muatan {

// The engine's name of an SDL key code: "K", "H", "L", "Escape" (the back key), "Left",
// "Right", "A", "D"...; empty for keys the game does not read.
std::string EngineKeyName(int sdlKeycode);

class KeyboardFeed {
 public:
  // One key edge from the window (repeats already dropped). False when the game ignores the key.
  bool Key(int sdlKeycode, bool down, Input& input);
  // The window lost the keyboard: every held key is let go.
  void ReleaseAll(Input& input);

 private:
  void UpdateAxes(Input& input) const;
  bool left_ = false, right_ = false, a_ = false, d_ = false;
};

}  // namespace muatan
