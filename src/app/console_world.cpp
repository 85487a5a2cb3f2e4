// Commands of the world: clock, rain, forest, materials and lights.

#include "app/console.h"

namespace muatan {

void AddWorldCommands(Console& /*console*/) {}

}  // namespace muatan
