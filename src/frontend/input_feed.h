#pragma once
// The keyboard and the gamepad as the game's scripts read them, through the player's bindings
// (media/options_file.h): each action's keys and gamepad control press the engine key the scripts
// ask for ("K" the horn, "Escape" the back key, "Space" the handbrake, ...) or move the axes: the
// steering "Horizontal" (-1 left, 1 right) and the stage's turn "hor" from the steering keys, the
// pedals "Vertical" (1 throttle, -1 brake and then reverse). A trigger on a pedal presses it as
// far as it is pulled. Whatever the bindings, the left stick steers, the right stick turns the
// stage, the gamepad's start button and the phone-style back key are the back key too. A pedal's
// or the steering's key is held under its own name as well ("Up", "A").

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/services.h"
#include "media/options_file.h"

namespace muatan {

class InputFeed {
 public:
  InputFeed() { UseBindings(PlayerOptions{}); }
  // Takes the keys and gamepad controls of `options`, letting go of everything held first. The
  // key names no key has (a typing slip in the settings file): none of them binds, and their
  // actions keep their default keys.
  std::vector<std::string> UseBindings(const PlayerOptions& options, Input* input = nullptr);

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
  // Whether the key is the back key (Escape by default): what dismisses an ad or the chooser.
  bool IsBackKey(int sdlKeycode) const;

  // Stick movements inside this share of its travel are the stick at rest.
  static constexpr float kStickDeadZone = 0.2f;
  // A trigger bound to a button's action presses it beyond this share of its pull.
  static constexpr float kTriggerPress = 0.5f;
  // The stage's turn at full left or right ("hor" is in degrees a second).
  static constexpr float kStageTurnDegreesPerSecond = 90;

 private:
  // The action's press from the keyboard and the pad (0 to 1) changed: keys and axes follow.
  void Update(Input& input);
  std::map<int, PlayerAction> keyActions_;          // by SDL key code
  std::map<std::string, PlayerAction> padActions_;  // by SDL's control name
  std::set<int> heldKeys_;
  std::set<std::string> ownPressed_;  // pedal and steering keys held under their own names
  std::array<float, kPlayerActionCount> pad_{};   // each action's press from the pad, 0 to 1
  std::array<bool, kPlayerActionCount> pressed_{};  // the engine keys as last pressed
  float stick_ = 0, rightStick_ = 0;
  bool padStart_ = false, backKey_ = false;
};

}  // namespace muatan
