#pragma once

namespace muatan {
class ClassRegistry;
class ConsoleFamilies;
// Every script class of the missions subsystem.
void RegisterMissionsScripts(ClassRegistry& registry);
// The console commands of the missions subsystem.
void RegisterMissionsConsole(ConsoleFamilies& families);
}  // namespace muatan
