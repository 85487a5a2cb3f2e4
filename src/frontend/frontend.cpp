#include "frontend/frontend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <thread>

#include "frontend/interface_renderer.h"
#include "frontend/picture.h"
#include "frontend/world_renderer.h"
#include "frontend/window_events.h"

namespace muatan {

FrameRenderer::FrameRenderer(Engine& engine, GlSurface& surface)
    : engine_(engine), surface_(surface),
      world_(std::make_unique<WorldRenderer>(engine.GetLog(), engine.GetAssets().Root())),
      interface_(std::make_unique<InterfaceRenderer>(engine.GetLog(), engine.GetAssets().Root())) {}

FrameRenderer::~FrameRenderer() = default;

const WorldStats& FrameRenderer::Stats() const { return world_->Stats(); }

std::unique_ptr<FrameRenderer> FrameRenderer::Create(Engine& engine, GlSurface& surface, std::string& error) {
  std::unique_ptr<FrameRenderer> r(new FrameRenderer(engine, surface));
  if (!r->world_->Init(error) || !r->interface_->Init(error)) return nullptr;
  return r;
}

void FrameRenderer::Draw(const PointerState& pointer) {
  surface_.Bind();
  const int w = surface_.Width(), h = surface_.Height();
  world_->Draw(engine_, w, h);
  interface_->Draw(LayoutInterface(engine_), w, h, pointer);
}

ImageTexture FrameRenderer::Capture(const PointerState& pointer) {
  Draw(pointer);
  return surface_.ReadPixels();
}

bool SaveScreenshot(const std::filesystem::path& path, const ImageTexture& picture, std::string& error) {
  return WritePicture(path, picture, error);
}

void RegisterFrontEndConsole(ConsoleFamilies& families, FrameRenderer& renderer) {
  families.Add("frontend", [&renderer](Console& console) {
    console.AddCommand("screenshot", "screenshot PATH (a PNG of what a player sees now)",
                       [&renderer](Console& c, const ConsoleArgs& a) {
                         if (a.size() != 1) return ConsoleResult::Error("usage: screenshot PATH");
                         std::string error;
                         if (!SaveScreenshot(a[0], renderer.Capture(), error)) return ConsoleResult::Error(error);
                         c.GetEngine().GetLog().Info("screenshot saved to " + a[0]);
                         return ConsoleResult::Ok();
                       });
  });
}

void StepEngine(Engine& engine, float measuredSeconds) {
  // The frame runs at the engine's fixed step for now; the measured time is what the frame
  // took in real time.
  (void)measuredSeconds;
  engine.RunFrame();
}

namespace {

using Clock = std::chrono::steady_clock;

// Sleeps out the rest of each frame's share of a second.
class FramePacer {
 public:
  void Wait(int framesPerSecond) {
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond));
    const auto now = Clock::now();
    if (next_ == Clock::time_point{} || now - next_ > period) next_ = now;  // first frame, or far behind
    next_ += period;
    std::this_thread::sleep_until(next_);
  }

 private:
  Clock::time_point next_{};
};

std::filesystem::path ScreenshotPath(const std::filesystem::path& dataDir) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "screenshot-%Y%m%d-%H%M%S.png", &local);
  return dataDir / name;
}

// The console script played in the window, one line at a time between frames, so the player
// sees it happen: `frames N` and `seconds S` run their frames one per drawn frame.
class WindowScript {
 public:
  WindowScript(Console& console, std::istream* in) : console_(console), in_(in) {}
  bool Running() const { return in_ && !done_; }
  int ExitCode() const { return code_; }
  bool QuitAsked() const { return quit_; }

  // Advances the script by one drawn frame. True when it ran an engine frame.
  bool Step() {
    while (Running() && pendingFrames_ == 0) {
      std::string line;
      if (!std::getline(*in_, line)) {
        done_ = true;
        break;
      }
      ++number_;
      if (StartsFrames(line)) break;
      ConsoleResult r = console_.Execute(line);
      if (r.kind == ConsoleResult::Kind::Quit) return done_ = quit_ = true, false;
      if (r.kind != ConsoleResult::Kind::Ok) {
        const bool failed = r.kind == ConsoleResult::Kind::Failed;
        std::cerr << "line " << number_ << ": " << (failed ? "failed" : "error") << ": " << line << "\n  " << r.message
                  << std::endl;
        code_ = failed ? 1 : 2;
        done_ = true;
      }
    }
    if (pendingFrames_ == 0) return false;
    --pendingFrames_;
    if (console_.GetEngine().QuitRequested()) return pendingFrames_ = 0, false;
    console_.GetEngine().RunFrame();
    return true;
  }

 private:
  bool StartsFrames(const std::string& line) {
    const ConsoleArgs words = Console::Split(line);
    if (words.size() != 2) return false;
    if (words[0] == "frames") {
      long long n = 0;
      if (!Console::ParseInt(words[1], n) || n < 0) return false;  // the console reports it
      pendingFrames_ = n;
      return true;
    }
    if (words[0] == "seconds") {
      double s = 0;
      if (!Console::ParseFloat(words[1], s) || s < 0) return false;
      pendingFrames_ = static_cast<long long>(std::ceil(s / console_.GetEngine().Time().step - 1e-6));
      return true;
    }
    return false;
  }

  Console& console_;
  std::istream* in_;
  long long pendingFrames_ = 0;
  int number_ = 0;
  int code_ = 0;
  bool done_ = false, quit_ = false;
};

// `click PATH` in the window: a left click in the middle of the widget, put on SDL's event queue
// so that it arrives as the player's own would, in the next frame.
void AddClickCommand(ConsoleFamilies& families, GlSurface& surface) {
  families.Add("window", [&surface](Console& console) {
    console.AddCommand("click", "click PATH (a mouse click on the widget, through the window's events)",
                       [&surface](Console& c, const ConsoleArgs& a) {
                         if (a.size() != 1) return ConsoleResult::Error("usage: click PATH");
                         std::string error;
                         SceneNode* node = c.ResolvePath(a[0], error);
                         if (!node) return ConsoleResult::Fail(error);
                         for (const InterfaceItem& item : LayoutInterface(c.GetEngine())) {
                           if (item.node != node) continue;
                           int windowW = 1, windowH = 1;
                           SDL_GetWindowSize(surface.Window(), &windowW, &windowH);
                           const float perPoint = static_cast<float>(surface.Width()) / static_cast<float>(std::max(windowW, 1));
                           const Vec2 p = FitCanvas(surface.Width(), surface.Height())
                                              .ToWindow({item.rect.x + item.rect.w / 2, item.rect.y + item.rect.h / 2});
                           for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
                             SDL_Event e{};
                             e.type = type;
                             e.button.button = SDL_BUTTON_LEFT;
                             e.button.x = static_cast<Sint32>(p.x / perPoint);
                             e.button.y = static_cast<Sint32>(p.y / perPoint);
                             SDL_PushEvent(&e);
                           }
                           return ConsoleResult::Ok();
                         }
                         return ConsoleResult::Fail(a[0] + " is not a widget on screen");
                       });
  });
}

int RunOffscreen(Engine& engine, const ConsoleFamilies& families, const FrontEndOptions& options) {
  if (!options.script) {
    std::cerr << "muatan: --offscreen plays a script; give one with --script FILE\n";
    return 2;
  }
  std::string error;
  auto surface = GlSurface::OpenOffscreen(options.width, options.height, error);
  if (!surface) {
    std::cerr << "muatan: " << error << "\n";
    return 3;
  }
  auto renderer = FrameRenderer::Create(engine, *surface, error);
  if (!renderer) {
    std::cerr << "muatan: " << error << "\n";
    return 3;
  }
  engine.GetLog().Info("drawing off screen with " + surface->Description());
  ConsoleFamilies withScreenshots = families;
  RegisterFrontEndConsole(withScreenshots, *renderer);
  Console console(engine, std::cout, withScreenshots);
  return console.RunScript(*options.script, std::cerr);
}

int RunWindow(Engine& engine, const ConsoleFamilies& families, const FrontEndOptions& options) {
  std::string error;
  auto surface = GlSurface::OpenWindow("Muatan", options.width, options.height, error);
  if (!surface) {
    std::cerr << "muatan: " << error << "; run with --headless to play from the console\n";
    return 3;
  }
  auto renderer = FrameRenderer::Create(engine, *surface, error);
  if (!renderer) {
    std::cerr << "muatan: " << error << "\n";
    return 3;
  }
  Log& log = engine.GetLog();
  log.Info("window drawing with " + surface->Description());
  ConsoleFamilies withScreenshots = families;
  RegisterFrontEndConsole(withScreenshots, *renderer);
  AddClickCommand(withScreenshots, *surface);
  Console console(engine, std::cout, withScreenshots);
  WindowScript script(console, options.script);

  WindowEvents events;
  FramePacer pacer;
  int swapInterval = -1;
  bool running = true;
  auto last = Clock::now();

  while (running && !engine.QuitRequested()) {
    int windowW = 1, windowH = 1;
    SDL_GetWindowSize(surface->Window(), &windowW, &windowH);
    const float pixelsPerPoint = static_cast<float>(surface->Width()) / static_cast<float>(std::max(windowW, 1));
    const CanvasFit fit = FitCanvas(surface->Width(), surface->Height());
    SDL_Event e;
    WindowRequests requests;
    while (SDL_PollEvent(&e)) events.Handle(e, engine, fit, pixelsPerPoint, requests);
    running = !requests.close;
    if (requests.toggleFullscreen) {
      const bool full = SDL_GetWindowFlags(surface->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
      SDL_SetWindowFullscreen(surface->Window(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    if (requests.screenshot) {
      const auto path = ScreenshotPath(options.dataDir);
      std::string why;
      if (SaveScreenshot(path, renderer->Capture(), why)) log.Info("screenshot saved to " + path.string());
      else log.Warning("screenshot not saved: " + why);
    }
    if (!running) break;
    if (events.Minimised()) {
      // The game pauses while the window is minimised.
      SDL_WaitEventTimeout(nullptr, 100);
      last = Clock::now();
      continue;
    }

    const auto now = Clock::now();
    const float measured = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
    last = now;
    if (script.Running()) {
      script.Step();
      // A script that quits or fails ends the game, as it does headless; one that simply ends
      // leaves the player in the game it set up.
      if (script.QuitAsked() || script.ExitCode() != 0) break;
    } else {
      StepEngine(engine, measured);
    }

    const DisplaySettings& display = engine.Display();
    const int wantInterval = display.vSyncCount > 0 ? 1 : 0;
    if (wantInterval != swapInterval) {
      swapInterval = wantInterval;
      if (!surface->SetSwapInterval(wantInterval))
        log.Info("the driver keeps its own swap interval; frames are paced by the clock");
    }
    renderer->Draw(events.Pointer());
    surface->Present();
    pacer.Wait(display.targetFrameRate > 0 ? display.targetFrameRate : 60);
  }
  return script.ExitCode();
}

}  // namespace

int RunFrontEnd(Engine& engine, const ConsoleFamilies& families, const FrontEndOptions& options) {
  return options.offscreen ? RunOffscreen(engine, families, options) : RunWindow(engine, families, options);
}

}  // namespace muatan
