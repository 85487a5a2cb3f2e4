#include "frontend/window_events.h"

namespace muatan {

void WindowEvents::Handle(const SDL_Event& e, Engine& engine, const CanvasFit& fit, float pixelsPerPoint, WindowRequests& out) {
  auto canvasAt = [&](int x, int y) {
    return fit.ToCanvas({static_cast<float>(x) * pixelsPerPoint, static_cast<float>(y) * pixelsPerPoint});
  };
  switch (e.type) {
    case SDL_QUIT: out.close = true; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimised_ = true;
      else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) minimised_ = false;
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keyboard_.ReleaseAll(engine.GetInput());
      else if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointer_.inside = false;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) break;
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12) {
        out.screenshot = true;
        break;
      }
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
        out.toggleFullscreen = true;
        break;
      }
      keyboard_.Key(e.key.keysym.sym, e.type == SDL_KEYDOWN, engine.GetInput());
      break;
    case SDL_MOUSEMOTION:
      pointer_.inside = true;
      pointer_.canvas = canvasAt(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      pointer_.inside = true;
      pointer_.canvas = canvasAt(e.button.x, e.button.y);
      held_.Reset();
      if (UiButton* b = ButtonAt(LayoutInterface(engine), pointer_.canvas)) held_ = b->node->GetRef<UiButton>();
      break;
    case SDL_MOUSEBUTTONUP: {
      if (e.button.button != SDL_BUTTON_LEFT) break;
      pointer_.canvas = canvasAt(e.button.x, e.button.y);
      // A click presses the button it began and ended on.
      UiButton* b = ButtonAt(LayoutInterface(engine), pointer_.canvas);
      if (b && b == held_.Get()) engine.Press(*b);
      held_.Reset();
      break;
    }
    default: break;
  }
}

PointerState WindowEvents::Pointer() const {
  PointerState p = pointer_;
  p.held = held_.Get();
  return p;
}

}  // namespace muatan
