#include "base/services.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

namespace muatan {

bool Input::GetKey(std::string_view key) const { return held_[0].contains(key) || held_[1].contains(key); }

float Input::GetAxis(std::string_view axis) const {
  float value = 0;
  for (const auto& source : axes_) {
    auto it = source.find(std::string(axis));
    if (it != source.end() && std::abs(it->second) > std::abs(value)) value = it->second;
  }
  return value;
}

void Input::PressKey(const std::string& key, InputSource source) {
  const bool wasHeld = GetKey(key);
  held_[Index(source)].insert(key);
  if (!wasHeld) down_.insert(key);
  if (source == InputSource::Device) {
    releaseAfterFrame_.erase(key);
    if (listener_) listener_({Change::Kind::Press, key});
  }
}

void Input::ReleaseKey(const std::string& key, InputSource source) {
  if (held_[Index(source)].erase(key) && !GetKey(key)) up_.insert(key);
  if (source == InputSource::Device && listener_) listener_({Change::Kind::Release, key});
}

void Input::TapKey(const std::string& key) {
  // Told as a tap, not as the press it begins with.
  auto listener = std::exchange(listener_, nullptr);
  PressKey(key);
  listener_ = std::move(listener);
  releaseAfterFrame_.insert(key);
  if (listener_) listener_({Change::Kind::Tap, key});
}

std::vector<std::pair<std::string, float>> Input::DeviceAxes() const {
  std::vector<std::pair<std::string, float>> axes(axes_[0].begin(), axes_[0].end());
  std::sort(axes.begin(), axes.end());
  return axes;
}

void Input::Consume(const std::string& key) {
  const size_t device = Index(InputSource::Device);
  if (!held_[device].erase(key)) return;
  releaseAfterFrame_.erase(key);
  if (!GetKey(key)) down_.erase(key);
}

void Input::EndFrame() {
  down_.clear();
  up_.clear();
  // Runs after up_ is cleared, so a tapped key's up edge is seen in the next frame.
  for (const auto& key : releaseAfterFrame_) ReleaseKey(key);
  releaseAfterFrame_.clear();
}

int RandomSource::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(engine_);
}

float RandomSource::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  // Scales the generator's full span to 0 through 1, both ends included.
  float t = static_cast<float>(engine_() - engine_.min()) / static_cast<float>(engine_.max() - engine_.min());
  return minInclusive + (maxInclusive - minInclusive) * t;
}

int LocalClock::Hour() const {
  if (fixedHour_ >= 0) return fixedHour_;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour;
}

void MainThreadQueue::Post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

void MainThreadQueue::RunPending() {
  std::vector<std::function<void()>> run;
  {
    std::lock_guard lock(mutex_);
    // Tasks run after the lock is released, so a task can call Post without deadlocking.
    run.swap(tasks_);
  }
  for (auto& task : run) task();
}

void MainThreadQueue::Promise() {
  std::lock_guard lock(mutex_);
  ++promised_;
}

void MainThreadQueue::Fulfil(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    --promised_;
  }
  fulfilled_.notify_all();
}

bool MainThreadQueue::WaitForPromised(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return fulfilled_.wait_for(lock, timeout, [this] { return promised_ <= 0; });
}

bool MainThreadQueue::Empty() const {
  std::lock_guard lock(mutex_);
  return tasks_.empty();
}

double FramePacer::BeginFrame(double now) {
  const double measured = started_ ? std::max(0.0, now - lastBegin_) : 0.0;
  if (!started_) nextBegin_ = now;
  started_ = true;
  lastBegin_ = now;
  return measured;
}

double FramePacer::SleepSeconds(double now, int targetFrameRate) {
  if (targetFrameRate <= 0) {
    nextBegin_ = now;
    return 0;
  }
  const double period = 1.0 / targetFrameRate;
  // Advances from the schedule, not from now. At 60 frames a second, a first frame begun at 10.000
  // and done at 10.005 sleeps about 0.0117; an oversleep then shortens the next sleep.
  nextBegin_ += period;
  if (nextBegin_ < now) {  // late: no catching up
    nextBegin_ = now;
    return 0;
  }
  return nextBegin_ - now;
}

}  // namespace muatan
