#pragma once
// The test world on the game's own assets, with every script class of the game (and none of its
// platform services or options): for tests of the game's own scenes and prefabs. And the options
// of a whole game that keeps its log off the terminal.

#include "app/game.h"
#include "support/test_world.h"

namespace muatan::testing {

inline GameOptions QuietGame() {
  GameOptions o;
  o.echoLog = false;
  return o;
}

struct GameWorld : TestWorld {
  GameWorld() {
    RegisterAllScripts(registry);
    assetDir = MUATAN_ASSET_DIR;
  }
};

}  // namespace muatan::testing
