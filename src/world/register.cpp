#include "world/register.h"

namespace muatan {

// Each family registers its own classes, next to them.
void RegisterClockAndRainScripts(ClassRegistry& registry);
void RegisterForestScripts(ClassRegistry& registry);

void RegisterWorldScripts(ClassRegistry& registry) {
  RegisterClockAndRainScripts(registry);
  RegisterForestScripts(registry);
}

}  // namespace muatan
