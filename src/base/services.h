#pragma once
// The engine's small services: time, input, random numbers, the local clock, display and render
// settings, and the queue that brings callbacks from other threads onto the main thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/math.h"

namespace muatan {

// The frame is the unit scripts count; its length is the fixed step headless, or the measured
// time of the displayed frame under a front end.
struct EngineTime {
  static constexpr float kDefaultStep = 1.0f / 60.0f;
  // A longer frame (a stall, a debugger stop) counts as this long, so nothing leaps ahead.
  static constexpr float kMaxFrameSeconds = 0.1f;
  // A measured frame time made usable: 0 to kMaxFrameSeconds, 0 for one that is not a number.
  static float ClampFrame(float seconds) { return seconds > 0 ? (seconds < kMaxFrameSeconds ? seconds : kMaxFrameSeconds) : 0; }

  double time = 0;          // game time: the sum of scaled frame times
  double unscaledTime = 0;  // real time of the frames run
  float deltaTime = 0;      // scaled time of this frame
  float unscaledDeltaTime = 0;
  float timeScale = 1;      // 0 freezes game time; frames still run
  float step = kDefaultStep;
  uint64_t frameCount = 0;
};

// Where a key or an axis value comes from. The keyboard, the gamepad and the console are the
// device; the on-screen controls (buttons, the steering wheel, a drag on the stage) are the
// screen. A key is held while either source holds it; an axis reads the source whose value has
// the larger magnitude, so a released pedal never cancels the keyboard's throttle.
enum class InputSource { Device, Screen };

// Keys and axes. Headless, the console feeds them; a front end feeds the same calls.
class Input {
 public:
  bool GetKey(std::string_view key) const;
  bool GetKeyDown(std::string_view key) const { return down_.contains(key); }
  bool GetKeyUp(std::string_view key) const { return up_.contains(key); }
  float GetAxis(std::string_view axis) const;

  // The key goes down when its first source presses it and up when its last one lets go.
  void PressKey(const std::string& key, InputSource source = InputSource::Device);
  void ReleaseKey(const std::string& key, InputSource source = InputSource::Device);
  // Down in the next frame, released after it.
  void TapKey(const std::string& key);
  // A device press taken by something over the game (the gallery chooser takes the back key):
  // the game sees neither it nor its release.
  void Consume(const std::string& key);
  void SetAxis(const std::string& axis, float value, InputSource source = InputSource::Device) {
    axes_[Index(source)][axis] = value;
    if (source == InputSource::Device && listener_) listener_({Change::Kind::Axis, axis, value});
  }

  // What the device did, told as it happens (a session being recorded); the screen source is
  // left out, for it follows the on-screen controls.
  struct Change {
    enum class Kind { Press, Release, Tap, Axis } kind;
    std::string_view name;
    float value = 0;  // an axis's new value
  };
  // None: nobody is told. The listener must not change the input.
  void SetListener(std::function<void(const Change&)> listener) { listener_ = std::move(listener); }
  // The keys and axis values the device holds now, sorted by name.
  std::vector<std::string> DeviceKeys() const { return {held_[0].begin(), held_[0].end()}; }
  std::vector<std::pair<std::string, float>> DeviceAxes() const;

  // Called by the engine at the end of each frame: the down and up edges last one frame.
  void EndFrame();

 private:
  static size_t Index(InputSource s) { return s == InputSource::Device ? 0 : 1; }
  std::set<std::string, std::less<>> held_[2], down_, up_, releaseAfterFrame_;
  std::unordered_map<std::string, float> axes_[2];
  std::function<void(const Change&)> listener_;
};

// The one random-number source; scenarios fix it with a seed.
class RandomSource {
 public:
  explicit RandomSource(uint32_t seed = 5489u) : engine_(seed) {}
  void Seed(uint32_t seed) { engine_.seed(seed); }
  // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // A float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  float Value() { return Range(0.0f, 1.0f); }

 private:
  std::mt19937 engine_;
};

// The local clock hour that scripts read; the system clock unless a scenario set it.
class LocalClock {
 public:
  int Hour() const;
  void SetHour(int hour) { fixedHour_ = hour; }
  void UseSystemClock() { fixedHour_ = -1; }
  // Whether the hour is set rather than read from the system clock.
  bool Pinned() const { return fixedHour_ >= 0; }

 private:
  int fixedHour_ = -1;
};

struct DisplaySettings {
  int vSyncCount = 1;
  int targetFrameRate = 60;  // frames a second at most; 0 or less: no cap
};

// Keeps a front end's frames from coming faster than the target rate. It is told when each frame
// begins and ends by a steady clock, in seconds, and says how long to sleep; it sleeps itself
// never, so it is tested without a clock. Frames are paced to a schedule, not to the last frame's
// end, so small oversleeps do not pile up; a frame that ran late starts the schedule afresh
// rather than being followed by a burst of short ones.
class FramePacer {
 public:
  // A frame begins at `now`: the time since the previous frame began (0 for the first), which is
  // the measured frame time to run it with.
  double BeginFrame(double nowSeconds);
  // The frame's work is done at `now`: how long to sleep before the next frame may begin.
  double SleepSeconds(double nowSeconds, int targetFrameRate);

 private:
  bool started_ = false;
  double lastBegin_ = 0;
  double nextBegin_ = 0;
};

struct RenderSettings {
  bool fog = false;
  Colour fogColour{0.5f, 0.5f, 0.5f, 1};
  Colour ambientSkyColour{0.2f, 0.2f, 0.2f, 1};
};

// Callbacks posted from any thread, run on the main thread in the next frame.
//
// Work started on another thread may promise a post (Promise, then Fulfil once, from any thread):
// a headless frame takes no wall time, so it first waits for what was promised (WaitForPromised)
// and plays the same on every machine; a displayed frame never waits.
class MainThreadQueue {
 public:
  void Post(std::function<void()> task);
  // Runs and removes what was posted before the call; tasks posted meanwhile wait for the next.
  void RunPending();
  bool Empty() const;

  // One more post is on its way; every Promise is followed by exactly one Fulfil.
  void Promise();
  // Posts the promised task.
  void Fulfil(std::function<void()> task);
  // Waits until every promised post has come, or `timeout` passed; false on a timeout.
  bool WaitForPromised(std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable fulfilled_;
  std::vector<std::function<void()>> tasks_;
  int promised_ = 0;
};

}  // namespace muatan
