#pragma once

namespace muatan {
class ClassRegistry;
// Every script class of the wheels subsystem: the workshop, its shop and the loader.
void RegisterWheelsScripts(ClassRegistry& registry);
}  // namespace muatan
