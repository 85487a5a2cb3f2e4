#include "frontend/input_feed.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_keycode.h>

#include <strings.h>

#include <algorithm>
#include <cmath>

namespace muatan {

namespace {

// A stick's travel beyond its dead zone, -1 to 1.
float OutsideDeadZone(float v) {
  // The rest of the travel is stretched to the full range, so there is no jump at the edge: 0.2
  // gives 0, 0.6 gives 0.4 / 0.8 = 0.5, and 1 gives 1.
  const float travel = (std::abs(v) - InputFeed::kStickDeadZone) / (1 - InputFeed::kStickDeadZone);
  return travel > 0 ? std::copysign(travel, v) : 0.0f;
}

size_t Index(PlayerAction a) { return static_cast<size_t>(a); }

// The key of a name as SDL writes it ("W", "Up", "Left Shift"); SDLK_UNKNOWN for a name no key
// has. Names are checked against SDL's own list first: its lookup of an unknown name is not safe
// on every version.
SDL_Keycode KeyFromName(const std::string& name) {
  if (name.size() == 1) return SDL_GetKeyFromName(name.c_str());
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const char* known = SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
    if (known && *known && strcasecmp(known, name.c_str()) == 0) return SDL_GetKeyFromName(known);
  }
  return SDLK_UNKNOWN;
}

}  // namespace

std::vector<std::string> InputFeed::UseBindings(const PlayerOptions& options, Input* input) {
  if (input) ReleaseAll(*input);
  keyActions_.clear();
  padActions_.clear();
  std::vector<std::string> unknown;
  const auto defaults = PlayerOptions::DefaultKeys();
  for (const ActionInfo& a : PlayerActions()) {
    std::vector<SDL_Keycode> codes;
    bool allKnown = true;
    for (const std::string& name : options.KeysOf(a.action)) {
      const SDL_Keycode code = KeyFromName(name);
      if (code == SDLK_UNKNOWN) unknown.push_back(name), allKnown = false;
      else codes.push_back(code);
    }
    if (!allKnown && codes.empty())
      for (const std::string& name : defaults[Index(a.action)])
        codes.push_back(KeyFromName(name));
    for (SDL_Keycode code : codes) keyActions_.emplace(code, a.action);  // a key given twice: its first action
    if (!options.PadOf(a.action).empty()) padActions_.emplace(options.PadOf(a.action), a.action);
  }
  return unknown;
}

bool InputFeed::IsBackKey(int sdlKeycode) const {
  if (sdlKeycode == SDLK_AC_BACK) return true;
  auto it = keyActions_.find(sdlKeycode);
  return it != keyActions_.end() && it->second == PlayerAction::Back;
}

bool InputFeed::Key(int sdlKeycode, bool down, Input& input) {
  if (sdlKeycode == SDLK_AC_BACK) {
    backKey_ = down;
    Update(input);
    return true;
  }
  auto it = keyActions_.find(sdlKeycode);
  if (it == keyActions_.end()) return false;
  if (down) heldKeys_.insert(sdlKeycode);
  else heldKeys_.erase(sdlKeycode);
  // A pedal's or the steering's key is also held under its own name ("Up", "A"), as scripts and
  // recordings see keys, unless that name is another action's key.
  if (InfoOf(it->second).engineKey.empty()) {
    const std::string own = SDL_GetKeyName(sdlKeycode);
    const bool taken = std::any_of(PlayerActions().begin(), PlayerActions().end(),
                                   [&](const ActionInfo& a) { return a.engineKey == own; });
    if (!own.empty() && !taken) {
      if (down && ownPressed_.insert(own).second) input.PressKey(own);
      else if (!down && ownPressed_.erase(own)) input.ReleaseKey(own);
    }
  }
  Update(input);
  return true;
}

bool InputFeed::PadAxis(int sdlAxis, int value, Input& input) {
  const float v = std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
  switch (sdlAxis) {
    case SDL_CONTROLLER_AXIS_LEFTX: stick_ = OutsideDeadZone(v); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: rightStick_ = OutsideDeadZone(v); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: {
      auto it = padActions_.find(SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(sdlAxis)));
      if (it == padActions_.end()) return false;
      pad_[Index(it->second)] = std::max(v, 0.0f);
      break;
    }
    default: return false;
  }
  Update(input);
  return true;
}

bool InputFeed::PadButton(int sdlButton, bool down, Input& input) {
  const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(sdlButton));
  auto it = name ? padActions_.find(name) : padActions_.end();
  if (sdlButton == SDL_CONTROLLER_BUTTON_START) padStart_ = down;
  else if (it == padActions_.end()) return false;
  if (it != padActions_.end()) pad_[Index(it->second)] = down ? 1.0f : 0.0f;
  Update(input);
  return true;
}

void InputFeed::ReleaseAll(Input& input) {
  heldKeys_.clear();
  for (const std::string& own : ownPressed_) input.ReleaseKey(own);
  ownPressed_.clear();
  backKey_ = false;
  pad_.fill(0);
  padStart_ = false;
  stick_ = rightStick_ = 0;
  Update(input);
}

void InputFeed::ReleasePad(Input& input) {
  pad_.fill(0);
  padStart_ = false;
  stick_ = rightStick_ = 0;
  Update(input);
}

void InputFeed::Update(Input& input) {
  std::array<float, kPlayerActionCount> press = pad_;
  for (int code : heldKeys_) press[Index(keyActions_.at(code))] = 1;
  if (padStart_ || backKey_) press[Index(PlayerAction::Back)] = 1;
  auto at = [&](PlayerAction a) { return press[Index(a)]; };

  for (const ActionInfo& a : PlayerActions()) {
    if (a.engineKey.empty()) continue;
    // A trigger on a button's action presses it past half its pull.
    const bool held = at(a.action) > kTriggerPress || at(a.action) == 1;
    bool& was = pressed_[Index(a.action)];
    if (held && !was) input.PressKey(std::string(a.engineKey));
    else if (!held && was) input.ReleaseKey(std::string(a.engineKey));
    was = held;
  }
  const float keys = at(PlayerAction::SteerRight) - at(PlayerAction::SteerLeft);
  input.SetAxis("Horizontal", std::clamp(keys + stick_, -1.0f, 1.0f));
  input.SetAxis("hor", std::clamp(keys + rightStick_, -1.0f, 1.0f) * kStageTurnDegreesPerSecond);
  // Keys press a pedal fully; the truck's pedals go down over a moment whatever presses them.
  input.SetAxis("Vertical", std::clamp(at(PlayerAction::Throttle) - at(PlayerAction::Brake), -1.0f, 1.0f));
}

}  // namespace muatan
