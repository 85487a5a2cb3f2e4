#pragma once

namespace muatan {
class ClassRegistry;
// Every script class of the core subsystem.
void RegisterCoreScripts(ClassRegistry& registry);
}  // namespace muatan
