// Off screen on the software renderer, side by side in one run: a drawn frame of the timber map
// with its forests against the same view with the trees left out (draw calls and the mesh parts
// they drew reported), the driving view at each render quality against the same draws with a
// flat unlit shader (nine interleaved rounds, each pass timed), the main menu against clearing
// the surface alone, and the time from a
// process's start to its first drawn main-menu frame against a process that opens the same
// surface and context and draws one empty frame (this program started again as either child).

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>
#include <sstream>
#include <string>

#include "app/game.h"
#include "app/startup.h"
#include "frontend/frontend.h"
#include "frontend/gl_surface.h"
#include "frontend/gl_util.h"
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
  state.counters["parts_drawn"] = g.renderer->Stats().partsDrawn;  // the nodes' mesh parts those calls drew
  state.SetLabel(trees ? "with forests" : "trees left out");
}
BENCHMARK(BM_TimberMapFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The timber map's driving view at 1280x720 with the truck under way, drawn at each quality and
// with the flat shader, round after round so that every mode meets the same machine load. The
// engine's step between frames is not timed; the redraws of the shadow map and the minimap
// follow what changes as they do in play.
void BM_DrivingViewByQuality(benchmark::State& state) {
  OffscreenGame g;
  if (!g.Open() || !g.Play("seed 1\npref set-string Loading game\npref set-string PilihMisi kayu\nload LoadingScene\n"
                           "until active-scene MainScene within 200\nuntil clock 12:00 within 200000\n"
                           "axis Vertical 1\nseconds 2\n")) {
    state.SkipWithError(g.error.c_str());
    return;
  }
  WorldRenderer& world = g.renderer->World();
  Engine& engine = g.game.GetEngine();
  struct Mode {
    const char* name;
    bool flat;
    RenderQuality quality;
    std::vector<double> roundMs;
    double camerasMs = 0, shadowMs = 0, viewMs = 0, edgesMs = 0;
    int shadowRedraws = 0, stillShadowRedraws = 0, cameraRedraws = 0, frames = 0;
  };
  std::vector<Mode> modes = {{"flat", true, RenderQuality::Low, {}},
                             {"low", false, RenderQuality::Low, {}},
                             {"medium", false, RenderQuality::Medium, {}},
                             {"high", false, RenderQuality::High, {}}};
  constexpr int kRounds = 9, kFrames = 6;
  auto use = [&](const Mode& m) {
    world.SetFlatShading(m.flat);
    world.SetQuality(m.quality);
    for (int i = 0; i < 2; ++i) {  // settle: targets and maps of this mode made
      engine.RunFrame(1.0f / 60);
      g.Frame();
    }
  };
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round)
      for (Mode& m : modes) {
        use(m);
        double ms = 0;
        for (int f = 0; f < kFrames; ++f) {
          engine.RunFrame(1.0f / 60);
          const auto start = std::chrono::steady_clock::now();
          g.Frame();
          ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        m.roundMs.push_back(ms / kFrames);
      }
    // Each pass on its own, waiting for the GPU between them (slower than the rounds above).
    world.SetPassTiming(true);
    for (Mode& m : modes) {
      use(m);
      for (int f = 0; f < kFrames; ++f) {
        engine.RunFrame(1.0f / 60);
        g.Frame();
        const WorldStats& s = world.Stats();
        m.camerasMs += s.camerasMs, m.shadowMs += s.shadowMs, m.viewMs += s.viewMs, m.edgesMs += s.edgesMs;
        m.shadowRedraws += s.shadowMapDrawn, m.stillShadowRedraws += s.stillShadowDrawn;
        m.cameraRedraws += s.cameraPicturesDrawn, ++m.frames;
      }
    }
    world.SetPassTiming(false);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const double flat = median(modes[0].roundMs);
  for (const Mode& m : modes) {
    const std::string n = m.name;
    const double frames = std::max(m.frames, 1);
    state.counters[n + "_ms"] = median(m.roundMs);
    if (!m.flat) state.counters[n + "_ratio"] = flat > 0 ? median(m.roundMs) / flat : 0;
    state.counters[n + "_pass_cameras_ms"] = m.camerasMs / frames;
    state.counters[n + "_pass_shadow_ms"] = m.shadowMs / frames;
    state.counters[n + "_pass_view_ms"] = m.viewMs / frames;
    state.counters[n + "_pass_edges_ms"] = m.edgesMs / frames;
    state.counters[n + "_shadow_redraws"] = m.shadowRedraws / frames;  // the truck's part, each frame it moves
    state.counters[n + "_still_shadow_redraws"] = m.stillShadowRedraws / frames;
    state.counters[n + "_camera_redraws"] = m.cameraRedraws / frames;
  }
  state.SetLabel("driving view at 1280x720, median of 9 interleaved rounds; goals: medium_ratio <= 2, low_ratio <= 1.3");
}
BENCHMARK(BM_DrivingViewByQuality)->Iterations(1)->Unit(benchmark::kMillisecond);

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

// A square RGBA picture's smaller levels, made on the CPU (argument 1) against the driver's own
// pass (0) once that pass is built; the driver's first use of it for a format or an odd size
// costs tens of milliseconds more, which start-up no longer pays.
void BM_MipmapLevels(benchmark::State& state) {
  const bool ours = state.range(0) != 0;
  const int size = static_cast<int>(state.range(1));
  std::string error;
  auto surface = GlSurface::OpenOffscreen(64, 64, error);
  if (!surface) {
    state.SkipWithError(error.c_str());
    return;
  }
  surface->Bind();
  std::vector<uint8_t> texels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  uint32_t seed = 5;
  for (uint8_t& t : texels) t = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  auto upload = [&] {
    if (ours) {
      UploadMipmapped(GL_RGBA8, GL_RGBA, 4, size, size, texels);
    } else {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
      glGenerateMipmap(GL_TEXTURE_2D);
    }
    glFinish();
  };
  upload();
  for (auto _ : state) upload();
  glDeleteTextures(1, &texture);
  state.SetLabel(ours ? "levels made on the CPU" : "the driver's mipmap pass, already built");
}
BENCHMARK(BM_MipmapLevels)->ArgsProduct({{0, 1}, {256, 512, 1024}})->Unit(benchmark::kMillisecond);

// ---- start-up: the children ----

constexpr const char* kChildFlag = "--startup-child";
// The child tells the parent its first frame is drawn by a byte on this descriptor, so the time
// measured ends there and not after the process has torn itself down.
constexpr int kDrawnFd = 3;

void SayDrawn() {
  const char drawn = 1;
  if (write(kDrawnFd, &drawn, 1) != 1) _exit(3);
}

// The game's start as the executable makes it: the allocator's steps, the game, then the surface
// and the renderer while the first scene loads, one frame run and drawn.
int MainMenuChild() {
  TakeHeapInLargeSteps();
  OffscreenGame g;
  Engine& engine = g.game.GetEngine();
  FrontEndStart start = StartFrontEnd(
      engine, [](std::string& error) { return GlSurface::OpenOffscreen(kWidth, kHeight, error); },
      [&engine] { return engine.LoadSceneNow("MenuAwal"); });
  if (!start.renderer || !start.sceneLoaded) return 1;
  g.surface = std::move(start.surface);
  g.renderer = std::move(start.renderer);
  engine.RunFrame();
  g.Frame();
  glFinish();
  SayDrawn();
  return 0;
}

// The same surface and context, and one empty frame.
int EmptyFrameChild() {
  std::string error;
  auto surface = GlSurface::OpenOffscreen(kWidth, kHeight, error);
  if (!surface) return 1;
  surface->Bind();
  glClearColor(0.1f, 0.1f, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  surface->Present();
  glFinish();
  SayDrawn();
  return 0;
}

// Seconds from starting this program again as `child` to its first drawn frame; negative when it
// failed.
double RunChild(const char* child) {
  std::string self = "/proc/self/exe";
  char flag[64];
  std::snprintf(flag, sizeof flag, "%s=%s", kChildFlag, child);
  char* argv[] = {self.data(), flag, nullptr};
  int drawn[2];
  if (pipe(drawn) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The read end closes first: it may itself be the descriptor the write end goes to.
  posix_spawn_file_actions_addclose(&actions, drawn[0]);
  posix_spawn_file_actions_adddup2(&actions, drawn[1], kDrawnFd);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(drawn[1]);
  char byte = 0;
  const bool said = spawned && read(drawn[0], &byte, 1) == 1;
  const auto end = std::chrono::steady_clock::now();
  close(drawn[0]);
  if (!spawned) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !said) return -1;
  return std::chrono::duration<double>(end - start).count();
}

void BM_StartupToFirstMainMenuFrame(benchmark::State& state) {
  double game = 0, empty = 0;
  for (auto _ : state) {
    const double g = RunChild("main-menu"), e = RunChild("empty-frame");
    if (g < 0 || e < 0) {
      state.SkipWithError("a start-up child failed");
      return;
    }
    game += g;
    empty += e;
    state.SetIterationTime(g);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["main_menu_ms"] = game / n * 1000;
  state.counters["empty_frame_ms"] = empty / n * 1000;
  state.counters["ratio"] = empty > 0 ? game / empty : 0;
  state.SetLabel("process start to first drawn frame; goal: ratio at most 2");
}
BENCHMARK(BM_StartupToFirstMainMenuFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace muatan

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == std::string(muatan::kChildFlag) + "=main-menu") return muatan::MainMenuChild();
    if (a == std::string(muatan::kChildFlag) + "=empty-frame") return muatan::EmptyFrameChild();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
