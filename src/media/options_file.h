#pragma once
// The player's options that are the desktop's own (sound volumes, the window, the renderer's
// quality, the text size, the keys), kept in a text file a person can read and edit:
//
//   # a comment, to the end of the line
//   volume.master = 80          whole percent, 0 to 100 (also volume.engine, volume.effects)
//   window.fullscreen = no      yes or no
//   window.size = 1600x900      WIDTHxHEIGHT in pixels, 1 to 16384 each
//   render.quality = high       low, medium or high
//   text.size = large           small, normal or large
//   key.horn = K                keyboard keys by name, several split by commas; none for no key
//   pad.horn = leftshoulder     a gamepad button or trigger by name; none for none
//
// Spaces around names and values do not count; names are matched in lower case. A line that is
// not one of these (no "=", an unknown name, a value out of its range) is ignored and its option
// keeps its default; every other line still counts. A name given twice takes its last value.
// The steering control, the shadows and the language stay in the save store, not here.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace muatan {

// What a key or a gamepad control does in the game. Each action presses one key of the engine's
// Input (the scripts' own name, "K" for the horn) or moves an axis.
enum class PlayerAction { Throttle, Brake, SteerLeft, SteerRight, Handbrake, Reset, Horn, Lamp, Interface, Back };
inline constexpr size_t kPlayerActionCount = 10;

struct ActionInfo {
  PlayerAction action;
  std::string_view word;        // in the file: key.WORD, pad.WORD
  std::string_view engineKey;   // the Input key it presses; empty for the pedals and the steering
  std::string_view defaultKeys;  // keyboard key names, split by commas
  std::string_view defaultPad;   // a gamepad control's name; empty for none
};
const std::array<ActionInfo, kPlayerActionCount>& PlayerActions();
const ActionInfo& InfoOf(PlayerAction action);

// The gamepad controls an action may take: SDL's game-controller names of the buttons and the
// two triggers.
bool IsPadControl(std::string_view name);

inline constexpr std::string_view kQualityWords[] = {"low", "medium", "high"};
inline constexpr std::string_view kTextSizeWords[] = {"small", "normal", "large"};
// The text size's factor on the interface's type scale.
float TextScaleOf(std::string_view textSize);

struct PlayerOptions {
  int masterVolumePercent = 100;
  int engineVolumePercent = 100;
  int effectsVolumePercent = 100;
  bool fullscreen = false;
  int windowWidth = 1280, windowHeight = 720;
  std::string quality = "medium";
  std::string textSize = "normal";
  // By PlayerAction: the keyboard keys (SDL key names) and the gamepad control ("" none).
  std::array<std::vector<std::string>, kPlayerActionCount> keys = DefaultKeys();
  std::array<std::string, kPlayerActionCount> pads = DefaultPads();

  static std::array<std::vector<std::string>, kPlayerActionCount> DefaultKeys();
  static std::array<std::string, kPlayerActionCount> DefaultPads();
  std::vector<std::string>& KeysOf(PlayerAction a) { return keys[static_cast<size_t>(a)]; }
  const std::vector<std::string>& KeysOf(PlayerAction a) const { return keys[static_cast<size_t>(a)]; }
  std::string& PadOf(PlayerAction a) { return pads[static_cast<size_t>(a)]; }
  const std::string& PadOf(PlayerAction a) const { return pads[static_cast<size_t>(a)]; }

  // One key for one action: `key` becomes the action's only key and leaves any other action
  // that had it. Likewise a gamepad control.
  void BindKey(PlayerAction action, const std::string& key);
  void BindPad(PlayerAction action, const std::string& control);
  // The action's keyboard keys and gamepad control as they are by default; another action
  // holding one of them lets it go.
  void ResetBinding(PlayerAction action);

  bool operator==(const PlayerOptions&) const = default;
};

struct ReadOptions {
  PlayerOptions options;
  // "line N (TEXT): WHY" for each line that was ignored, in file order.
  std::vector<std::string> ignored;
};
ReadOptions ParseOptions(std::string_view text);
// One option set by its name in the file (the console's `option NAME VALUE`): the reason it is
// refused, or empty when it was set.
std::string SetOption(PlayerOptions& options, std::string_view name, std::string_view value);
// An option's value as the file writes it; empty for a name that is no option.
std::string OptionValue(const PlayerOptions& options, std::string_view name);
// The file as the game writes it: a comment saying how to edit it, then every option.
std::string FormatOptions(const PlayerOptions& options);

}  // namespace muatan
