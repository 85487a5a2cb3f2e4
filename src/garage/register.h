#pragma once

namespace muatan {
class ClassRegistry;
class ConsoleFamilies;
// Every script class of the garage.
void RegisterGarageScripts(ClassRegistry& registry);
// The console commands of the garage: the gallery, the colour picker, materials of script fields.
void RegisterGarageConsole(ConsoleFamilies& families);
}  // namespace muatan
