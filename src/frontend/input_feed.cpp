#include "frontend/input_feed.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace muatan {

namespace {

constexpr std::array<std::pair<int, const char*>, 15> kKeys{{
    {SDLK_k, "K"},
    {SDLK_h, "H"},
    {SDLK_l, "L"},
    {SDLK_ESCAPE, "Escape"},
    {SDLK_AC_BACK, "Escape"},
    {SDLK_LEFT, "Left"},
    {SDLK_RIGHT, "Right"},
    {SDLK_a, "A"},
    {SDLK_d, "D"},
    {SDLK_SPACE, "Space"},
    {SDLK_UP, "Up"},
    {SDLK_DOWN, "Down"},
    {SDLK_w, "W"},
    {SDLK_s, "S"},
    {SDLK_r, "R"},
}};

// A stick's travel beyond its dead zone, -1 to 1.
float OutsideDeadZone(float v) {
  const float travel = (std::abs(v) - InputFeed::kStickDeadZone) / (1 - InputFeed::kStickDeadZone);
  return travel > 0 ? std::copysign(travel, v) : 0.0f;
}

}  // namespace

std::string EngineKeyName(int sdlKeycode) {
  for (const auto& [code, name] : kKeys)
    if (code == sdlKeycode) return name;
  return {};
}

bool InputFeed::Key(int sdlKeycode, bool down, Input& input) {
  const std::string name = EngineKeyName(sdlKeycode);
  if (name.empty()) return false;
  if (down) input.PressKey(name);
  else input.ReleaseKey(name);
  switch (sdlKeycode) {
    case SDLK_LEFT: left_ = down; break;
    case SDLK_RIGHT: right_ = down; break;
    case SDLK_a: a_ = down; break;
    case SDLK_d: d_ = down; break;
    case SDLK_UP: up_ = down; break;
    case SDLK_DOWN: down_ = down; break;
    case SDLK_w: w_ = down; break;
    case SDLK_s: s_ = down; break;
    default: return true;
  }
  UpdateAxes(input);
  return true;
}

bool InputFeed::PadAxis(int sdlAxis, int value, Input& input) {
  const float v = std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
  switch (sdlAxis) {
    case SDL_CONTROLLER_AXIS_LEFTX: stick_ = OutsideDeadZone(v); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: rightStick_ = OutsideDeadZone(v); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: forward_ = std::max(v, 0.0f); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: back_ = std::max(v, 0.0f); break;
    default: return false;
  }
  UpdateAxes(input);
  return true;
}

bool InputFeed::PadButton(int sdlButton, bool down, Input& input) {
  // Back and start are both the back key: it is held while either is.
  bool* button = sdlButton == SDL_CONTROLLER_BUTTON_BACK    ? &padBack_
                 : sdlButton == SDL_CONTROLLER_BUTTON_START ? &padStart_
                                                            : nullptr;
  if (!button) return false;
  const bool wasHeld = padBack_ || padStart_;
  *button = down;
  const bool held = padBack_ || padStart_;
  if (held && !wasHeld) input.PressKey("Escape");
  else if (!held && wasHeld) input.ReleaseKey("Escape");
  return true;
}

void InputFeed::ReleaseAll(Input& input) {
  for (const auto& [code, name] : kKeys)
    if (input.GetKey(name)) input.ReleaseKey(name);
  left_ = right_ = a_ = d_ = up_ = down_ = w_ = s_ = false;
  padBack_ = padStart_ = false;
  stick_ = rightStick_ = forward_ = back_ = 0;
  UpdateAxes(input);
}

void InputFeed::ReleasePad(Input& input) {
  PadButton(SDL_CONTROLLER_BUTTON_BACK, false, input);
  PadButton(SDL_CONTROLLER_BUTTON_START, false, input);
  stick_ = rightStick_ = forward_ = back_ = 0;
  UpdateAxes(input);
}

void InputFeed::UpdateAxes(Input& input) const {
  const float keys = static_cast<float>((right_ || d_) ? 1 : 0) - static_cast<float>((left_ || a_) ? 1 : 0);
  input.SetAxis("Horizontal", std::clamp(keys + stick_, -1.0f, 1.0f));
  input.SetAxis("hor", std::clamp(keys + rightStick_, -1.0f, 1.0f) * kStageTurnDegreesPerSecond);
  // Keys press a pedal fully; the truck's pedals go down over a moment whatever presses them.
  const float pedals = static_cast<float>((up_ || w_) ? 1 : 0) - static_cast<float>((down_ || s_) ? 1 : 0);
  input.SetAxis("Vertical", std::clamp(pedals + forward_ - back_, -1.0f, 1.0f));
}

}  // namespace muatan
