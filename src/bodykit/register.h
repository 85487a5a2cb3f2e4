#pragma once

namespace muatan {
class ClassRegistry;
// Every script class of the bodykit subsystem: the workshop, the five model shops, the five
// loaders and the strobe lights.
void RegisterBodykitScripts(ClassRegistry& registry);
}  // namespace muatan
