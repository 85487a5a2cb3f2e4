// A scene file from outside: read, built through the engine with every script class of the game,
// and played for a few frames. A bad file must be refused with a load error, never crash.

#include "fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace muatan;
  const fuzz::TempFolder& assets = fuzz::GameAssetsWithoutScenes();
  assets.Write("scenes/Fuzz.json", fuzz::Text(data, size));
  Game game(fuzz::QuietGame(assets.Root()));
  if (game.GetEngine().LoadSceneNow("Fuzz")) game.GetEngine().RunFrames(5);
  return 0;
}
