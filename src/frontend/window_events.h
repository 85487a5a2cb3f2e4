#pragma once
// The window's events as the game takes them: keys to the engine's Input, a click (button down
// and up on the same button) pressed through Engine::Press as the console's press does, the
// pointer for hover, and what the window itself must do (close, screenshot, full screen, pause).

#include <SDL2/SDL_events.h>

#include "engine/engine.h"
#include "frontend/input_feed.h"
#include "frontend/interface_layout.h"

namespace muatan {

struct WindowRequests {
  bool close = false;
  bool screenshot = false;
  bool toggleFullscreen = false;
};

class WindowEvents {
 public:
  // `fit` places the canvas in the drawable; `pixelsPerPoint` turns event coordinates into
  // drawable pixels (above 1 on high-density screens).
  void Handle(const SDL_Event& e, Engine& engine, const CanvasFit& fit, float pixelsPerPoint, WindowRequests& out);
  // The pointer for drawing: where it is and the button held down, if that button still exists.
  PointerState Pointer() const;
  bool Minimised() const { return minimised_; }

 private:
  KeyboardFeed keyboard_;
  PointerState pointer_;
  Ref<UiButton> held_;
  bool minimised_ = false;
};

}  // namespace muatan
