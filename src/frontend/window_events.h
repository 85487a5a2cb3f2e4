#pragma once
// The window's events as the game takes them: keys and gamepads to the engine's Input, a click or
// a tap (down and up on the same button) pressed through Engine::Press as the console's press
// does, a drag on a colour picker, the gallery chooser's clicks while it is open (the back key
// cancels it), the on-screen controls held by the mouse or by each finger on its own (a key or axis
// button held, the steering wheel dragged round, a drag across the stage), the pointer for hover,
// and what the window itself must do (close, screenshot, full screen, the inspector, pause).
// Without a pointer, Tab and Shift+Tab or the gamepad's D-pad move a focus through the buttons and
// Enter or A presses the focused one; the mouse moving or a finger down hides the focus. The arrow
// keys and the letters stay the game's. Under an ad or the gallery chooser the focus neither moves
// nor shows.

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>
#include <map>
#include <optional>

#include "engine/engine.h"
#include "frontend/focus.h"
#include "frontend/input_feed.h"
#include "frontend/interface_layout.h"

namespace muatan {

class ColourPickerView;
class GalleryView;
class SessionRecorder;

struct WindowRequests {
  bool close = false;
  bool screenshot = false;
  bool toggleFullscreen = false;
  bool toggleInspector = false;
  bool toggleRecording = false;  // F9: a recording of the session starts or stops
};

class WindowEvents {
 public:
  WindowEvents() = default;
  WindowEvents(const WindowEvents&) = delete;
  WindowEvents& operator=(const WindowEvents&) = delete;
  ~WindowEvents();
  // `drawable`: the interface's pixels and how event coordinates (points) map onto them.
  void Handle(const SDL_Event& e, Engine& engine, const Drawable& drawable, WindowRequests& out);
  // The pointer for drawing: where it is, the button held down, if that button still exists, and
  // the focused button while the focus shows.
  PointerState Pointer() const;
  // Once a frame, after the engine ran: a focus whose button went (its panel closed, its scene
  // ended) or is covered now moves to a button that can take it.
  void KeepFocus(Engine& engine, const Drawable& drawable);
  bool Minimised() const { return minimised_; }
  // The platform widgets the pointer may act on; none: only buttons.
  void UseWidgets(ColourPickerView* pickers, GalleryView* gallery) { pickers_ = pickers, gallery_ = gallery; }
  // The recording the player's presses, on-screen controls, lost focus and closed ads are written
  // into (keys and axes reach it through the Input); none: no recording runs.
  void UseRecorder(SessionRecorder* recorder) { recorder_ = recorder; }
  // Lets go of every key the game holds (the inspector took the keyboard).
  void ReleaseKeys(Engine& engine) { keyboard_.ReleaseAll(engine.GetInput()); }
  // Lets go of every on-screen control the pointer and the fingers hold.
  void ReleaseControls(Engine& engine);

 private:
  // What one pointer (the mouse, or one finger) holds from its press to its release.
  struct Grab {
    NodeRef control;     // a key or axis button, or a steering wheel
    bool stage = false;  // dragging across the stage
    Vec2 centre;         // a wheel's middle, drawable pixels
    float pointerDegrees = 0;  // the pointer's direction from that middle at the last move
    float wheelDegrees = 0;    // the turn the drag has given the wheel
    float lastX = 0;           // the stage drag's last pixel
  };
  static constexpr int64_t kMousePointer = -1;

  void PointerDown(Vec2 pixel, Engine& engine, const Drawable& drawable);
  void PointerUp(Vec2 pixel, Engine& engine, const Drawable& drawable, double seconds);
  void PointerMove(Vec2 pixel, Engine& engine, const Drawable& drawable);
  bool GalleryOpen() const;
  // The colour the held picker has now, into the recording.
  void RecordPickerColour();
  void PointerUp(Vec2 pixel, Engine& engine, const Drawable& drawable);
  // A press that takes hold of a control, or begins a drag across the stage when it is over no
  // button. True when it did either.
  bool GrabAt(int64_t pointer, Vec2 pixel, Engine& engine, const Drawable& drawable);
  void MoveGrab(int64_t pointer, Vec2 pixel, Engine& engine, const Drawable& drawable);
  // True when the pointer held a control (its release is no click).
  bool LetGo(int64_t pointer, Engine& engine);
  // The on-screen controls' share of an event; true when the event is theirs alone.
  bool TakeForControls(const SDL_Event& e, Engine& engine, const Drawable& drawable);
  // The focus's keys and pad buttons; true when the event moved or pressed with it.
  bool TakeForFocus(const SDL_Event& e, Engine& engine, const Drawable& drawable);
  // The player's bindings as the settings have them now; while the settings panel waits for a
  // key or a gamepad control, the one pressed is bound (the back key on the keyboard cancels).
  // True when the event was taken for that.
  bool TakeForBindings(const SDL_Event& e, Engine& engine);

  InputFeed keyboard_;
  uint64_t bindingsRevision_ = ~uint64_t{0};
  MenuFocus focus_;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;  // open, closed when they go or at the end
  std::optional<SDL_FingerID> finger_;                  // the finger whose tap is under way
  std::map<int64_t, Grab> grabs_;                       // by pointer: kMousePointer or a finger
  PointerState pointer_;
  Ref<UiButton> held_;
  bool adCloseHeld_ = false;      // the press began on the ad's close button
  bool adSwallowedBack_ = false;  // the back key went down to close an ad; its release is the ad's too
  bool minimised_ = false;
  ColourPickerView* pickers_ = nullptr;
  GalleryView* gallery_ = nullptr;
  bool galleryHeld_ = false;  // the press began on the open gallery chooser
  SessionRecorder* recorder_ = nullptr;
};

}  // namespace muatan
