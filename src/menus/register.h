#pragma once

namespace muatan {
class ClassRegistry;
// Every script class of the menus subsystem.
void RegisterMenusScripts(ClassRegistry& registry);
}  // namespace muatan
