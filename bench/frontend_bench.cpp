// Off screen on the software renderer, side by side in one run: a drawn frame of the timber map
// with its forests against the same view with the trees left out (draw calls reported), and the
// main menu against clearing the surface alone.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <sstream>

#include "app/game.h"
#include "frontend/frontend.h"
#include "frontend/world_renderer.h"

namespace muatan {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct OffscreenGame {
  GameOptions Options() {
    GameOptions o;
    o.echoLog = false;
    return o;
  }
  Game game{Options()};
  std::unique_ptr<GlSurface> surface;
  std::unique_ptr<FrameRenderer> renderer;
  std::string error;

  bool Open() {
    surface = GlSurface::OpenOffscreen(kWidth, kHeight, error);
    if (surface) renderer = FrameRenderer::Create(game.GetEngine(), *surface, error);
    return renderer && game.GetEngine().LoadSceneNow("MenuAwal");
  }
  bool Play(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    Console console(game.GetEngine(), out, game.ConsoleCommands());
    const bool held = console.RunScript(in, err) == 0;
    error = err.str();
    return held;
  }
  void Frame() {
    renderer->Draw();
    surface->Present();
  }
};

void BM_TimberMapFrame(benchmark::State& state) {
  const bool trees = state.range(0) != 0;
  OffscreenGame g;
  if (!g.Open() || !g.Play("seed 1\npref set-string Loading game\npref set-string PilihMisi kayu\nload LoadingScene\n"
                           "until active-scene MainScene within 200\nuntil clock 12:00 within 200000\nframes 1\n")) {
    state.SkipWithError(g.error.c_str());
    return;
  }
  if (!trees)
    for (const auto& scene : g.game.GetEngine().LoadedScenes())
      for (const auto& root : scene->Roots())
        if (root->Name() == "GenerateTrees") root->SetActive(false);
  g.Frame();  // uploads
  for (auto _ : state) g.Frame();
  state.counters["draw_calls"] = g.renderer->Stats().drawCalls;
  state.SetLabel(trees ? "with forests" : "trees left out");
}
BENCHMARK(BM_TimberMapFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_MainMenuFrame(benchmark::State& state) {
  OffscreenGame g;
  if (!g.Open()) {
    state.SkipWithError(g.error.c_str());
    return;
  }
  g.Frame();
  for (auto _ : state) g.Frame();
  state.SetLabel("main menu");
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond);

void BM_ClearOnly(benchmark::State& state) {
  OffscreenGame g;
  if (!g.Open()) {
    state.SkipWithError(g.error.c_str());
    return;
  }
  for (auto _ : state) {
    g.surface->Bind();
    glClearColor(0.1f, 0.1f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    g.surface->Present();
  }
  state.SetLabel("clear and finish alone");
}
BENCHMARK(BM_ClearOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace muatan

BENCHMARK_MAIN();
