#pragma once

namespace muatan {
class ClassRegistry;
// Every script class of the world subsystem.
void RegisterWorldScripts(ClassRegistry& registry);
}  // namespace muatan
