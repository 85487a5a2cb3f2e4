#include "platform/registry.h"
#include "world/time_manager.h"

namespace muatan {

void RegisterClockAndRainScripts(ClassRegistry& registry) {
  registry.Add<TimeManager>();
  registry.Add<ShowTextTiime>();
  registry.Add<LampuMalamManager>();
}

}  // namespace muatan
