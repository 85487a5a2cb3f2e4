// Commands of the forest areas.

#include "app/console.h"

namespace muatan {

void AddForestCommands(Console& /*console*/) {}

}  // namespace muatan
