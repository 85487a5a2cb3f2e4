#pragma once

namespace muatan {
class ClassRegistry;
// Every script class of the missions subsystem.
void RegisterMissionsScripts(ClassRegistry& registry);
}  // namespace muatan
