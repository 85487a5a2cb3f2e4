#pragma once

namespace muatan {
class ClassRegistry;
class ConsoleFamilies;
// Every script class of the menus subsystem.
void RegisterMenusScripts(ClassRegistry& registry);
// The console commands of the menus subsystem.
void RegisterMenusConsole(ConsoleFamilies& families);
}  // namespace muatan
