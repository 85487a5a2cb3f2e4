#pragma once
// The strobe lights of a truck: for each of the four places (front, dashboard, side, rear) it
// shows, once when its node starts, the variants the "TypeStrobo" keys mark with 1 and hides those
// marked 0 (or absent). Nothing writes those keys yet, so every variant starts hidden.

#include <string_view>
#include <vector>

#include "scene/class_registry.h"

namespace muatan {

class Engine;

class TypeStroboManager final : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "TypeStroboManager";
  static void Register(ClassBuilder<TypeStroboManager>& c);

  // Variant nodes of each place, by variant number.
  std::vector<NodeRef> render_type_depan;
  std::vector<NodeRef> render_type_dashboard;
  std::vector<NodeRef> render_type_samping;
  std::vector<NodeRef> render_type_belakang;

  void OnStart() override { Load_Data_Save_Strobo(); }
  void Load_Data_Save_Strobo();
};

}  // namespace muatan
