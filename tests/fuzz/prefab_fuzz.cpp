// A prefab file from outside: placed by a scene, then copied again at run time into the loaded
// scene, as spawners do. A bad file must be refused with a load error, never crash.

#include "fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace muatan;
  const fuzz::TempFolder& assets = fuzz::GameAssetsWithoutScenes();
  assets.Write("scenes/Fuzz.json", R"({"nodes": [{"path": "/Copy", "prefab": "Fuzz"}]})");
  assets.Write("prefabs/Fuzz.json", fuzz::Text(data, size));
  Game game(fuzz::QuietGame(assets.Root()));
  Engine& engine = game.GetEngine();
  if (!engine.LoadSceneNow("Fuzz")) return 0;
  engine.RunFrames(2);
  PrefabRef prefab{"Fuzz", engine.GetAssets().Prefab("Fuzz")};
  engine.Instantiate(prefab, Vec3{0, 1, 0}, Quat{});
  engine.RunFrames(3);
  return 0;
}
