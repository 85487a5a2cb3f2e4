#pragma once
// The desktop front end: a window (or an off-screen surface) that shows the game, the loop that
// feeds it the player's input, and the console's scripts played in it.
//
// The frame, in the window: poll events (keys to the engine's Input, clicks to the buttons), run
// one engine frame, draw the world, draw the interface, swap; paced to the display settings' frame
// rate (60 when the game sets none) with vsync as the settings ask, and the clock's pacing when
// the driver refuses.

#include <ctime>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "engine/engine.h"
#include "frontend/gl_surface.h"
#include "frontend/gl_util.h"
#include "frontend/interface_layout.h"
#include "frontend/layout_check.h"
#include "media/data_directory.h"
#include "media/image.h"
#include "media/options_file.h"

namespace muatan {

class ColourPickerView;
class GalleryView;
class InterfaceRenderer;
class WorldRenderer;
struct WorldStats;

// Draws the world and the interface of an engine onto a surface, with the platform's widgets: the
// colour pickers where the scenes place them, and the gallery chooser, which takes over the
// gallery's picks for as long as the renderer lives (the console's answers given beforehand
// still come first).
class FrameRenderer {
 public:
  // None with `error` set when a shader or the font cannot be had.
  static std::unique_ptr<FrameRenderer> Create(Engine& engine, GlSurface& surface, std::string& error);
  void Draw(const PointerState& pointer = {});
  // Draws the frame as it stands and reads it back: what a player would see.
  ImageTexture Capture(const PointerState& pointer = {});
  GlSurface& Surface() { return surface_; }
  ColourPickerView& Pickers() { return *pickers_; }
  GalleryView& Gallery() { return *gallery_; }
  // The widgets a player sees now, as the layout check reads them: the ad's or the gallery
  // chooser's parts while one covers the game, else the interface's.
  std::vector<ShownWidget> ShownNow();
  // The faults of what is shown now (CheckLayout, in the font the text is drawn in).
  std::vector<LayoutFault> LayoutFaults();
  // The faces the interface's text is drawn in.
  InterfaceFonts& Fonts();
  // The last drawn frame's figures.
  const WorldStats& Stats() const;
  // The player's text size and the renderer's quality level, as the options have them now (each
  // drawn frame takes them from the engine's options when they changed).
  void FollowOptions(const PlayerOptions& options);
  WorldRenderer& World() { return *world_; }
  ~FrameRenderer();

 private:
  friend struct FrontEndStart StartFrontEnd(Engine&, const std::function<std::unique_ptr<GlSurface>(std::string&)>&,
                                            const std::function<bool()>&);
  FrameRenderer(Engine& engine, GlSurface& surface);
  // The programs, the fonts (from `openFonts`) and the renderer's own textures: the GL work,
  // touching nothing of the engine but its log's and its assets' place.
  static std::unique_ptr<FrameRenderer> Build(Engine& engine, GlSurface& surface, std::string& error,
                                              const std::function<std::unique_ptr<InterfaceFonts>(std::string&)>& openFonts,
                                              const MipChain& detailNoise);
  // Takes over the gallery's picks (see above).
  void Connect();
  // The engine's options, when they changed since they were last taken.
  void TakeOptions();
  Engine& engine_;
  GlSurface& surface_;
  std::unique_ptr<WorldRenderer> world_;
  std::unique_ptr<InterfaceRenderer> interface_;
  std::unique_ptr<ColourPickerView> pickers_;
  std::unique_ptr<GalleryView> gallery_;
  uint64_t optionsSeen_ = ~uint64_t{0};
};

// A player's screenshot (F12), taken at the local time `taken`: written whole or not at all into
// `screenshots/` of the data directory as screenshot-YYYYMMDD-HHMMSS.png, or with -2, -3, ... before
// the .png when a picture of that second is there already, so none overwrites another. The
// relative path written, or the error.
Result<std::string> SaveScreenshotInto(const DataDirectory& files, const ImageTexture& picture, const std::tm& taken);

// The console family of the front end: `screenshot PATH`, which writes what a player would see;
// `expect layout ok` and `print layout`, which check and list what the screen shows now; and
// `layout known FILE`, the faults still open that `expect layout ok` passes over; and `sheet add
// NAME` and `sheet write PATH`, screenshots gathered into one contact sheet.
void RegisterFrontEndConsole(ConsoleFamilies& families, FrameRenderer& renderer);

// Runs one engine frame after `measuredSeconds` of real time.
void StepEngine(Engine& engine, float measuredSeconds);

// The front end's start, side by side. `loadFirstScene` (none: the scene is in already) runs on
// another thread, and the interface's fonts and the terrain's detail are made on a third, while
// this one opens the surface
// with `openSurface` and builds the renderer's programs; until the load returns, nothing here
// touches the engine, whose log and scripts are the load's alone.
struct FrontEndStart {
  std::unique_ptr<GlSurface> surface;
  std::unique_ptr<FrameRenderer> renderer;  // none without a surface
  bool sceneLoaded = false;  // what `loadFirstScene` said
  std::string error;         // why there is no surface or renderer
};
FrontEndStart StartFrontEnd(Engine& engine, const std::function<std::unique_ptr<GlSurface>(std::string&)>& openSurface,
                            const std::function<bool()>& loadFirstScene);

struct FrontEndOptions {
  bool offscreen = false;
  bool fullscreen = false;  // the desktop's full screen; the window keeps its size for leaving it
  int width = 1280, height = 720;
  std::istream* script = nullptr;   // console commands to play; none: the player plays
  std::filesystem::path dataDir;    // where F12 puts screenshots and F9 recordings
  std::filesystem::path recordPath; // --record FILE: the session from its start written there
  // Loads the first scene while the window or the surface opens (StartFrontEnd); none: it is in
  // already. When it fails, the front end closes what it opened and returns 3.
  std::function<bool()> loadFirstScene;
};

// Opens the window (or the off-screen surface) and plays until the window closes, the game
// quits, the script quits or fails, or, off screen, the script ends. Returns the process exit code: the script's (0, 1, 2),
// or 3 when no window or surface could be opened (the reason printed on stderr in one line) or
// the first scene did not load (said by whoever gave the load).
int RunFrontEnd(Engine& engine, const ConsoleFamilies& families, const FrontEndOptions& options);

// A message box on the desktop for a start refused before any window opens; it waits for the
// player to close it. False when there is no display to show it on.
bool ShowStartupError(const std::string& title, const std::string& text);

}  // namespace muatan
