// Commands of the interstitial adverts.

#include "app/console.h"

namespace muatan {

void AddAdCommands(Console& /*console*/) {}

}  // namespace muatan
