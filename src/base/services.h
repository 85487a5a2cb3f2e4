#pragma once
// The engine's small services: time, input, random numbers, the local clock, display and render
// settings, and the queue that brings callbacks from other threads onto the main thread.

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

struct EngineTime {
  static constexpr float kDefaultStep = 1.0f / 60.0f;
  double time = 0;          // game time: the sum of scaled frame times
  double unscaledTime = 0;  // real time of the frames run
  float deltaTime = 0;      // scaled time of this frame
  float unscaledDeltaTime = 0;
  float timeScale = 1;      // 0 freezes game time; frames still run
  float step = kDefaultStep;
  uint64_t frameCount = 0;
};

// Keys and axes. Headless, the console feeds them; a front end will feed the same calls.
class Input {
 public:
  bool GetKey(std::string_view key) const { return held_.contains(std::string(key)); }
  bool GetKeyDown(std::string_view key) const { return down_.contains(std::string(key)); }
  bool GetKeyUp(std::string_view key) const { return up_.contains(std::string(key)); }
  float GetAxis(std::string_view axis) const;

  void PressKey(const std::string& key);
  void ReleaseKey(const std::string& key);
  // Down in the next frame, released after it.
  void TapKey(const std::string& key);
  void SetAxis(const std::string& axis, float value) { axes_[axis] = value; }

  // Called by the engine at the end of each frame: the down and up edges last one frame.
  void EndFrame();

 private:
  std::set<std::string, std::less<>> held_, down_, up_, releaseAfterFrame_;
  std::unordered_map<std::string, float> axes_;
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

 private:
  int fixedHour_ = -1;
};

struct DisplaySettings {
  int vSyncCount = 1;
  int targetFrameRate = -1;  // -1: the platform's default
};

struct RenderSettings {
  bool fog = false;
  Colour fogColour{0.5f, 0.5f, 0.5f, 1};
  Colour ambientSkyColour{0.2f, 0.2f, 0.2f, 1};
};

// Callbacks posted from any thread, run on the main thread in the next frame.
class MainThreadQueue {
 public:
  void Post(std::function<void()> task);
  // Runs and removes what was posted before the call; tasks posted meanwhile wait for the next.
  void RunPending();
  bool Empty() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> tasks_;
};

}  // namespace muatan
