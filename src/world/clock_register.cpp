#include "platform/registry.h"

namespace muatan {

void RegisterClockAndRainScripts(ClassRegistry& /*registry*/) {}

}  // namespace muatan
