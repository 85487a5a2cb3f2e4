#pragma once
// The test world on the game's own assets, with every script class of the game (and none of its
// platform services or options): for tests of the game's own scenes and prefabs.

#include "app/game.h"
#include "support/test_world.h"

namespace muatan::testing {

struct GameWorld : TestWorld {
  GameWorld() {
    RegisterAllScripts(registry);
    assetDir = MUATAN_ASSET_DIR;
  }
};

}  // namespace muatan::testing
