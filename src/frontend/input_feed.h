#pragma once
// The keyboard and the gamepad as the game's scripts read them: the keys they ask for by name, the
// axis "Horizontal" (-1 left, 1 right) and the stage's turn "hor" from the arrow keys and A/D, the
// pedals "Vertical" (1 throttle, -1 brake and then reverse) from Up or W and Down or S;
// through SDL's game-controller mapping, the left stick also steers ("Horizontal"), the right
// stick turns the stage ("hor"), the triggers drive ("Vertical": the right one forward, the left
// one back) and the back button is the back key.

#include <string>

#include "base/services.h"

namespace muatan {

// The engine's name of an SDL key code: "K", "H", "L", "Escape" (the back key), "Left",
// "Right", "A", "D", "Up", "Down", "W", "S", "Space", "R"...; empty for keys the game does not read.
std::string EngineKeyName(int sdlKeycode);

class InputFeed {
 public:
  // One key edge from the window (repeats already dropped). False when the game ignores the key.
  bool Key(int sdlKeycode, bool down, Input& input);
  // A gamepad axis (SDL_CONTROLLER_AXIS_*) moved to `value` (-32768 to 32767; triggers 0 up).
  // False for axes the game does not read.
  bool PadAxis(int sdlAxis, int value, Input& input);
  // A gamepad button (SDL_CONTROLLER_BUTTON_*) went down or up. False for buttons the game ignores.
  bool PadButton(int sdlButton, bool down, Input& input);
  // The window lost the keyboard, or the pad went away: every held key and axis is let go.
  void ReleaseAll(Input& input);
  void ReleasePad(Input& input);

  // Stick movements inside this share of its travel are the stick at rest.
  static constexpr float kStickDeadZone = 0.2f;
  // The stage's turn at full left or right ("hor" is in degrees a second).
  static constexpr float kStageTurnDegreesPerSecond = 90;

 private:
  void UpdateAxes(Input& input) const;
  bool left_ = false, right_ = false, a_ = false, d_ = false;
  bool up_ = false, down_ = false, w_ = false, s_ = false;
  float stick_ = 0, rightStick_ = 0, forward_ = 0, back_ = 0;
  bool padBack_ = false;
  bool padStart_ = false;
};

}  // namespace muatan
