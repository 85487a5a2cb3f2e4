// A frame of 1,000 scripts with frame hooks, against a plain loop of virtual calls over a
// contiguous array doing the same work: the cost of the runtime's frame around the hooks.

#include <benchmark/benchmark.h>


#include <memory>
#include <vector>

#include "empty_scene.h"
#include "engine/engine.h"
#include "scene/class_registry.h"

namespace muatan {
namespace {

constexpr int kScripts = 1000;

// The same small body in both: a counter and a float step.
class Spinner : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "Spinner";
  static void Register(ClassBuilder<Spinner>&) {}
  int frames = 0;
  float angle = 0;
  void OnFrame() override {
    ++frames;
    angle += 0.5f;
  }
};

struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void Update() = 0;
};
struct PlainSpinner final : PlainBase {
  int frames = 0;
  float angle = 0;
  void Update() override {
    ++frames;
    angle += 0.5f;
  }
};

void BM_EngineFrame(benchmark::State& state) {
  ClassRegistry registry;
  registry.Add<Spinner>();
  bench::EmptySceneEngine world;
  if (!world.Start(registry)) {
    state.SkipWithError("no scene");
    return;
  }
  Engine& engine = *world.engine;
  const ClassInfo& cls = *registry.Find("Spinner");
  const int count = static_cast<int>(state.range(0));
  std::vector<NodeRef> nodes;
  for (int i = 0; i < count; ++i) nodes.push_back(engine.CreateNode("S" + std::to_string(i)));
  for (auto& n : nodes) engine.AddScript(*n, cls);
  engine.RunFrame();  // starts
  for (auto _ : state) engine.RunFrame();
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EngineFrame)->Arg(0)->Arg(kScripts);

void BM_PlainVirtualLoop(benchmark::State& state) {
  // Contiguous objects, reached through base pointers as a hand-written game loop would.
  std::vector<PlainSpinner> objects(kScripts);
  std::vector<PlainBase*> loop;
  for (auto& o : objects) loop.push_back(&o);
  for (auto _ : state) {
    for (PlainBase* o : loop) o->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kScripts);
}
BENCHMARK(BM_PlainVirtualLoop);

}  // namespace
}  // namespace muatan

BENCHMARK_MAIN();
