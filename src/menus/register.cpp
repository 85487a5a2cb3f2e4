#include "menus/register.h"

#include "menus/ad_manager.h"

#include "console/console.h"

namespace muatan {

void AddAdCommands(Console& console);


void RegisterMenusScripts(ClassRegistry& registry) { registry.Add<AdManager>(); }

void RegisterMenusConsole(ConsoleFamilies& families) {
  families.Add("ad", AddAdCommands);
}

}  // namespace muatan
