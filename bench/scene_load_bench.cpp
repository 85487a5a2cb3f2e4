// Loading "MainScene" with its truck templates (build, creation hooks, the first frame that
// spawns the truck), against parsing the same data files alone (every scene, prefab, material
// and vehicle file the load and that frame read, found as the load finds them): warm (one engine
// loading it again and again, its templates kept) and cold (a new engine each time, nothing
// kept), in wall time. And the frame of a map transfer, where one map leaves and the other
// comes, against parsing the coming map's files.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "app/game.h"
#include "scene/data_file.h"
#include "scene/scene_file.h"

namespace muatan {
namespace {

const std::filesystem::path kAssets = MUATAN_ASSET_DIR;
// A word of a script's field that may name a prefab, as the load reads them ahead.
void PrefabWords(const Value& v, std::vector<std::string>& out) {
  if (v.IsText() && !v.AsText().empty() && v.AsText().find_first_of("/\\ .:#") == std::string::npos)
    out.push_back(v.AsText());
  for (const Value& e : v.AsList()) PrefabWords(e, out);
  for (const auto& [name, e] : v.AsRecord()) PrefabWords(e, out);
}

// The scene and prefab files a load of `scene` reads: the scene, then every prefab a node of a
// file read copies or a script's field names, found as the load finds them, so the list keeps up
// with the scene.
std::vector<std::filesystem::path> NodeFilesOf(const char* scene) {
  std::vector<std::filesystem::path> files, todo{kAssets / "scenes" / (std::string(scene) + ".json")};
  std::set<std::string> seen;
  while (!todo.empty()) {
    files.push_back(todo.back());
    todo.pop_back();
    const NodeFileData data = ReadNodeFile(files.back());
    std::vector<std::string> names;
    for (const NodeData& nd : data.nodes) {
      if (!nd.prefab.empty()) names.push_back(nd.prefab);
      for (const ScriptData& script : nd.scripts) PrefabWords(script.fields, names);
      for (const ScriptData& script : nd.fieldSets) PrefabWords(script.fields, names);
    }
    for (const std::string& name : names) {
      const std::filesystem::path file = kAssets / "prefabs" / (name + ".json");
      if (seen.insert(name).second && std::filesystem::exists(file)) todo.push_back(file);
    }
  }
  return files;
}

// Every data file a cold load of "MainScene" and its first frame read: its scene and prefab
// files, the material files a new engine reads, and the vehicle settings of the truck a new
// player drives (the first) and of the ground.
std::vector<std::filesystem::path> DataFilesOfMainScene() {
  std::vector<std::filesystem::path> files = NodeFilesOf("MainScene");
  files.push_back(kAssets / "materials.json");
  std::vector<std::filesystem::path> materials;
  for (const auto& e : std::filesystem::directory_iterator(kAssets / "materials"))
    if (e.path().extension() == ".json") materials.push_back(e.path());
  std::sort(materials.begin(), materials.end());
  files.insert(files.end(), materials.begin(), materials.end());
  files.push_back(kAssets / "vehicles" / "APF.json");
  files.push_back(kAssets / "vehicles" / "Permukaan.json");
  return files;
}

// The game's scripts and what an engine refers to.
struct GameScripts {
  Log log;
  PrefStore prefs{log};
  ClassRegistry registry;
  std::unique_ptr<Engine> kept;
  GameScripts() { RegisterAllScripts(registry); }
  std::unique_ptr<Engine> NewEngine() { return std::make_unique<Engine>(log, prefs, registry); }
  // One engine kept for the whole benchmark.
  Engine& Kept() {
    kept = NewEngine();
    return *kept;
  }
};

void BM_LoadMainScene(benchmark::State& state) {
  GameScripts game;
  Engine& engine = game.Kept();
  for (auto _ : state) {
    if (!engine.LoadSceneNow("MainScene")) state.SkipWithError("MainScene did not load");
    engine.RunFrame();
  }
}
BENCHMARK(BM_LoadMainScene)->UseRealTime();

void BM_LoadMainSceneCold(benchmark::State& state) {
  GameScripts game;
  for (auto _ : state) {
    auto engine = game.NewEngine();
    if (!engine->LoadSceneNow("MainScene")) state.SkipWithError("MainScene did not load");
    engine->RunFrame();
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadMainSceneCold)->UseRealTime();

void BM_ParseMainSceneFilesOnly(benchmark::State& state) {
  const std::vector<std::filesystem::path> files = DataFilesOfMainScene();
  for (auto _ : state) {
    for (const std::filesystem::path& f : files) {
      std::ifstream in(f);
      nlohmann::json doc = nlohmann::json::parse(in);
      benchmark::DoNotOptimize(doc);
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ParseMainSceneFilesOnly)->UseRealTime();

// The same files as the game reads them: bounded in depth and made into values.
void BM_ReadMainSceneFilesAsValues(benchmark::State& state) {
  const std::vector<std::filesystem::path> files = DataFilesOfMainScene();
  for (auto _ : state) {
    for (const std::filesystem::path& f : files) {
      Result<Value> doc = ReadDataFile(f);
      if (!doc) state.SkipWithError(doc.Error().c_str());
      benchmark::DoNotOptimize(doc);
    }
  }
}
BENCHMARK(BM_ReadMainSceneFilesAsValues)->UseRealTime();

// The way between the town and the timber map, driven both ways in turn: the frame whose end
// swaps the maps, as the transfer asks for it (the coming map added, the other unloaded), and the
// frame after it, whose physics step takes the coming map's colliders in and at whose end the
// other map is gone. Each map has been loaded once before, as on any way back.
void BM_MapTransferSwapFrame(benchmark::State& state) {
  GameScripts game;
  Engine& engine = game.Kept();
  if (!engine.LoadSceneNow("MainScene") || !engine.LoadSceneNow("Map1", LoadMode::Additive)) {
    state.SkipWithError("the maps did not load");
    return;
  }
  engine.RunFrames(3);
  bool toTown = true;
  for (auto _ : state) {
    engine.Scenes().LoadScene(toTown ? "Map Kota" : "Map1", LoadMode::Additive);
    engine.Scenes().UnloadSceneAsync(toTown ? "Map1" : "Map Kota");
    engine.RunFrames(2);
    state.PauseTiming();
    engine.RunFrame();
    toTown = !toTown;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MapTransferSwapFrame)->UseRealTime();

// The coming map's files, parsed, in the same turns as the swap frame.
void BM_ParseTransferMapFilesOnly(benchmark::State& state) {
  const std::vector<std::vector<const char*>> maps = {
      {"scenes/Map Kota.json", "prefabs/TempatKota.json"},
      {"scenes/Map1.json", "prefabs/TerrainMap1.json", "prefabs/TempatMap1.json", "meshes/TerrainMap1.json"}};
  size_t turn = 0;
  for (auto _ : state) {
    for (const char* f : maps[turn]) {
      std::ifstream in(kAssets / f);
      nlohmann::json doc = nlohmann::json::parse(in);
      benchmark::DoNotOptimize(doc);
    }
    turn = 1 - turn;
  }
}
BENCHMARK(BM_ParseTransferMapFilesOnly)->UseRealTime();

// The worst frame of the first five seconds of a drive on each map (300 frames of 1/60 s, the
// forest growing in them), in engine time: displayed frames, which leave the forest's work to
// another thread, beside headless frames, which wait for it within the frame as every frame once
// did. The reported time is the worst frame.
const char* kMaps[] = {"Map1", "Map2", "Map3"};

void FirstFiveSeconds(benchmark::State& state, bool displayed) {
  GameScripts game;
  const char* map = kMaps[state.range(0)];
  for (auto _ : state) {
    std::unique_ptr<Engine> made = game.NewEngine();
    Engine& engine = *made;
    if (!engine.LoadSceneNow("MainScene") || !engine.LoadSceneNow(map, LoadMode::Additive)) {
      state.SkipWithError("the map did not load");
      return;
    }
    double worst = 0;
    for (int frame = 0; frame < 300; ++frame) {
      const auto start = std::chrono::steady_clock::now();
      if (displayed) engine.RunFrame(1.0f / 60);
      else engine.RunFrame();
      worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetIterationTime(worst);
  }
  state.SetLabel(map);
}
void BM_FirstFiveSecondsWorstFrame(benchmark::State& state) { FirstFiveSeconds(state, true); }
void BM_FirstFiveSecondsWorstFrameGrowingInFrame(benchmark::State& state) { FirstFiveSeconds(state, false); }
BENCHMARK(BM_FirstFiveSecondsWorstFrame)->DenseRange(0, 2)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFiveSecondsWorstFrameGrowingInFrame)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_ReadMainSceneFilesAsNodeData(benchmark::State& state) {
  const std::vector<std::filesystem::path> files = NodeFilesOf("MainScene");
  for (auto _ : state)
    for (const std::filesystem::path& f : files) benchmark::DoNotOptimize(ReadNodeFile(f));
}
BENCHMARK(BM_ReadMainSceneFilesAsNodeData);

}  // namespace
}  // namespace muatan

BENCHMARK_MAIN();
