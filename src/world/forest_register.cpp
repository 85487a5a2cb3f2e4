/*
 * Registers the one forest script, ForestScatter, with the class registry.
 */
#include "world/forest_scatter.h"

namespace muatan {

void RegisterForestScripts(ClassRegistry& registry) { registry.Add<ForestScatter>(); }

}  // namespace muatan
