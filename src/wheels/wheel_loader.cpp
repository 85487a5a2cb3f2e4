#include "wheels/wheel_loader.h"

#include "engine/script_services.h"
#include "scene/class_registry.h"
#include "store/keys.h"
#include "wheels/wheel_parts.h"

namespace muatan {

void LoaderWheel::Register(ClassBuilder<LoaderWheel>& c) {
  c.Field("parent_wheel_FR_T300", &LoaderWheel::parent_wheel_FR_T300)
      .State("child_wheel_FR_T300", &LoaderWheel::child_wheel_FR_T300)
      .Field("parent_wheel_FL_T300", &LoaderWheel::parent_wheel_FL_T300)
      .State("child_wheel_FL_T300", &LoaderWheel::child_wheel_FL_T300)
      .Field("parent_wheel_RR_T300", &LoaderWheel::parent_wheel_RR_T300)
      .State("child_wheel_RR_T300", &LoaderWheel::child_wheel_RR_T300)
      .Field("parent_wheel_RL_T300", &LoaderWheel::parent_wheel_RL_T300)
      .State("child_wheel_RL_T300", &LoaderWheel::child_wheel_RL_T300)
      .State("index", &LoaderWheel::index)
      .Field("index_mobil", &LoaderWheel::index_mobil)
      .Field("tulis_bawaan", &LoaderWheel::tulis_bawaan)
      .Method("Load_Data_Wheel", &LoaderWheel::Load_Data_Wheel);
}

void LoaderWheel::OnStart() {
  // Filled ahead of the truck check, so the lists are there for a later Load_Data_Wheel call even
  // when the check ends OnStart early.
  child_wheel_FR_T300 = ChildrenOf(*parent_wheel_FR_T300);
  child_wheel_FL_T300 = ChildrenOf(*parent_wheel_FL_T300);
  child_wheel_RR_T300 = ChildrenOf(*parent_wheel_RR_T300);
  child_wheel_RL_T300 = ChildrenOf(*parent_wheel_RL_T300);
  // A model without a truck index of its own keeps the wheels its scene gives it.
  if (!WheelTruck(GetEngine(), index_mobil, Class().name)) return;
  const std::string key = GunakanWheelKey(index_mobil);
  // HasKey guards a design already fitted; without it each start would put the truck back to
  // design 0.
  if (tulis_bawaan && !Prefs().HasKey(key)) Prefs().SetInt(key, 0);
  index = Prefs().GetInt(key);
  Load_Data_Wheel();
}

void LoaderWheel::Load_Data_Wheel() {
  ShowOnly(child_wheel_FR_T300, index);
  ShowOnly(child_wheel_FL_T300, index);
  ShowOnly(child_wheel_RL_T300, index);
  ShowOnly(child_wheel_RR_T300, index);
}

}  // namespace muatan
