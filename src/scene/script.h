#pragma once
// SceneScript: a script on a node, and TimedRoutine: a routine that waits seconds of game time.
//
// What each hook guarantees:
// - OnCreate runs once, when the node is first active in the hierarchy: at load (in the order of
//   the scene file, after every node and script of that file exists and every field is set), when
//   the node is first shown, or at once for an instantiated template. Other scripts of the same
//   load may not have run their OnCreate yet.
// - OnStart runs once, at the start of the first frame after OnCreate, before any OnFrame of that
//   frame; every OnCreate of the same load has run by then.
// - OnFrame and OnLateFrame run every frame while the node is active and not being removed, in
//   script order (scene file order, then later instantiations).
// - OnZoneEnter(other) runs on the scripts of both nodes when an overlap with a trigger begins.
// - A script on an inactive node gets no hook at all, and its timed routines stop when its node is
//   hidden. Delayed steps (Invoke) still run.

#include <coroutine>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "scene/node.h"
#include "base/refs.h"

namespace muatan {

class Engine;
class PrefStore;
class SceneLoader;
struct ClassInfo;
struct EngineTime;

// The coroutine type of a timed routine: `co_await WaitSeconds(s)` suspends it for s seconds of
// game time (scaled by the time scale), `co_await NextFrame()` until the next frame.
class TimedRoutine {
 public:
  struct promise_type {
    // Set by the awaitable as the routine suspends; the engine turns it into a wake time.
    double wait = 0;
    bool nextFrame = false;
    std::exception_ptr error;
    TimedRoutine get_return_object() { return TimedRoutine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  TimedRoutine() = default;
  explicit TimedRoutine(Handle h) : handle_(h) {}
  TimedRoutine(TimedRoutine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  TimedRoutine& operator=(TimedRoutine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~TimedRoutine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

// Awaitables of a timed routine.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(TimedRoutine::Handle h) const noexcept { h.promise().wait = seconds; }
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(TimedRoutine::Handle h) const noexcept { h.promise().nextFrame = true; }
  void await_resume() const noexcept {}
};

class SceneScript {
 public:
  SceneScript() = default;
  SceneScript(const SceneScript&) = delete;
  SceneScript& operator=(const SceneScript&) = delete;
  virtual ~SceneScript() = default;

  virtual void OnCreate() {}
  virtual void OnStart() {}
  virtual void OnFrame() {}
  virtual void OnLateFrame() {}
  virtual void OnZoneEnter(SceneNode& /*other*/) {}
  // While the game is paused only scripts that say so run their frame hooks (the pause panel's).
  virtual bool RunsWhilePaused() const { return false; }

  SceneNode& Node() const { return *node_; }
  Engine& GetEngine() const { return node_->GetEngine(); }
  const ClassInfo& Class() const { return *class_; }
  bool Created() const { return created_; }
  bool Started() const { return started_; }
  // Alive, created, on an active node that is not being removed: the scripts that get hooks.
  bool Running() const { return running_; }

  template <class T = SceneScript>
  Ref<T> SelfRef() {
    return Ref<T>(static_cast<T*>(this), token_);
  }

 protected:
  // Shortcuts to the engine's services, for script bodies that read like the game's rules.
  PrefStore& Prefs() const;
  SceneLoader& Scenes() const;
  EngineTime& Time() const;

  // Runs `routine` from now on, until it finishes, the script ends or its node is hidden.
  void StartRoutine(TimedRoutine routine);
  void StopAllRoutines();
  // Calls this script's own registered method `method` once, `seconds` of game time from now.
  void Invoke(std::string_view method, float seconds);

 private:
  friend class Engine;
  friend class SceneBuilder;
  friend class SceneNode;
  SceneNode* node_ = nullptr;
  const ClassInfo* class_ = nullptr;
  uint64_t order_ = 0;
  bool created_ = false;
  bool started_ = false;
  bool dead_ = false;
  // Cached from the above and the node's flags whenever one of them changes, so the frame loop
  // reads one byte of the script it is about to call anyway.
  bool running_ = false;
  // Hooks whose missing reference has been logged once (a bit per hook, kept by the engine).
  uint8_t missingReported_ = 0;
  void RefreshRunning() {
    running_ = created_ && !dead_ && node_->ActiveInHierarchy() && !node_->PendingRemoval();
  }
  LiveTokenPtr token_ = std::make_shared<LiveToken>();
};

template <class T>
using ScriptRef = Ref<T>;

}  // namespace muatan
