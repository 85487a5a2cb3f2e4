#pragma once
// The rain cycle: every start of a scene with this script steps the counter "Hujan" once
// (1, 2, 3, 0, ...), and that scene rains when the counter is 3.

#include <string_view>

#include "scene/class_registry.h"

namespace muatan {

class Engine;

class HujanManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "HujanManager";
  static void Register(ClassBuilder<HujanManager>& c);

  static constexpr int kRainy = 3;

  int index_hujan = 0;
  NodeRef obj_hujan;

  void OnStart() override;
};

}  // namespace muatan
