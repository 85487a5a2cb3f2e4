#include "wheels/wheel_parts.h"

#include <string>

#include "base/log.h"
#include "engine/script_services.h"

namespace muatan {

std::vector<NodeRef> ChildrenOf(SceneNode& node) {
  std::vector<NodeRef> children;
  children.reserve(node.ChildCount());
  for (const auto& child : node.Children()) children.push_back(child->Self());
  return children;
}

void ShowOnly(const std::vector<NodeRef>& designs, int index) {
  // Compared as int, so a negative index matches nothing and hides every design too.
  for (size_t i = 0; i < designs.size(); ++i) designs[i]->SetActive(static_cast<int>(i) == index);
}

bool WheelTruck(Engine& engine, int truck, std::string_view who) {
  if (truck >= 0 && truck < kWheelTrucks) return true;
  LogOf(engine).Warning(std::string(who) + ": truck " + std::to_string(truck) +
                          " is no truck; no wheel key is read or written for it");
  return false;
}

}  // namespace muatan
