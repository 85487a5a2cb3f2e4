#include "frontend/input_feed.h"

#include <SDL2/SDL_keycode.h>

#include <array>
#include <utility>

namespace muatan {

namespace {

constexpr std::array<std::pair<int, const char*>, 10> kKeys{{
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
}};

}  // namespace

std::string EngineKeyName(int sdlKeycode) {
  for (const auto& [code, name] : kKeys)
    if (code == sdlKeycode) return name;
  return {};
}

bool KeyboardFeed::Key(int sdlKeycode, bool down, Input& input) {
  const std::string name = EngineKeyName(sdlKeycode);
  if (name.empty()) return false;
  if (down) input.PressKey(name);
  else input.ReleaseKey(name);
  switch (sdlKeycode) {
    case SDLK_LEFT: left_ = down; break;
    case SDLK_RIGHT: right_ = down; break;
    case SDLK_a: a_ = down; break;
    case SDLK_d: d_ = down; break;
    default: return true;
  }
  UpdateAxes(input);
  return true;
}

void KeyboardFeed::ReleaseAll(Input& input) {
  for (const auto& [code, name] : kKeys)
    if (input.GetKey(name)) input.ReleaseKey(name);
  left_ = right_ = a_ = d_ = false;
  UpdateAxes(input);
}

void KeyboardFeed::UpdateAxes(Input& input) const {
  const float value = static_cast<float>((right_ || d_) ? 1 : 0) - static_cast<float>((left_ || a_) ? 1 : 0);
  input.SetAxis("Horizontal", value);
  input.SetAxis("hor", value);
}

}  // namespace muatan
