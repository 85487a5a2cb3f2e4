#include "menus/register.h"

#include "menus/ad_manager.h"

namespace muatan {

void RegisterMenusScripts(ClassRegistry& registry) { registry.Add<AdManager>(); }

}  // namespace muatan
