#pragma once

namespace muatan {
class ClassRegistry;
class ConsoleFamilies;
// Every script class of the world subsystem.
void RegisterWorldScripts(ClassRegistry& registry);
// The console commands of the world subsystem.
void RegisterWorldConsole(ConsoleFamilies& families);
}  // namespace muatan
