#pragma once
// A button: what it calls when pressed is written in the file's bindings, not as properties.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/refs.h"
#include "scene/component.h"
#include "scene/method_arg.h"

namespace muatan {

struct ClassInfo;
struct MethodInfo;

struct ButtonBinding {
  Ref<SceneNode> target;
  const ClassInfo* scriptClass = nullptr;
  const MethodInfo* method = nullptr;
  MethodArg arg;
};

struct UiButton : Component {
  static constexpr std::string_view kComponentName = "UiButton";
  bool interactable = true;
  std::vector<ButtonBinding> bindings;
  static void Register(ComponentBuilder<UiButton>& c);
};

}  // namespace muatan
