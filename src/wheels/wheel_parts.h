#pragma once
// What the wheel shop and loader share: the designs as the children of a node, the one shown, and
// which truck indexes have wheel keys.

#include <string_view>
#include <vector>

#include "scene/class_registry.h"

namespace muatan {

class Engine;

// Trucks 0 to 4; the wheel keys take a one-digit truck index.
inline constexpr int kWheelTrucks = 5;
// Seconds the money warning shows.
inline constexpr float kWheelWarningSeconds = 5.0f;

// The children of `node`, in order.
std::vector<NodeRef> ChildrenOf(SceneNode& node);
// Shows child `index` of `designs` and hides the others; an index past the end shows none.
void ShowOnly(const std::vector<NodeRef>& designs, int index);
// True for a truck index with wheel keys; otherwise logs a warning naming `who` and the index.
bool WheelTruck(Engine& engine, int truck, std::string_view who);

}  // namespace muatan
