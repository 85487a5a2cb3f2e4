/*
 * Gathers the script classes and console commands of the world code behind the two functions of
 * register.h. A new family is declared here and added to the matching function, or it stays
 * unregistered.
 */
#include "world/register.h"

#include "console/console.h"

namespace muatan {

void AddWorldCommands(Console& console);
void AddForestCommands(Console& console);


// Each family registers its own classes, next to them.
void RegisterClockAndRainScripts(ClassRegistry& registry);
void RegisterForestScripts(ClassRegistry& registry);

void RegisterWorldScripts(ClassRegistry& registry) {
  RegisterClockAndRainScripts(registry);
  RegisterForestScripts(registry);
}

void RegisterWorldConsole(ConsoleFamilies& families) {
  families.Add("world", AddWorldCommands);
  families.Add("forest", AddForestCommands);
}

}  // namespace muatan
