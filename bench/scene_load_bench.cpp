// Loading "MainScene" with its truck templates (build, creation hooks, the first frame that
// spawns the truck), against parsing the same files alone.

#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/game.h"
#include "scene/scene_file.h"

namespace muatan {
namespace {

const std::filesystem::path kAssets = MUATAN_ASSET_DIR;
const char* kFiles[] = {"scenes/MainScene.json",    "prefabs/TrukAPF.json",    "prefabs/TrukGraga.json",
                        "prefabs/TrukNewMax.json",  "prefabs/TrukT300.json",   "prefabs/TrukY120.json",
                        "prefabs/TrukDasar.json",   "prefabs/MuatanTruk.json", "prefabs/ModelAPF.json",
                        "prefabs/ModelGraga.json",  "prefabs/ModelNewMax.json", "prefabs/ModelT300.json",
                        "prefabs/ModelY120.json"};

void BM_LoadMainScene(benchmark::State& state) {
  Log log;
  PrefStore prefs(log);
  ClassRegistry registry;
  RegisterAllScripts(registry);
  Engine engine(log, prefs, registry);
  for (auto _ : state) {
    if (!engine.LoadSceneNow("MainScene")) state.SkipWithError("MainScene did not load");
    engine.RunFrame();
  }
}
BENCHMARK(BM_LoadMainScene);

void BM_ParseMainSceneFilesOnly(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* f : kFiles) {
      std::ifstream in(kAssets / f);
      nlohmann::json doc = nlohmann::json::parse(in);
      benchmark::DoNotOptimize(doc);
    }
  }
}
BENCHMARK(BM_ParseMainSceneFilesOnly);

void BM_ReadMainSceneFilesAsNodeData(benchmark::State& state) {
  for (auto _ : state)
    for (const char* f : kFiles) benchmark::DoNotOptimize(ReadNodeFile(kAssets / f));
}
BENCHMARK(BM_ReadMainSceneFilesAsNodeData);

}  // namespace
}  // namespace muatan

BENCHMARK_MAIN();
