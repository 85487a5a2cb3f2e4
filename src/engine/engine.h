#pragma once
// The engine: loaded scenes with their nodes and scripts, and the frame that runs them.
//
// One frame, in this order:
//  1. time advances by the frame time (scaled by the time scale for game time); the audio output
//     hears of the new frame, and voices that played through or whose node is gone are dropped;
//  2. start: OnStart of every script created since the last start phase (repeated until none is
//     left, so templates instantiated from OnStart also start in this frame);
//  3. callbacks posted to the main-thread queue from other threads;
//  4. physics: still colliders and kinematic bodies follow their nodes, the world advances by the
//     frame's game time in fixed steps, dynamic bodies move their nodes, then OnZoneEnter for each
//     overlap that began (in the attach order of the colliders), on the
//     scripts of both nodes; a contact is skipped when either node is no longer live and active,
//     checked once before its first handler, so both sides hear it even if the first hides the other;
//  5. OnFrame of every running script, in script order (one added during the pass runs from the
//     next frame; one removed or hidden during the pass is skipped);
//  6. timed routines that are due, then delayed steps that are due;
//  7. OnLateFrame;
//  8. end of frame: deferred removals (by handle; a node already gone is skipped), then the scene
//     requests of the frame in the order made, then unloads requested a frame ago complete;
//  9. the save store commits the frame's writes.
// Every hook, button and method call is guarded: an exception is logged as an error naming the
// script, and the game goes on. A missing reference is logged once per script and hook (a hook
// that runs every frame would otherwise fill the log with the same line).
//
// The header names the engine's systems without their definitions: a caller of GetPhysics()
// includes physics/physics.h, of Time() or GetInput() base/services.h, of Audio() engine/audio.h,
// of GetAssets() scene/assets.h. Scripts reach the same through the free faces
// (engine/script_services.h, engine/systems.h, engine/scene_changes.h) and need not include this.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "base/math.h"
#include "engine/scene_changes.h"
#include "engine/script_services.h"
#include "scene/method_arg.h"
#include "scene/node.h"
#include "scene/script.h"
#include "scene/script_arena.h"
#include "store/pref_store.h"

namespace muatan {

class Assets;
class AudioSystem;
class ClassRegistry;
class ComponentHooks;
class ComponentRegistry;
class DataDirectory;
class Input;
class LocalClock;
class MainThreadQueue;
class OnScreenControls;
class Physics;
class RandomSource;
class UiButton;
class WorkerPool;
struct DisplaySettings;
struct EngineConfig;  // engine/engine_config.h
struct EngineTime;
struct MethodInfo;
struct RenderSettings;

class Engine : private NodeHost {
 public:
  // Scripts come from `registry`, components from `components`; both outlive the engine. Without
  // a config (engine_config.h), the game's own asset folder and no data directory.
  Engine(Log& log, PrefStore& prefs, const ClassRegistry& registry, const ComponentRegistry& components);
  Engine(Log& log, PrefStore& prefs, const ClassRegistry& registry, const ComponentRegistry& components,
         const EngineConfig& config);
  // With a component registry of the engine's own, holding the engine's component types.
  Engine(Log& log, PrefStore& prefs, const ClassRegistry& registry);
  Engine(Log& log, PrefStore& prefs, const ClassRegistry& registry, const EngineConfig& config);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // Runs one frame at the fixed time step (headless, tests). It first waits (kPromisedWait at
  // most) for the posts other threads promised to the main-thread queue, so they run in it.
  void RunFrame();
  static constexpr std::chrono::milliseconds kPromisedWait{30000};
  // Runs one displayed frame that took `measuredSeconds` (a front end's clock), clamped to
  // EngineTime::kMaxFrameSeconds; the world still moves in fixed physics steps.
  void RunFrame(float measuredSeconds);
  // Whether the frame running now waits for work it hands to other threads (a headless frame,
  // which takes no wall time) or must not (a displayed one).
  bool FrameWaitsForWork() const { return frameWaits_; }
  void RunFrames(int count);

  // Loads a scene at once, outside any frame (the first scene of the game, tests). False, with
  // the error logged, when it cannot be loaded. Called from inside a frame (a hook, a routine, a
  // button) or from a creation hook of another load, it is deferred to the end of the (next)
  // frame like LoadScene, and true means requested.
  bool LoadSceneNow(std::string_view name, LoadMode mode = LoadMode::Single);
  SceneLoader& Scenes();
  const std::vector<std::unique_ptr<Scene>>& LoadedScenes() const { return scenes_; }
  Scene* FindScene(std::string_view name) const;
  // The scene that holds nodes kept across single-mode loads.
  Scene& KeptScene() { return *kept_; }
  const std::string& ActiveSceneName() const { return activeScene_; }

  // Copies a template into the active scene (or under `parent`) at a world pose. Its scripts are
  // created at once and start in the next start phase. None, with the error logged, on failure.
  NodeRef Instantiate(const PrefabRef& prefab, Vec3 position, Quat rotation, SceneNode* parent = nullptr);
  // A new empty node at the root of `scene`, or of the active scene when none is given.
  NodeRef CreateNode(std::string name, Scene* scene = nullptr);
  // Adds a script of `cls` to a node; it is created at once when the node is active.
  SceneScript* AddScript(SceneNode& node, const ClassInfo& cls);
  void Destroy(SceneNode& node) override;
  void KeepAcrossLoads(SceneNode& node) override;
  // A node by path in one scene: "/Root/Child".
  SceneNode* FindNode(const Scene& scene, std::string_view path) const;

  // Live scripts of a class, in script order; those on nodes being removed are not counted.
  std::vector<SceneScript*> ScriptsOf(const ClassInfo& cls) const;
  template <class T>
  T* FindScript() const {
    return muatan::FindScript<T>(*this);
  }
  const std::vector<SceneScript*>& AllScripts() const { return scripts_; }

  // Guarded calls: false when the call threw (the error is logged).
  bool CallMethod(SceneScript& script, const MethodInfo& method, const MethodArg& arg);
  // Clicks a button: runs its bindings in order. False when it is not interactable or hidden.
  bool Press(UiButton& button);

  void StartRoutine(SceneScript& owner, TimedRoutine routine);
  void StopRoutines(const SceneScript& owner);
  void Invoke(SceneScript& owner, std::string_view method, float seconds);

  Log& GetLog() { return log_; }
  PrefStore& Prefs() { return prefs_; }
  const ClassRegistry& Registry() const { return registry_; }
  const ComponentRegistry& Components() const { return *components_; }
  // What this engine's systems do with a component a file adds (physics takes in its colliders).
  const ComponentHooks& ComponentSystems() const;
  EngineTime& Time();
  Input& GetInput();
  // The on-screen buttons and wheels held now; they feed the Input at the start of each frame.
  OnScreenControls& ScreenControls();
  RandomSource& Random();
  LocalClock& Clock();
  DisplaySettings& Display();
  RenderSettings& Render();
  MainThreadQueue& MainThread();
  Physics& GetPhysics();
  Assets& GetAssets();
  // The engine's worker threads, for work handed off the main thread.
  WorkerPool& GetWorkers();
  // Whole-file reads and writes in the data directory, by relative path.
  DataDirectory& DataFiles();
  AudioSystem& Audio();

  // Platform services (the advertising network, the gallery picker, ...), one per type, provided
  // by the app or a test before scenes load. nullptr when none was provided.
  template <class S>
  void Provide(std::shared_ptr<S> service) {
    muatan::Provide<S>(*this, std::move(service));
  }
  template <class S>
  S* Service() const {
    return muatan::Service<S>(*this);
  }

  // The class-wide member a script class registers (`TimeManager.instance`, ...): one slot per
  // class, held by this engine, so another engine (or the next test) never sees it. None when
  // unset or when the script has ended.
  template <class T>
  Ref<T> Instance() const {
    return muatan::Instance<T>(*this);
  }
  template <class T>
  void SetInstance(T& script) {
    detail::SetInstanceSlot(*this, typeid(T), script.template SelfRef<SceneScript>());
  }

  void Quit();
  bool QuitRequested() const { return quit_; }

  // A paused game stands still: no game time, no physics, no timed routines, its sounds held,
  // and only the scripts that run while paused see their frames. The time scale the scripts
  // set is left as it is, so it holds again once the game goes on.
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }
  // Asks whatever pauses the game to pause it (the window lost its focus); the request lasts
  // until the end of the frame after it, so a scene without a pause panel ignores it.
  void RequestPause() { pauseRequested_ = true; }
  bool PauseRequested() const { return pauseRequested_; }

 private:
  friend class SceneNode;
  friend class SceneLoader;
  friend class SceneBuilder;
  friend Ref<SceneScript> detail::InstanceSlot(const Engine&, std::type_index);
  friend void detail::SetInstanceSlot(Engine&, std::type_index, Ref<SceneScript>);
  friend void* detail::ServiceSlot(const Engine&, std::type_index);
  friend void detail::ProvideSlot(Engine&, std::type_index, std::shared_ptr<void>);
  friend SceneScript* detail::FirstScript(const Engine&, bool (*)(const SceneScript&));

  struct SceneRequest {
    enum class Kind { Load, Unload } kind;
    std::string name;
    LoadMode mode;
  };
  struct Routine {
    Ref<SceneScript> owner;
    TimedRoutine::Handle handle;
    double wakeAt;
    bool nextFrame;
  };
  struct DelayedStep {
    Ref<SceneScript> owner;
    const MethodInfo* method;
    double dueAt;
  };

  SceneScript* FirstScriptWhere(bool (*is)(const SceneScript&)) const;
  void AdvanceFrame(float seconds);
  void RunStarts();
  void RunZoneEntries();
  template <bool late>
  void RunFrameHooks(const std::vector<SceneScript*>& list);
  void RunHook(SceneScript& s, void (SceneScript::*hook)(), const char* hookName);
  // Logs what a hook threw, naming the script; a missing reference only the first time for this
  // script and hook.
  void ReportHookError(SceneScript& s, const char* hookName, const std::string& where, const std::exception& e);
  void RunRoutines();
  void RunDelayedSteps();
  void EndOfFrame();
  void ProcessSceneRequest(const SceneRequest& request);
  bool LoadSceneFile(std::string_view name, LoadMode mode);

  // Lifecycle plumbing used by nodes and the builder.
  void Adopt(std::vector<SceneScript*> created);
  void OnActivated(SceneNode& node) override;
  void PlayOnCreate(SceneNode& node);
  void OnDeactivated(SceneNode& node) override;
  void CreateScripts(const std::vector<SceneNode*>& roots);
  void DestroyNow(std::unique_ptr<SceneNode> node);
  void DestroyScene(std::unique_ptr<Scene> scene);
  void MarkDead(SceneNode& node);
  void MarkDead(Scene& scene);
  void CompactScriptLists();
  uint64_t NextScriptOrder() { return ++scriptOrder_; }
  void ResumeRoutine(Routine& r);

  // The engine's systems (physics, assets, sound, input, time, the services...), behind the
  // engine so that its header costs its callers little; engine.cpp defines them.
  struct Systems;

  Log& log_;
  PrefStore& prefs_;
  const ClassRegistry& registry_;
  std::unique_ptr<ComponentRegistry> ownComponents_;
  const ComponentRegistry* components_;
  // The systems (physics among them) and the script arena outlive every collider body and
  // script, so they are declared before the scenes.
  std::unique_ptr<Systems> systems_;
  ScriptArena scriptArena_;

  std::unique_ptr<Scene> kept_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::string activeScene_;
  uint64_t sceneSerial_ = 0;
  uint64_t scriptOrder_ = 0;

  // Every live script, and those with frame hooks, in script order; pending starts in creation order.
  std::vector<SceneScript*> scripts_;
  std::vector<SceneScript*> frameScripts_;
  std::vector<SceneScript*> lateScripts_;
  std::vector<Ref<SceneScript>> pendingStart_;
  bool listsDirty_ = false;

  std::vector<Routine> routines_;
  // Routines running now (one may start another), and whether they were stopped meanwhile.
  struct Resuming {
    TimedRoutine::Handle handle;
    const SceneScript* owner;
    bool stopped;
  };
  std::vector<Resuming> resuming_;
  std::vector<DelayedStep> delayed_;
  std::vector<NodeRef> removals_;
  std::vector<SceneRequest> requests_;
  bool quit_ = false;
  bool paused_ = false;
  bool pauseRequested_ = false;
  bool pauseRequestSeen_ = false;  // the request has had a whole frame
  double soundTime_ = 0;           // the sounds' clock: real time, stopped while paused
  // True while a frame runs, and the depth of scene loads under way: the frame's lists or a new
  // scene's roots are being walked, so LoadSceneNow waits for the end of a frame.
  bool inFrame_ = false;
  bool frameWaits_ = true;
  int loadDepth_ = 0;
};

}  // namespace muatan
