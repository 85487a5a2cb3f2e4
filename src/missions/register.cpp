#include "missions/register.h"

namespace muatan {

void RegisterMissionsScripts(ClassRegistry& /*registry*/) {}

}  // namespace muatan
