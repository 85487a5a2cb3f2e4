#pragma once
// The game's own window icon, drawn here: a loaded timber truck on an amber badge.

#include "engine/components.h"

namespace muatan {

ImageTexture GameIcon(int size = 64);

}  // namespace muatan
