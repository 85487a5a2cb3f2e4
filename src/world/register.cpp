#include "world/register.h"

namespace muatan {

void RegisterWorldScripts(ClassRegistry& /*registry*/) {}

}  // namespace muatan
