#pragma once
// OnScreenInput: the on-screen controls' named axes and virtual keys, and the local
// implementation, which reads the engine's input: the keyboard, the gamepad and the console, and
// the on-screen buttons, wheel and stage drag (engine/on_screen_controls.h) mapped to the same
// key codes and axes.

#include <string_view>

#include "base/services.h"

namespace muatan {

class OnScreenInput {
 public:
  virtual ~OnScreenInput() = default;
  // -1 to 1; 0 for an axis nobody moves. The stage's "hor" is a turn in degrees a second: a
  // drag across the stage, or the gamepad's right stick.
  virtual float GetAxis(std::string_view axis) const = 0;
  // Held, by the keyboard or by an on-screen button mapped to the key.
  virtual bool GetKey(std::string_view key) const = 0;
  // Went down in this frame.
  virtual bool GetKeyDown(std::string_view key) const = 0;

  // The fastest turn "hor" gives, degrees a second: a flick across the screen in one frame.
  static constexpr float kMaxStageTurnDegreesPerSecond = 36000;
};

class LocalOnScreenInput : public OnScreenInput {
 public:
  explicit LocalOnScreenInput(const Input& input) : input_(input) {}
  float GetAxis(std::string_view axis) const override;
  bool GetKey(std::string_view key) const override { return input_.GetKey(key); }
  bool GetKeyDown(std::string_view key) const override { return input_.GetKeyDown(key); }

 private:
  const Input& input_;
};

}  // namespace muatan
