#include "platform/registry.h"

namespace muatan {

void RegisterForestScripts(ClassRegistry& /*registry*/) {}

}  // namespace muatan
