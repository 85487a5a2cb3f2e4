#pragma once
// The wheel loader: on a truck model, once when it starts, shows the design fitted on that truck
// ("GunakanWheel" + `index_mobil`, written as 0 when absent) at its four wheel positions. A
// design number past a position's designs shows no wheel there. Wheel physics is not touched.
// It rides on the driving trucks' base (each template sets its truck index), on the showroom's
// trucks and on the bodykit workshop's display trucks; the wheel workshop's own trucks show the
// design the shop steps to. The display trucks only show (`tulis_bawaan` off): a truck never
// fitted shows design 0 without a key being written, so only the wheel shop's use button and the
// driving truck put a fitted design in the store.

#include <string_view>
#include <vector>

#include "scene/class_registry.h"

namespace muatan {

class Engine;

class LoaderWheel final : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "LoaderWheel";
  static void Register(ClassBuilder<LoaderWheel>& c);

  // This model's own wheel-position nodes (the names carry the same group word on every model),
  // each followed by its children, the designs.
  NodeRef parent_wheel_FR_T300;
  std::vector<NodeRef> child_wheel_FR_T300;
  NodeRef parent_wheel_FL_T300;
  std::vector<NodeRef> child_wheel_FL_T300;
  NodeRef parent_wheel_RR_T300;
  std::vector<NodeRef> child_wheel_RR_T300;
  NodeRef parent_wheel_RL_T300;
  std::vector<NodeRef> child_wheel_RL_T300;
  int index = 0;  // the design shown
  int index_mobil = 0;  // the truck index of this model
  bool tulis_bawaan = true;  // write "GunakanWheel" + index_mobil as 0 when absent

  void OnStart() override;
  void Load_Data_Wheel();
};

}  // namespace muatan
