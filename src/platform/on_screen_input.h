#pragma once
// OnScreenInput: the on-screen controls' named axes and virtual keys, and the local
// implementation, which reads the engine's input (fed by the console headless, by the front end's
// touch and mouse controls later).

#include <string_view>

#include "base/services.h"

namespace muatan {

class OnScreenInput {
 public:
  virtual ~OnScreenInput() = default;
  // -1 to 1; 0 for an axis nobody moves.
  virtual float GetAxis(std::string_view axis) const = 0;
  virtual bool GetKey(std::string_view key) const = 0;
};

class LocalOnScreenInput : public OnScreenInput {
 public:
  explicit LocalOnScreenInput(const Input& input) : input_(input) {}
  float GetAxis(std::string_view axis) const override;
  bool GetKey(std::string_view key) const override { return input_.GetKey(key); }

 private:
  const Input& input_;
};

}  // namespace muatan
