#include "scene/class_registry.h"
#include "world/hujan_manager.h"
#include "world/time_manager.h"

namespace muatan {

void RegisterClockAndRainScripts(ClassRegistry& registry) {
  registry.Add<TimeManager>();
  registry.Add<ShowTextTiime>();
  registry.Add<LampuMalamManager>();
  registry.Add<HujanManager>();
}

}  // namespace muatan
