#pragma once

namespace muatan {
class ClassRegistry;
class ConsoleFamilies;
// Every script class of the vehicle subsystem.
void RegisterVehicleScripts(ClassRegistry& registry);
// The console commands of the vehicle subsystem.
void RegisterVehicleConsole(ConsoleFamilies& families);
}  // namespace muatan
