#include "frontend/window_events.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_touch.h>

#include <cmath>
#include <utility>

#include "scene/steering_wheel.h"
#include "console/recorder.h"
#include "frontend/ad_overlay.h"
#include "frontend/colour_picker_view.h"
#include "frontend/gallery_view.h"
#include "engine/player_options.h"
#include "platform/colour_picker_widget.h"
#include "engine/on_screen_controls.h"

namespace muatan {

WindowEvents::~WindowEvents() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

bool WindowEvents::GrabAt(int64_t pointer, Vec2 pixel, Engine& engine, const Drawable& drawable) {
  LetGo(pointer, engine);  // a press the window never saw end
  // An ad or the gallery chooser covers the game; a colour picker keeps its drags.
  if (AdOnScreen(engine) || GalleryOpen()) return false;
  const std::vector<InterfaceItem> items = LayoutInterface(engine, drawable.width, drawable.height);
  if (const InterfaceItem* top = TopmostAt(items, pixel); top && top->node->GetScript<ColourPickerWidget>()) return false;
  Grab grab;
  if (SceneNode* control = ControlAt(items, pixel)) {
    grab.control = control->Self();
    if (SteeringWheel* wheel = control->Get<SteeringWheel>()) {
      for (const InterfaceItem& i : items)
        if (i.node == control) grab.centre = Centre(i.rect);
      grab.pointerDegrees = std::atan2(pixel.y - grab.centre.y, pixel.x - grab.centre.x) * kRadToDeg;
      grab.wheelDegrees = wheel->angleDegrees;
      if (engine.ScreenControls().Turn(*control, grab.wheelDegrees) && recorder_) recorder_->Turn(*control, grab.wheelDegrees);
    } else if (engine.ScreenControls().Hold(*control) && recorder_) {
      recorder_->Hold(*control);
    }
  } else if (!ButtonAt(items, pixel)) {
    grab.stage = true;
    grab.lastX = pixel.x;
  } else {
    return false;
  }
  grabs_[pointer] = grab;
  return true;
}

void WindowEvents::MoveGrab(int64_t pointer, Vec2 pixel, Engine& engine, const Drawable& drawable) {
  auto it = grabs_.find(pointer);
  if (it == grabs_.end()) return;
  Grab& g = it->second;
  if (g.stage) {
    const float scale = CanvasScale(drawable.width, drawable.height);
    if (scale > 0) {
      const float pixels = (pixel.x - g.lastX) / scale;
      engine.ScreenControls().DragStage(pixels);
      if (recorder_) recorder_->DragStage(pixels);
    }
    g.lastX = pixel.x;
    return;
  }
  SceneNode* node = g.control.Get();
  SteeringWheel* wheel = node ? node->Get<SteeringWheel>() : nullptr;
  if (!wheel) return;
  // Round and round adds up; against the lock the wheel stops, and turning back moves it at once.
  const float degrees = std::atan2(pixel.y - g.centre.y, pixel.x - g.centre.x) * kRadToDeg;
  g.wheelDegrees += TurnBetween(g.pointerDegrees, degrees);
  g.pointerDegrees = degrees;
  if (engine.ScreenControls().Turn(*node, g.wheelDegrees) && recorder_) recorder_->Turn(*node, g.wheelDegrees);
  g.wheelDegrees = wheel->angleDegrees;
}

bool WindowEvents::LetGo(int64_t pointer, Engine& engine) {
  auto it = grabs_.find(pointer);
  if (it == grabs_.end()) return false;
  const bool control = !it->second.stage;
  if (SceneNode* node = it->second.control.Get()) {
    if (recorder_ && engine.ScreenControls().Held(*node)) recorder_->Release(*node);
    engine.ScreenControls().Release(*node);
  }
  grabs_.erase(it);
  return control;
}

void WindowEvents::ReleaseControls(Engine& engine) {
  while (!grabs_.empty()) LetGo(grabs_.begin()->first, engine);
}

bool WindowEvents::TakeForControls(const SDL_Event& e, Engine& engine, const Drawable& drawable) {
  auto pixelAt = [&](int x, int y) { return drawable.FromPoints(static_cast<float>(x), static_cast<float>(y)); };
  auto fingerAt = [&](float x, float y) {
    return Vec2{x * static_cast<float>(drawable.width), y * static_cast<float>(drawable.height)};
  };
  auto leftMouse = [&] { return e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID; };
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseControls(engine);
      return false;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) MoveGrab(kMousePointer, pixelAt(e.motion.x, e.motion.y), engine, drawable);
      return false;
    // The press goes on to the button it lies on as well, so a control with a button face shows
    // pressed; its release is no click.
    case SDL_MOUSEBUTTONDOWN:
      if (leftMouse()) GrabAt(kMousePointer, pixelAt(e.button.x, e.button.y), engine, drawable);
      return false;
    case SDL_MOUSEBUTTONUP:
      if (!leftMouse() || !LetGo(kMousePointer, engine)) return false;
      pointer_.pixel = pixelAt(e.button.x, e.button.y);
      held_.Reset();
      return true;
    // Each finger holds a control of its own (a pedal and the wheel together); the first finger
    // down that holds none is the one whose tap presses a button.
    case SDL_FINGERDOWN:
      return GrabAt(e.tfinger.fingerId, fingerAt(e.tfinger.x, e.tfinger.y), engine, drawable) &&
             grabs_[e.tfinger.fingerId].control;
    case SDL_FINGERMOTION:
      MoveGrab(e.tfinger.fingerId, fingerAt(e.tfinger.x, e.tfinger.y), engine, drawable);
      return false;
    case SDL_FINGERUP:
      LetGo(e.tfinger.fingerId, engine);
      return false;
    default: return false;
  }
}

namespace {

std::vector<FocusTarget> FocusTargetsNow(Engine& engine, const Drawable& drawable) {
  return FocusTargets(LayoutInterface(engine, drawable.width, drawable.height), drawable.width, drawable.height);
}

}  // namespace

bool WindowEvents::TakeForFocus(const SDL_Event& e, Engine& engine, const Drawable& drawable) {
  // The pointer or a finger takes over from the focus.
  const bool mouse = (e.type == SDL_MOUSEMOTION && e.motion.which != SDL_TOUCH_MOUSEID) ||
                     (e.type == SDL_MOUSEBUTTONDOWN && e.button.which != SDL_TOUCH_MOUSEID);
  if (mouse || e.type == SDL_FINGERDOWN) {
    focus_.Hide();
    return false;
  }
  // An ad and the gallery chooser cover the buttons; the back key closes them.
  if (AdOnScreen(engine) || GalleryOpen()) return false;
  auto targets = [&] { return FocusTargetsNow(engine, drawable); };
  auto press = [&] {
    if (UiButton* b = focus_.Activate(targets())) {
      if (engine.Press(*b) && recorder_) recorder_->Press(*b->node);
      focus_.Keep(targets());  // the press may have closed the button's panel
    }
  };
  if (e.type == SDL_KEYDOWN) {
    const SDL_Keycode key = e.key.keysym.sym;
    if (e.key.keysym.mod & KMOD_ALT) return false;  // Alt+Enter is full screen, Alt+Tab the desktop's
    if (key == SDLK_TAB) {
      focus_.Step(targets(), e.key.keysym.mod & KMOD_SHIFT);
      return true;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
      if (!e.key.repeat) press();
      return true;
    }
    return false;
  }
  if (e.type != SDL_CONTROLLERBUTTONDOWN) return false;
  switch (e.cbutton.button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: focus_.Move(targets(), {0, -1}); return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: focus_.Move(targets(), {0, 1}); return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: focus_.Move(targets(), {-1, 0}); return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: focus_.Move(targets(), {1, 0}); return true;
    case SDL_CONTROLLER_BUTTON_A: press(); return true;
    default: return false;
  }
}

void WindowEvents::KeepFocus(Engine& engine, const Drawable& drawable) {
  if (AdOnScreen(engine) || GalleryOpen()) return;
  focus_.Keep(FocusTargetsNow(engine, drawable));
}

void WindowEvents::PointerDown(Vec2 pixel, Engine& engine, const Drawable& drawable) {
  pointer_.inside = true;
  pointer_.pixel = pixel;
  held_.Reset();
  // An ad on screen takes every press; only its close button does anything.
  adCloseHeld_ = false;
  if (AdOnScreen(engine)) {
    adCloseHeld_ = Contains(AdCloseButton(drawable.width, drawable.height), pixel);
    return;
  }
  // The chooser covers the game as the ad does; its own parts take the press.
  galleryHeld_ = GalleryOpen();
  if (galleryHeld_) return gallery_->PointerDown(pixel, drawable.width, drawable.height);
  const std::vector<InterfaceItem> items = LayoutInterface(engine, drawable.width, drawable.height);
  if (pickers_ && pickers_->PointerDown(items, pixel)) return RecordPickerColour();
  if (UiButton* b = ButtonAt(items, pixel)) held_ = b->node->GetRef<UiButton>();
}

void WindowEvents::RecordPickerColour() {
  if (ColourPickerWidget* picker = pickers_ ? pickers_->Held() : nullptr; picker && recorder_)
    recorder_->PickerColour(picker->color);
}

bool WindowEvents::GalleryOpen() const { return gallery_ && gallery_->IsOpen(); }

void WindowEvents::PointerMove(Vec2 pixel, Engine& engine, const Drawable& drawable) {
  pointer_.pixel = pixel;
  if (pickers_ && pickers_->Dragging()) {
    pickers_->PointerMove(LayoutInterface(engine, drawable.width, drawable.height), pixel);
    RecordPickerColour();
  }
}

void WindowEvents::PointerUp(Vec2 pixel, Engine& engine, const Drawable& drawable, double seconds) {
  pointer_.pixel = pixel;
  if (pickers_ && pickers_->Dragging()) {
    pickers_->PointerMove(LayoutInterface(engine, drawable.width, drawable.height), pixel);
    RecordPickerColour();
    pickers_->PointerUp();
    return;
  }
  if (AdOnScreen(engine)) {
    if (adCloseHeld_ && Contains(AdCloseButton(drawable.width, drawable.height), pixel) && CloseAd(engine) && recorder_)
      recorder_->AdClosed();
    adCloseHeld_ = false;
    held_.Reset();
    return;
  }
  if (std::exchange(galleryHeld_, false) && GalleryOpen()) {
    gallery_->PointerUp(pixel, drawable.width, drawable.height, seconds);
    held_.Reset();
    return;
  }
  // A click or a tap presses the button it began and ended on.
  UiButton* b = ButtonAt(LayoutInterface(engine, drawable.width, drawable.height), pixel);
  if (b && b == held_.Get() && engine.Press(*b) && recorder_) recorder_->Press(*b->node);
  held_.Reset();
}

bool WindowEvents::TakeForBindings(const SDL_Event& e, Engine& engine) {
  OptionsStore* options = engine.Service<OptionsStore>();
  if (!options) return false;
  if (options->Revision() != bindingsRevision_) {
    bindingsRevision_ = options->Revision();
    const std::vector<std::string> unknown = keyboard_.UseBindings(options->Get(), &engine.GetInput());
    for (const std::string& name : unknown)
      engine.GetLog().Warning("the settings name a key there is none of, \"" + name + "\"; its action keeps its default keys");
  }
  if (!options->Capturing()) return false;
  const bool pad = options->Capturing()->pad;
  if (e.type == SDL_KEYDOWN && !e.key.repeat) {
    const SDL_Keycode key = e.key.keysym.sym;
    // The window's own keys (the inspector, screenshots, the focus) are no action's.
    const bool windowKey = key == SDLK_F1 || key == SDLK_F9 || key == SDLK_F12 || key == SDLK_TAB || key == SDLK_RETURN || key == SDLK_KP_ENTER;
    if (keyboard_.IsBackKey(key)) options->CancelCapture();
    else if (windowKey) return true;
    else if (!pad) options->Bind(SDL_GetKeyName(e.key.keysym.sym));
    else return false;
    adSwallowedBack_ = keyboard_.IsBackKey(e.key.keysym.sym);  // its release is the capture's too
    return true;
  }
  if (!pad) return false;
  if (e.type == SDL_CONTROLLERBUTTONDOWN) {
    if (const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button)))
      options->Bind(name);
    return true;
  }
  if (e.type == SDL_CONTROLLERAXISMOTION &&
      (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) &&
      e.caxis.value > 32767 * InputFeed::kTriggerPress) {
    options->Bind(SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis)));
    return true;
  }
  return false;
}

void WindowEvents::Handle(const SDL_Event& e, Engine& engine, const Drawable& drawable, WindowRequests& out) {
  auto pixelAt = [&](int x, int y) { return drawable.FromPoints(static_cast<float>(x), static_cast<float>(y)); };
  // A finger's place comes as a share of the window's width and height.
  auto fingerAt = [&](float x, float y) {
    return Vec2{x * static_cast<float>(drawable.width), y * static_cast<float>(drawable.height)};
  };
  if (TakeForBindings(e, engine) || TakeForFocus(e, engine, drawable) || TakeForControls(e, engine, drawable)) return;
  switch (e.type) {
    case SDL_QUIT: out.close = true; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimised_ = true;
      else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) minimised_ = false;
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        keyboard_.ReleaseAll(engine.GetInput());
        engine.RequestPause();  // a game left behind another window waits for its player
        if (recorder_) recorder_->FocusLost();
      }
      else if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointer_.inside = false;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) break;
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12) {
        out.screenshot = true;
        break;
      }
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1) {
        out.toggleInspector = true;
        break;
      }
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F9) {
        out.toggleRecording = true;
        break;
      }
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
        out.toggleFullscreen = true;
        break;
      }
      // The back key dismisses an ad on screen, as a phone's does, and the game does not see it.
      if (e.type == SDL_KEYDOWN && keyboard_.IsBackKey(e.key.keysym.sym) && CloseAd(engine)) {
        if (recorder_) recorder_->AdClosed();
        adSwallowedBack_ = true;
        break;
      }
      // So does it the gallery chooser: nothing is picked.
      if (e.type == SDL_KEYDOWN && keyboard_.IsBackKey(e.key.keysym.sym) && GalleryOpen()) {
        gallery_->Cancel();
        adSwallowedBack_ = true;
        break;
      }
      if (e.type == SDL_KEYUP && adSwallowedBack_ && keyboard_.IsBackKey(e.key.keysym.sym)) {
        adSwallowedBack_ = false;
        break;
      }
      keyboard_.Key(e.key.keysym.sym, e.type == SDL_KEYDOWN, engine.GetInput());
      break;
    // SDL also turns touches into mouse events; the fingers' own events press instead.
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      pointer_.inside = true;
      PointerMove(pixelAt(e.motion.x, e.motion.y), engine, drawable);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
      PointerDown(pixelAt(e.button.x, e.button.y), engine, drawable);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
      PointerUp(pixelAt(e.button.x, e.button.y), engine, drawable, e.button.timestamp / 1000.0);
      break;
    case SDL_FINGERDOWN:
      if (finger_) break;  // the first finger down presses; others wait
      finger_ = e.tfinger.fingerId;
      PointerDown(fingerAt(e.tfinger.x, e.tfinger.y), engine, drawable);
      break;
    case SDL_FINGERUP:
      if (!finger_ || *finger_ != e.tfinger.fingerId) break;
      finger_.reset();
      PointerUp(fingerAt(e.tfinger.x, e.tfinger.y), engine, drawable, e.tfinger.timestamp / 1000.0);
      pointer_.inside = false;  // no finger hovers
      break;
    case SDL_FINGERMOTION:
      if (finger_ && *finger_ == e.tfinger.fingerId) PointerMove(fingerAt(e.tfinger.x, e.tfinger.y), engine, drawable);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
        pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
      }
      keyboard_.ReleasePad(engine.GetInput());
      break;
    case SDL_CONTROLLERAXISMOTION: keyboard_.PadAxis(e.caxis.axis, e.caxis.value, engine.GetInput()); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      keyboard_.PadButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, engine.GetInput());
      break;
    default: break;
  }
}

PointerState WindowEvents::Pointer() const {
  PointerState p = pointer_;
  p.held = held_.Get();
  p.focused = focus_.Shown();
  return p;
}

}  // namespace muatan
