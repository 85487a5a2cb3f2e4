// Loading every model file of the game through the engine (read, checked, pictures decoded on
// the engine's workers, the meshes that scenes name built from each top-level node), against
// parsing the same files with tinygltf alone (its own picture decoding included). Wall time;
// the CPU column is every thread's.

#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

#include <algorithm>

#include "base/log.h"
#include "base/worker_pool.h"
#include "scene/assets.h"
#include "scene/gltf_model.h"

namespace muatan {
namespace {

const std::filesystem::path kAssets = MUATAN_ASSET_DIR;

std::vector<std::string> ModelFiles() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(kAssets / "models"))
    if (e.path().extension() == ".glb") files.push_back("models/" + e.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

void BM_LoadModelsThroughTheEngine(benchmark::State& state) {
  const std::vector<std::string> files = ModelFiles();
  Log log;
  WorkerPool workers;
  for (auto _ : state) {
    Assets assets(kAssets, log, nullptr, &workers);
    for (const std::string& file : files) {
      std::shared_ptr<const GlbModel> model = assets.Model(file);
      for (size_t i = 0; i < model->nodes.size(); ++i)
        if (model->nodes[i].parent < 0) benchmark::DoNotOptimize(assets.Mesh(file + "#" + model->nodes[i].name));
    }
  }
  state.SetLabel(std::to_string(files.size()) + " files");
}
BENCHMARK(BM_LoadModelsThroughTheEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ParseModelsWithTinyGltfAlone(benchmark::State& state) {
  const std::vector<std::string> files = ModelFiles();
  for (auto _ : state) {
    for (const std::string& file : files) {
      tinygltf::TinyGLTF loader;
      tinygltf::Model model;
      std::string err, warn;
      if (!loader.LoadBinaryFromFile(&model, &err, &warn, (kAssets / file).string())) state.SkipWithError(err.c_str());
      benchmark::DoNotOptimize(model);
    }
  }
  state.SetLabel(std::to_string(files.size()) + " files");
}
BENCHMARK(BM_ParseModelsWithTinyGltfAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
}  // namespace muatan

BENCHMARK_MAIN();
