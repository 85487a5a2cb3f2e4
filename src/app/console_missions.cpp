// Commands of the missions and adverts.

#include "app/console.h"

namespace muatan {

void AddMissionCommands(Console& /*console*/) {}

}  // namespace muatan
