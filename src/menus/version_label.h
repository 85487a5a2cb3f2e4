#pragma once
// The main menu's version label: shows the game's own version, whatever text the scene gives it.

#include <string_view>

#include "scene/class_registry.h"

namespace muatan {

class TeksVersi : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "TeksVersi";
  static void Register(ClassBuilder<TeksVersi>&) {}

  void OnCreate() override;
};

}  // namespace muatan
