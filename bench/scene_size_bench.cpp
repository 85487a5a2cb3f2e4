// A scene of N trigger boxes, each overlapping its eight neighbours on a square grid, taken out
// of the world: the frame that removes every node, for 1,000 and 4,000 nodes side by side in one
// run. Each node leaving the world drops its pairs; the time should grow with N, not N squared.
//
//   build/default/bench/scene_size_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "empty_scene.h"
#include "engine/engine.h"
#include "physics/physics.h"
#include "scene/box_collider.h"
#include "scene/class_registry.h"

namespace muatan {
namespace {

void BM_RemoveOverlappingTriggers(benchmark::State& state) {
  ClassRegistry registry;
  bench::EmptySceneEngine world;
  if (!world.Start(registry)) {
    state.SkipWithError("no scene");
    return;
  }
  Engine& engine = *world.engine;
  const int count = static_cast<int>(state.range(0));
  const int side = static_cast<int>(std::ceil(std::sqrt(count)));
  size_t pairs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<NodeRef> nodes;
    for (int i = 0; i < count; ++i) {
      NodeRef node = engine.CreateNode("Zone" + std::to_string(i));
      node->SetPosition({static_cast<float>(i % side), 0, static_cast<float>(i / side)});
      BoxCollider& box = node->Add<BoxCollider>();
      box.size = {1.5f, 1, 1.5f};
      box.trigger = true;
      engine.GetPhysics().Attach(box);
      nodes.push_back(node);
    }
    engine.RunFrame();  // they pair up
    btOverlappingPairCache* cache = engine.GetPhysics().NativeWorld().getBroadphase()->getOverlappingPairCache();
    pairs = static_cast<size_t>(cache->getNumOverlappingPairs());
    state.ResumeTiming();
    for (NodeRef& n : nodes) engine.Destroy(*n);
    engine.RunFrame();
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  state.SetComplexityN(count);
}
BENCHMARK(BM_RemoveOverlappingTriggers)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace muatan

BENCHMARK_MAIN();
