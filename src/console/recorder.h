#pragma once
// A session written down as a console script, for a bug report: `muatan --headless --temp-data
// --script FILE` plays it again to the same state.
//
// The script opens with the start mark, the seed (the game takes it too), the clock's hour, the
// engine's clocks, every key of the save store and the loaded scenes loaded again at once (the
// game loads them too), so the replay starts where the recording does whatever store it runs on. Then come the inputs as the
// console's own commands (keys, axes, buttons pressed, on-screen controls held, turned and let go,
// the focus lost, an ad closed) in the order they came, with the frames between them: `frames N`
// for frames at the fixed step, `frame SECONDS` for each of a window's frames with the time it took.
// It closes with expectations of the state reached (the active scene, the pause, where the
// player's truck stands, every key of the store) and the end mark; a file cut off before it says so
// when it is played.
//
// Lines are written as they happen and the file is flushed after each frame, so a game that
// crashes leaves its recording up to the frame before.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/services.h"
#include "console/console.h"

namespace muatan {

class SessionRecorder {
 public:
  // Writes to `out`; both outlive the recorder.
  SessionRecorder(Console& console, std::ostream& out);
  ~SessionRecorder();
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  // The opening lines, with `about` as their first comment; from here the device's keys and axes
  // are written as they change.
  void Begin(uint32_t seed, std::string_view about);

  // What the player did between frames, each as the command that does the same.
  void Press(const SceneNode& button);
  void Hold(const SceneNode& control);
  void Release(const SceneNode& control);
  void Turn(const SceneNode& wheel, float degrees);
  void DragStage(float referencePixels);
  void FocusLost();
  void AdClosed();
  // Before a frame, the ad network's loads and events in flight were waited for.
  void AdWaited();
  // The gallery chooser opened for a pick, and the player answered it (a picture of the gallery
  // folder, or nothing: cancelled). A replay's answer must be given before the pick is asked
  // (`gallery pick FILE`, `gallery cancel`), so the lines in between are held until the answer and
  // written after it.
  void PickAsked();
  // The colour picker's colour, as a drag on it set it (written when it changed).
  void PickerColour(const Colour& colour);
  void PickAnswered(const std::optional<std::filesystem::path>& picture);

  // A line of a console script played in the window, told before it runs and after: written as it is, or as a
  // comment when it failed or when `screenOnly` (a screenshot, a layout check: the replay has no
  // screen; a click or a keystroke: what the game took from it is written as it came). The input
  // the line made is its own and is not written again. Lines that run frames are never passed
  // here: their frames are written.
  void BeforeScriptLine() { muted_ = true; }
  void AfterScriptLine(std::string_view line, const ConsoleResult& result, bool screenOnly);

  // Around each frame: the clock's hour before it (when the game reads the system's clock, the
  // hour is held through each frame and written when it changes), the frame after it. None: a
  // frame at the fixed step; else the window's measured time for it.
  void BeforeFrame();
  void AfterFrame(std::optional<float> measuredSeconds);

  // The closing lines; nothing is written after them.
  void End();
  bool Ended() const { return ended_; }

  // A word as the console reads it back: quoted, with \" and \\, when it holds a space or a quote
  // or is empty.
  static std::string Word(std::string_view text);
  // A float as a number the console reads back to the same float.
  static std::string Number(float value);
  // A double as the shortest text that reads back to the same double.
  static std::string Exact(double value);
  // A node's path with its scene, "Scene:/Root/Child", so a replay finds the same node when two
  // loaded scenes hold the same path.
  static std::string PathOf(const SceneNode& node);

  // Fixed-step frames written as one line at most this many.
  static constexpr long long kFramesPerLine = 60;

 private:
  void Line(const std::string& text);
  void FlushFrames();
  void OnInput(const Input::Change& change);

  Console& console_;
  Engine& engine_;
  std::ostream& out_;
  std::ostringstream held_;     // the lines while a pick waits for its answer
  std::ostream* sink_ = &out_;  // out_, or held_ while a pick waits
  long long pendingFrames_ = 0;
  bool muted_ = false;         // a frame or a script's line runs: its input is its own
  bool followsClock_ = false;  // the game reads the system clock; the hour is written as it changes
  int hour_ = -1;
  bool begun_ = false, ended_ = false;
  std::map<std::string, float, std::less<>> axes_;  // the device's axes as last written
  std::optional<Colour> pickerColour_;               // as last written
};

}  // namespace muatan
