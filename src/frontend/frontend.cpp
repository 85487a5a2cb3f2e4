#include "frontend/frontend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <sstream>
#include <iostream>
#include <optional>
#include <thread>

#include "frontend/ad_overlay.h"
#include "frontend/colour_picker_view.h"
#include "frontend/contact_sheet.h"
#include "frontend/device_audio.h"
#include "frontend/gallery_view.h"
#include "frontend/inspector.h"
#include "frontend/interface_renderer.h"
#include "frontend/world_renderer.h"
#include "frontend/window_events.h"
#include "engine/player_options.h"
#include "frontend/window_recording.h"
#include "platform/gallery_picker.h"
#include "platform/local_ad_network.h"
#include "engine/audio.h"

namespace muatan {

FrameRenderer::FrameRenderer(Engine& engine, GlSurface& surface)
    : engine_(engine), surface_(surface),
      world_(std::make_unique<WorldRenderer>(engine.GetLog(), engine.GetAssets().Root())),
      interface_(std::make_unique<InterfaceRenderer>(engine.GetLog(), engine.GetAssets().Root(), &engine.GetWorkers())),
      pickers_(std::make_unique<ColourPickerView>()),
      gallery_(std::make_unique<GalleryView>(engine.GetLog())) {}

void FrameRenderer::Connect() {
  if (auto* gallery = engine_.Service<LocalGalleryPicker>())
    gallery->SetChooser([view = gallery_.get()](GalleryRequest request) { view->Open(std::move(request)); });
}

// The body runs before the members are destroyed, so the picker has let go of the view by the time
// gallery_ dies.
FrameRenderer::~FrameRenderer() {
  if (auto* gallery = engine_.Service<LocalGalleryPicker>()) gallery->SetChooser(nullptr);
}

const WorldStats& FrameRenderer::Stats() const { return world_->Stats(); }

std::unique_ptr<FrameRenderer> FrameRenderer::Build(Engine& engine, GlSurface& surface, std::string& error,
                                                    const std::function<std::unique_ptr<InterfaceFonts>(std::string&)>& openFonts,
                                                    const MipChain& detailNoise) {
  std::unique_ptr<FrameRenderer> r(new FrameRenderer(engine, surface));
  if (!r->world_->Init(error, detailNoise) || !r->interface_->Init(error, openFonts)) return nullptr;
  return r;
}

std::unique_ptr<FrameRenderer> FrameRenderer::Create(Engine& engine, GlSurface& surface, std::string& error) {
  std::unique_ptr<FrameRenderer> r = Build(engine, surface, error, InterfaceFonts::Open, {});
  if (r) r->Connect();
  return r;
}

FrontEndStart StartFrontEnd(Engine& engine, const std::function<std::unique_ptr<GlSurface>(std::string&)>& openSurface,
                            const std::function<bool()>& loadFirstScene) {
  struct Fonts {
    std::unique_ptr<InterfaceFonts> faces;
    std::string error;
    MipChain noise;
  };
  // fontconfig reads its configuration and the font files while the driver loads.
  std::future<Fonts> fonts = std::async(std::launch::async, [] {
    Fonts f;
    f.faces = InterfaceFonts::Open(f.error);
    f.noise = WorldRenderer::DetailNoise();
    return f;
  });
  std::future<bool> scene;
  if (loadFirstScene) scene = std::async(std::launch::async, loadFirstScene);
  FrontEndStart start;
  start.surface = openSurface(start.error);
  if (start.surface) {
    Fonts made = fonts.get();
    start.renderer = FrameRenderer::Build(
        engine, *start.surface, start.error,
        [&made](std::string& error) {
          error = made.error;
          return std::move(made.faces);
        },
        made.noise);
  }
  // The engine is this thread's again once the load is back.
  start.sceneLoaded = !scene.valid() || scene.get();
  if (start.renderer) start.renderer->Connect();
  return start;
}

void FrameRenderer::TakeOptions() {
  if (const OptionsStore* o = engine_.Service<OptionsStore>(); o && o->Revision() != optionsSeen_) {
    optionsSeen_ = o->Revision();
    FollowOptions(o->Get());
  }
}

void FrameRenderer::Draw(const PointerState& shown) {
  TakeOptions();
  surface_.Bind();
  const int w = surface_.Width(), h = surface_.Height();
  const std::vector<InterfaceItem> items = LayoutInterface(engine_, w, h);
  interface_->StartPreparing(items, w, h);
  world_->Draw(engine_, w, h, [&] { interface_->Prepare(items, w, h, world_->TargetTextures()); });
  // Under an ad or the chooser the focus does not show: they take their own keys.
  PointerState pointer = shown;
  if (AdOnScreen(engine_) || gallery_->IsOpen()) pointer.focused = nullptr;
  interface_->Draw(items, w, h, pointer, world_->TargetTextures(), pickers_.get());
  gallery_->Poll();
  gallery_->Draw(*interface_, w, h, pointer);
  if (AdOnScreen(engine_)) interface_->DrawAd(w, h, pointer, AdNetworkOf(engine_)->ContentLanguage());
}

std::vector<ShownWidget> FrameRenderer::ShownNow() {
  const int w = surface_.Width(), h = surface_.Height();
  if (AdOnScreen(engine_)) return AdWidgets(w, h, AdNetworkOf(engine_)->ContentLanguage());
  if (gallery_->IsOpen()) return gallery_->Widgets(w, h);
  return ShownWidgets(LayoutInterface(engine_, w, h), w, h);
}

std::vector<LayoutFault> FrameRenderer::LayoutFaults() {
  TakeOptions();  // the text is measured at the size it is drawn
  return CheckLayout(ShownNow(), surface_.Width(), surface_.Height(), interface_->Fonts());
}

InterfaceFonts& FrameRenderer::Fonts() { return interface_->Fonts(); }

namespace {
// The world renderer's quality level, a word of kQualityWords.
void UseRenderQuality(WorldRenderer& world, std::string_view level) {
  // The options file was read and checked already: a word it kept is one of the three.
  if (const std::optional<RenderQuality> quality = ParseRenderQuality(level)) world.SetQuality(*quality);
}
}  // namespace

void FrameRenderer::FollowOptions(const PlayerOptions& options) {
  interface_->Fonts().SetTextScale(TextScaleOf(options.textSize));
  UseRenderQuality(*world_, options.quality);
}

// Draws a whole frame anew and reads it straight back, without presenting it, so the picture does
// not depend on what the window last showed.
ImageTexture FrameRenderer::Capture(const PointerState& pointer) {
  Draw(pointer);
  return surface_.ReadPixels();
}

Result<std::string> SaveScreenshotInto(const DataDirectory& files, const ImageTexture& picture, const std::tm& taken) {
  char stem[64];
  std::strftime(stem, sizeof stem, "screenshots/screenshot-%Y%m%d-%H%M%S", &taken);
  Result<std::vector<uint8_t>> png = EncodePng(picture);
  if (!png) return Result<std::string>::Fail(png.Error());
  for (int n = 1; n < 1000; ++n) {
    const std::string name = std::string(stem) + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
    Result<bool> taken_ = files.Exists(name);
    if (!taken_) return Result<std::string>::Fail(taken_.Error());
    if (*taken_) continue;
    if (Status written = files.Write(name, *png); !written) return Result<std::string>::Fail(written.Error());
    return name;
  }
  return Result<std::string>::Fail(std::string("a thousand screenshots already have the name ") + stem);
}

void RegisterFrontEndConsole(ConsoleFamilies& families, FrameRenderer& renderer) {
  families.Add("frontend", [&renderer](Console& console) {
    console.AddCommand("screenshot", "screenshot PATH (a PNG of what a player sees now)",
                       [&renderer](Console& c, const ConsoleArgs& a) {
                         if (a.size() != 1) return ConsoleResult::Error("usage: screenshot PATH");
                         if (Status saved = WritePngFile(a[0], renderer.Capture()); !saved)
                           return ConsoleResult::Error(saved.Error());
                         c.GetEngine().GetLog().Info("screenshot saved to " + a[0]);
                         return ConsoleResult::Ok();
                       });
    console.AddCommand("render", "render quality low|medium|high (shadows, edge smoothing and lamps against speed)",
                       [&renderer](Console&, const ConsoleArgs& a) {
                         const auto quality = a.size() == 2 && a[0] == "quality" ? ParseRenderQuality(a[1]) : std::nullopt;
                         if (!quality) return ConsoleResult::Error("usage: render quality low|medium|high");
                         renderer.World().SetQuality(*quality);
                         return ConsoleResult::Ok();
                       });
    auto known = std::make_shared<std::set<std::string>>();
    console.AddCommand("layout", "layout known FILE (faults still open, KIND PATH [PATH] a line, that expect layout ok passes over)",
                       [known](Console&, const ConsoleArgs& a) {
                         if (a.size() != 2 || a[0] != "known") return ConsoleResult::Error("usage: layout known FILE");
                         std::ifstream in(a[1]);
                         if (!in) return ConsoleResult::Error("cannot read the known faults " + a[1]);
                         std::stringstream text;
                         text << in.rdbuf();
                         std::string error;
                         std::set<std::string> keys;
                         if (!ReadKnownFaults(text.str(), keys, error)) return ConsoleResult::Error(a[1] + ": " + error);
                         *known = std::move(keys);
                         return ConsoleResult::Ok();
                       });
    console.AddExpectation("layout", "layout ok (every shown widget on screen, uncovered, placed by its own rect, its text inside it)",
                           [&renderer, known](Console& c, const ConsoleArgs& a) {
                             if (a.size() != 1 || a[0] != "ok") return ConsoleResult::Error("usage: expect layout ok");
                             std::string found;
                             for (const LayoutFault& f : renderer.LayoutFaults()) {
                               if (known->contains(f.Key())) {
                                 c.GetEngine().GetLog().Info("layout: a known fault met: " + f.Key());
                                 continue;
                               }
                               found += "\n  " + f.Describe();
                             }
                             if (found.empty()) return ConsoleResult::Ok();
                             const GlSurface& s = renderer.Surface();
                             return ConsoleResult::Fail("at " + std::to_string(s.Width()) + "x" + std::to_string(s.Height()) + ":" + found);
                           });
    console.AddPrintTopic("layout",
                          "layout [faults [AT]] (the shown widgets, their rects in drawable pixels, their text; or every "
                          "fault, a known-faults line each, after the word AT when given)",
                          [&renderer](Console& c, const ConsoleArgs& a) {
                            if (!a.empty() && a[0] == "faults" && a.size() <= 2) {
                              const std::string at = a.size() == 2 ? a[1] + " " : "";
                              for (const LayoutFault& f : renderer.LayoutFaults())
                                c.Out() << at << f.Key() << "  # " << f.Describe() << "\n";
                              return ConsoleResult::Ok();
                            }
                            if (!a.empty()) return ConsoleResult::Error("usage: print layout [faults [AT]]");
                            c.Out() << DescribeLayout(renderer.ShownNow());
                            return ConsoleResult::Ok();
                          });
    console.AddExpectation("gallery", "gallery open|closed (whether the gallery chooser shows)",
                           [&renderer](Console&, const ConsoleArgs& a) {
                             if (a.size() != 1 || (a[0] != "open" && a[0] != "closed"))
                               return ConsoleResult::Error("usage: expect gallery open|closed");
                             const bool open = renderer.Gallery().IsOpen();
                             if (open == (a[0] == "open")) return ConsoleResult::Ok();
                             return ConsoleResult::Fail(std::string("the gallery chooser is ") + (open ? "open" : "closed"));
                           });
    console.AddCommand("chooser", "chooser cancel (the gallery chooser on screen closes as its Cancel button closes it)",
                       [&renderer](Console&, const ConsoleArgs& a) {
                         if (a.size() != 1 || a[0] != "cancel") return ConsoleResult::Error("usage: chooser cancel");
                         if (!renderer.Gallery().IsOpen()) return ConsoleResult::Fail("the gallery chooser is not open");
                         renderer.Gallery().Cancel();
                         return ConsoleResult::Ok();
                       });
    auto sheet = std::make_shared<ContactSheet>();
    console.AddCommand("sheet", "sheet add NAME | sheet write PATH (screenshots tiled with their names on one PNG)",
                       [&renderer, sheet](Console& c, const ConsoleArgs& a) {
                         if (a.size() != 2 || (a[0] != "add" && a[0] != "write"))
                           return ConsoleResult::Error("usage: sheet add NAME | sheet write PATH");
                         if (a[0] == "add") {
                           sheet->Add(a[1], renderer.Capture());
                           return ConsoleResult::Ok();
                         }
                         if (sheet->Empty()) return ConsoleResult::Error("the sheet has no screenshots: sheet add NAME first");
                         if (Status saved = WritePngFile(a[1], sheet->Compose(renderer.Fonts().Regular())); !saved)
                           return ConsoleResult::Error(saved.Error());
                         c.GetEngine().GetLog().Info("contact sheet saved to " + a[1]);
                         return ConsoleResult::Ok();
                       });
  });
}

void StepEngine(Engine& engine, float measuredSeconds) {
  // The engine clamps a long frame (a dragged window, a breakpoint) and moves the world in fixed
  // physics steps whatever the display rate.
  engine.RunFrame(measuredSeconds);
}

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Before a recorded frame: what the replay's frame will see is settled first. The work other
// threads promised is waited for, as a headless frame waits; the ad network, whose loads take
// real time, is let finish what it is doing and the recording says so (`ad wait`), so its
// callbacks come in this frame in the replay too. Then the recorder's own look before a frame.
void SettleRecordedFrame(Engine& engine, SessionRecorder& recorder) {
  engine.MainThread().WaitForPromised(Engine::kPromisedWait);
  if (LocalAdNetwork* ads = AdNetworkOf(engine); ads && !ads->WaitUntilIdle(std::chrono::milliseconds(0))) {
    if (!ads->WaitUntilIdle(Engine::kPromisedWait)) engine.GetLog().Warning("the ad network is still busy; the frame runs without it");
    recorder.AdWaited();
  }
  recorder.BeforeFrame();
}

// The console script played in the window, one line at a time between frames, so the player
// sees it happen: `frames N` and `seconds S` run their frames one per drawn frame, and `until`
// checks its clause once per drawn frame, so the window's events (a click, a key held) reach the
// game while it waits. Its frames never wait for other threads' work, as a player's do not,
// unless a recording runs.
class WindowScript {
 public:
  // `beforeFrame` runs before each frame the script runs, as the console's own frames do; a
  // recording running writes down the lines and the frames.
  WindowScript(Console& console, std::istream* in, std::function<void()> beforeFrame, WindowRecording& recording)
      : console_(console), in_(in), beforeFrame_(std::move(beforeFrame)), recording_(recording) {}
  bool Running() const { return in_ && !done_; }
  int ExitCode() const { return code_; }
  bool QuitAsked() const { return quit_; }

  // Advances the script by one drawn frame. True when it ran an engine frame.
  bool Step() {
    for (;;) {
      if (until_) {
        const ConsoleResult r = console_.Expect(until_->clause);
        const bool more = until_->waited < until_->within && !console_.GetEngine().QuitRequested();
        if (r.kind == ConsoleResult::Kind::Failed && more) {
          ++until_->waited;
          return RunFrame();
        }
        const long long within = until_->within;
        until_.reset();
        if (r.kind == ConsoleResult::Kind::Failed)
          return Report({ConsoleResult::Kind::Failed, "not within " + std::to_string(within) + " frames: " + r.message});
        if (r.kind != ConsoleResult::Kind::Ok) return Report(r);
      }
      if (pendingFrames_ > 0) {
        --pendingFrames_;
        if (console_.GetEngine().QuitRequested()) return pendingFrames_ = 0, false;
        return RunFrame();
      }
      if (measuredFrame_) {
        const float seconds = *std::exchange(measuredFrame_, std::nullopt);
        if (console_.GetEngine().QuitRequested()) return false;
        return RunFrame(seconds);
      }
      if (!Running()) return false;
      std::string line;
      if (!std::getline(*in_, line)) {
        done_ = true;
        if (ConsoleResult end = console_.AtEndOfScript(number_); end.kind != ConsoleResult::Kind::Ok) Report(end);
        return false;
      }
      ++number_;
      line_ = line;
      if (StartsFrames(line)) continue;
      SessionRecorder* recorder = recording_.Recorder();
      if (recorder) recorder->BeforeScriptLine();
      ConsoleResult r = console_.Execute(line);
      if (recorder) recorder->AfterScriptLine(line, r, OnlyOnScreen(line));
      if (r.kind == ConsoleResult::Kind::Quit) return done_ = quit_ = true, false;
      if (r.kind != ConsoleResult::Kind::Ok) return Report(r);
    }
  }

 private:
  struct Until {
    ConsoleArgs clause;
    long long within = 1000;
    long long waited = 0;
  };

  // A frame at the fixed step, or one a recording says took `measured` seconds.
  bool RunFrame(std::optional<float> measured = std::nullopt) {
    if (beforeFrame_) beforeFrame_();
    Engine& engine = console_.GetEngine();
    SessionRecorder* recorder = recording_.Recorder();
    if (recorder) SettleRecordedFrame(engine, *recorder);
    engine.RunFrame(measured.value_or(engine.Time().step));
    if (recorder) recorder->AfterFrame(measured);
    return true;
  }
  // The lines only a screen has: a replay without one writes them as comments.
  static bool OnlyOnScreen(const std::string& line) {
    const ConsoleArgs w = Console::Split(line);
    if (w.empty()) return false;
    static const std::set<std::string> kCommands{"screenshot", "layout", "sheet", "chooser", "click", "keystroke"};
    static const std::set<std::string> kClauses{"layout", "inspector", "gallery"};
    if (kCommands.contains(w[0])) return true;
    if (w.size() >= 2 && w[0] == "expect" && kClauses.contains(w[1])) return true;
    return w.size() >= 2 && w[0] == "print" && w[1] == "layout";
  }
  bool Report(const ConsoleResult& r) {
    const bool failed = r.kind == ConsoleResult::Kind::Failed;
    std::cerr << "line " << number_ << ": " << (failed ? "failed" : "error") << ": " << line_ << "\n  " << r.message
              << std::endl;
    code_ = failed ? 1 : 2;
    done_ = true;
    return false;
  }
  bool StartsFrames(const std::string& line) {
    const ConsoleArgs words = Console::Split(line);
    if (words.size() >= 2 && words[0] == "until") {
      Until until;
      until.clause.assign(words.begin() + 1, words.end());
      if (until.clause.size() >= 2 && until.clause[until.clause.size() - 2] == "within") {
        if (!Console::ParseIntIn(until.clause.back(), 0, Console::kMaxFrames, until.within)) return false;  // the console reports it
        until.clause.resize(until.clause.size() - 2);
      }
      until_ = std::move(until);
      return true;
    }
    if (words.size() != 2) return false;
    if (words[0] == "frame") {
      double s = 0;
      if (!Console::ParseFloatIn(words[1], 0, EngineTime::kMaxFrameSeconds, s)) return false;  // the console reports it
      measuredFrame_ = static_cast<float>(s);
      return true;
    }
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
  std::function<void()> beforeFrame_;
  WindowRecording& recording_;
  long long pendingFrames_ = 0;
  std::optional<float> measuredFrame_;
  std::optional<Until> until_;
  int number_ = 0;
  std::string line_;
  int code_ = 0;
  bool done_ = false, quit_ = false;
};

// Sizes in pixels together with their scale to window points: a 2560 pixel wide surface in a 1280
// point window has 2 pixels per point. The width is held at 1 or more so that the division stays
// defined.
Drawable DrawableOf(GlSurface& surface) {
  int windowW = 1, windowH = 1;
  SDL_GetWindowSize(surface.Window(), &windowW, &windowH);
  Drawable d;
  d.width = surface.Width();
  d.height = surface.Height();
  d.pixelsPerPoint = static_cast<float>(d.width) / static_cast<float>(std::max(windowW, 1));
  return d;
}

// `click PATH` in the window: a left click in the middle of the widget, put on SDL's event queue
// so that it arrives as the player's own would, in the next frame; `keystroke KEY` likewise presses
// and releases a key; `expect inspector open|closed` reads whether the inspector shows, `expect
// window WxH|fullscreen` the window's size or its full screen.
void AddWindowCommands(ConsoleFamilies& families, GlSurface& surface, const std::unique_ptr<Inspector>& inspector) {
  families.Add("window", [&surface, &inspector](Console& console) {
    console.AddCommand("keystroke",
                       "keystroke KEY [down|up] (a key pressed and released, or only pressed or let go, through the "
                       "window's events: F1, Escape, A)",
                       [](Console&, const ConsoleArgs& a) {
                         if (a.empty() || a.size() > 2 || (a.size() == 2 && a[1] != "down" && a[1] != "up"))
                           return ConsoleResult::Error("usage: keystroke KEY [down|up]");
                         const SDL_Keycode key = SDL_GetKeyFromName(a[0].c_str());
                         if (key == SDLK_UNKNOWN) return ConsoleResult::Error("no key is called \"" + a[0] + "\"");
                         for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
                           if (a.size() == 2 && (type == SDL_KEYDOWN) != (a[1] == "down")) continue;
                           SDL_Event e{};
                           e.type = type;
                           e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
                           e.key.keysym.sym = key;
                           e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
                           SDL_PushEvent(&e);
                         }
                         return ConsoleResult::Ok();
                       });
    console.AddExpectation("window", "window WxH|fullscreen (the window's size in points, or full screen)",
                           [&surface](Console&, const ConsoleArgs& a) {
                             int w = 0, h = 0;
                             SDL_GetWindowSize(surface.Window(), &w, &h);
                             const bool full = SDL_GetWindowFlags(surface.Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                             const std::string now = full ? "fullscreen" : std::to_string(w) + "x" + std::to_string(h);
                             if (a.size() != 1) return ConsoleResult::Error("usage: expect window WxH|fullscreen");
                             if (a[0] == now) return ConsoleResult::Ok();
                             return ConsoleResult::Fail("the window is " + now);
                           });
    console.AddExpectation("inspector", "inspector open|closed", [&inspector](Console&, const ConsoleArgs& a) {
      if (a.size() != 1 || (a[0] != "open" && a[0] != "closed"))
        return ConsoleResult::Error("usage: expect inspector open|closed");
      const bool open = inspector && inspector->IsOpen();
      if (open == (a[0] == "open")) return ConsoleResult::Ok();
      return ConsoleResult::Fail(std::string("the inspector is ") + (open ? "open" : "closed"));
    });
    console.AddCommand("click", "click PATH (a mouse click on the widget, through the window's events)",
                       [&surface](Console& c, const ConsoleArgs& a) {
                         if (a.size() != 1) return ConsoleResult::Error("usage: click PATH");
                         std::string error;
                         SceneNode* node = c.ResolvePath(a[0], error);
                         if (!node) return ConsoleResult::Fail(error);
                         const Drawable drawable = DrawableOf(surface);
                         for (const InterfaceItem& item : LayoutInterface(c.GetEngine(), drawable.width, drawable.height)) {
                           if (item.node != node) continue;
                           const Vec2 p = drawable.ToPoints(Centre(item.rect));
                           for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
                             SDL_Event e{};
                             e.type = type;
                             e.button.button = SDL_BUTTON_LEFT;
                             e.button.x = static_cast<Sint32>(p.x);
                             e.button.y = static_cast<Sint32>(p.y);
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
  FrontEndStart start = StartFrontEnd(
      engine, [&](std::string& error) { return GlSurface::OpenOffscreen(options.width, options.height, error); },
      options.loadFirstScene);
  if (!start.sceneLoaded) return 3;
  if (!start.renderer) {
    std::cerr << "muatan: " << start.error << "\n";
    return 3;
  }
  auto& surface = start.surface;
  auto& renderer = start.renderer;
  engine.GetLog().Info("drawing off screen with " + surface->Description());
  ConsoleFamilies withScreenshots = families;
  RegisterFrontEndConsole(withScreenshots, *renderer);
  Console console(engine, std::cout, withScreenshots);
  // No window events come off screen: the back key the script taps reaches the chooser here.
  console.SetBeforeFrame([&] { renderer->Gallery().TakeBackKey(engine.GetInput()); });
  return console.RunScript(*options.script, std::cerr);
}

int RunWindow(Engine& engine, const ConsoleFamilies& families, const FrontEndOptions& options) {
  std::string error;
  // The icon the desktop shows for the game, at the size window managers ask for most.
  const Result<ImageTexture> icon = LoadPngFile(engine.GetAssets().Root() / "icons" / "muatan_64.png");
  if (!icon) engine.GetLog().Warning("the window has no icon: " + icon.Error());
  FrontEndStart opened = StartFrontEnd(
      engine,
      [&](std::string& why) { return GlSurface::OpenWindow("Muatan", options.width, options.height, icon ? &*icon : nullptr, why); },
      options.loadFirstScene);
  if (!opened.sceneLoaded) return 3;
  if (!opened.surface) {
    std::cerr << "muatan: " << opened.error << "; run with --headless to play from the console\n";
    return 3;
  }
  if (!opened.renderer) {
    std::cerr << "muatan: " << opened.error << "\n";
    return 3;
  }
  auto& surface = opened.surface;
  auto& renderer = opened.renderer;
  Log& log = engine.GetLog();
  log.Info("window drawing with " + surface->Description());
  if (options.fullscreen && SDL_SetWindowFullscreen(surface->Window(), SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    log.Warning(std::string("the window stays a window: full screen is refused (") + SDL_GetError() + ")");
  ConsoleFamilies withScreenshots = families;
  RegisterFrontEndConsole(withScreenshots, *renderer);
  std::unique_ptr<Inspector> inspector;
  AddWindowCommands(withScreenshots, *surface, inspector);
  Console console(engine, std::cout, withScreenshots);
  // A back key the console tapped (not a window event, which the chooser takes itself).
  const auto takeBackKey = [&] { renderer->Gallery().TakeBackKey(engine.GetInput()); };
  WindowRecording recording;
  WindowScript script(console, options.script, takeBackKey, recording);
  WindowEvents events;
  const auto startRecording = [&](const std::filesystem::path& path) {
    std::string why;
    if (!recording.Start(console, path, why)) return log.Warning("no recording: " + why);
    events.UseRecorder(recording.Recorder());
    log.Info("recording the session into " + path.string());
  };
  const auto stopRecording = [&] {
    events.UseRecorder(nullptr);
    if (const std::filesystem::path written = recording.Stop(); !written.empty())
      log.Info("the recording is saved in " + written.string());
  };
  if (!options.recordPath.empty()) startRecording(options.recordPath);
  // The chooser's picks go into the recording, before the lines since the pick was asked.
  if (auto* gallery = engine.Service<LocalGalleryPicker>())
    gallery->SetChooser([&recording, view = &renderer->Gallery()](GalleryRequest request) {
      if (SessionRecorder* recorder = recording.Recorder()) {
        recorder->PickAsked();
        request.answer = [&recording, answer = std::move(request.answer)](std::optional<std::filesystem::path> file) {
          if (SessionRecorder* now = recording.Recorder()) now->PickAnswered(file);
          if (answer) answer(std::move(file));
        };
      }
      view->Open(std::move(request));
    });

  // The inspector runs commands on a console of its own; without one the game plays on.
  inspector = Inspector::Create(engine, withScreenshots, surface->Window(), error);
  if (!inspector) log.Warning("no inspector: " + error);

  // Gamepads arrive as device events once the subsystem runs.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    log.Warning(std::string("no gamepads: ") + SDL_GetError());

  // The player hears the game; without a device it plays on in silence (and says so once). The
  // device opens once the first frame is shown: finding one can take a tenth of a second.
  bool soundAsked = false;
  struct BackToSilence {
    Engine& engine;
    ~BackToSilence() { engine.Audio().UseOutput(nullptr); }  // the device closes while SDL still runs
  } silence{engine};

  events.UseWidgets(&renderer->Pickers(), &renderer->Gallery());
  // The options as the window took them; what changes from here on is applied as it changes.
  OptionsStore* playerOptions = engine.Service<OptionsStore>();
  uint64_t optionsSeen = ~uint64_t{0};
  std::optional<PlayerOptions> applied;
  const auto followOptions = [&] {
    if (!playerOptions || playerOptions->Revision() == optionsSeen) return;
    optionsSeen = playerOptions->Revision();
    const PlayerOptions& now = playerOptions->Get();
    if (applied && now.fullscreen != applied->fullscreen &&
        SDL_SetWindowFullscreen(surface->Window(), now.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
      log.Warning(std::string("the window cannot change to or from full screen: ") + SDL_GetError());
    // A new size shows once it is a window; back from full screen it is the size chosen.
    if (applied && (now.windowWidth != applied->windowWidth || now.windowHeight != applied->windowHeight ||
                    (applied->fullscreen && !now.fullscreen)))
      SDL_SetWindowSize(surface->Window(), now.windowWidth, now.windowHeight);
    applied = now;
  };
  followOptions();
  FramePacer pacer;
  const Clock::time_point start = Clock::now();
  int swapInterval = -1;
  bool running = true;

  while (running && !engine.QuitRequested()) {
    const Drawable drawable = DrawableOf(*surface);
    SDL_Event e;
    WindowRequests requests;
    while (SDL_PollEvent(&e)) {
      // What the open inspector takes (the pointer over it, keys typed into it) the game never sees.
      const bool f1 = e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat;
      if (!f1 && inspector && inspector->TakesEvent(e)) {
        // A control held before the pointer went over the inspector is still let go.
        if (e.type == SDL_MOUSEBUTTONUP) events.ReleaseControls(engine);
        continue;
      }
      events.Handle(e, engine, drawable, requests);
    }
    if (requests.toggleInspector && inspector) {
      inspector->SetOpen(!inspector->IsOpen());
      events.ReleaseKeys(engine);
      events.ReleaseControls(engine);
    }
    running = !requests.close;
    if (requests.toggleFullscreen) {
      const bool full = SDL_GetWindowFlags(surface->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
      SDL_SetWindowFullscreen(surface->Window(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      // Remembered for the next start, as the settings' own choice is.
      if (playerOptions) {
        playerOptions->Change([&](PlayerOptions& o) { o.fullscreen = !full; });
        if (applied) applied->fullscreen = !full;
      }
    }
    followOptions();
    if (requests.screenshot) {
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      const Result<std::string> saved = SaveScreenshotInto(engine.DataFiles(), renderer->Capture(), local);
      if (saved) log.Info("screenshot saved to " + (options.dataDir / *saved).string());
      else log.Warning("screenshot not saved: " + saved.Error());
    }
    if (requests.toggleRecording) {
      if (recording.Recorder()) {
        stopRecording();
      } else {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::string why;
        const std::filesystem::path file = MakeRecordingFile(options.dataDir, local, why);
        if (file.empty()) log.Warning("no recording: " + why);
        else startRecording(file);
      }
    }
    if (!running) break;
    if (events.Minimised()) {
      // The game pauses while the window is minimised.
      SDL_WaitEventTimeout(nullptr, 100);
      pacer = FramePacer{};  // the time away is not a frame
      continue;
    }

    const float measured = static_cast<float>(pacer.BeginFrame(SecondsSince(start)));
    if (script.Running()) {
      script.Step();
      // A script that quits or fails ends the game, as it does headless; one that simply ends
      // leaves the player in the game it set up.
      if (script.QuitAsked() || script.ExitCode() != 0) break;
    } else if (SessionRecorder* recorder = recording.Recorder()) {
      takeBackKey();
      SettleRecordedFrame(engine, *recorder);
      StepEngine(engine, measured);
      recorder->AfterFrame(measured);
    } else {
      takeBackKey();  // the inspector's console may have tapped it
      StepEngine(engine, measured);
    }

    const DisplaySettings& display = engine.Display();
    const int wantInterval = std::max(display.vSyncCount, 0);
    if (wantInterval != swapInterval) {
      swapInterval = wantInterval;
      if (!surface->SetSwapInterval(wantInterval))
        log.Info("the driver keeps its own swap interval; frames are paced by the clock");
    }
    events.KeepFocus(engine, drawable);
    renderer->Draw(events.Pointer());
    if (recording.Recorder()) WindowRecording::DrawMark(*surface);
    if (inspector) {
      inspector->RecordFrame(measured);
      inspector->Draw(surface->Width(), surface->Height());
    }
    surface->Present();
    if (!soundAsked) {
      soundAsked = true;
      if (auto device = DeviceAudio::Open(log)) engine.Audio().UseOutput(std::move(device));
      pacer = FramePacer{};  // the time it took is not a frame
      continue;
    }
    const double sleep = pacer.SleepSeconds(SecondsSince(start), display.targetFrameRate);
    if (sleep > 0) std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
  }
  stopRecording();
  return script.ExitCode();
}

}  // namespace

int RunFrontEnd(Engine& engine, const ConsoleFamilies& families, const FrontEndOptions& options) {
  return options.offscreen ? RunOffscreen(engine, families, options) : RunWindow(engine, families, options);
}

bool ShowStartupError(const std::string& title, const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace muatan
