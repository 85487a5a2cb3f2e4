#include "engine/engine.h"

#include <algorithm>
#include <typeindex>
#include <unordered_map>

#include "base/log.h"
#include "base/services.h"
#include "base/worker_pool.h"
#include "engine/audio.h"
#include "engine/engine_config.h"
#include "engine/on_screen_controls.h"
#include "engine/scene_builder.h"
#include "media/data_directory.h"
#include "physics/physics.h"
#include "scene/assets.h"
#include "scene/component_registry.h"
#include "scene/registry.h"
#include "store/pref_store.h"

namespace muatan {

namespace {

// Visits a node before its children. The callback must not change the child lists being walked;
// callers that run script hooks collect what they need first and call the hooks afterwards.
template <class F>
void ForEachNode(SceneNode& root, F&& f) {
  f(root);
  for (const auto& c : root.Children()) ForEachNode(*c, f);
}

}  // namespace

// ---- SceneLoader ----

void SceneLoader::LoadScene(std::string_view name, LoadMode mode) {
  // Loads and unloads share one queue, which EndOfFrame works through in the order of the
  // requests.
  engine_.requests_.push_back({Engine::SceneRequest::Kind::Load, std::string(name), mode});
}

void SceneLoader::UnloadSceneAsync(std::string_view name) {
  // The mode only fills the field; ProcessSceneRequest does not read it for an unload.
  engine_.requests_.push_back({Engine::SceneRequest::Kind::Unload, std::string(name), LoadMode::Single});
}

std::string SceneLoader::ActiveSceneName() const { return engine_.ActiveSceneName(); }

// ---- Engine ----

struct Engine::Systems {
  Systems(Engine& engine, Log& log, const EngineConfig& c)
      : config(c), dataFiles(config.dataDir), assets(config.assetDir, log, &dataFiles, &workers), audio(config.assetDir, log),
        loader(engine) {
    dataFiles.UseLog(log);
    physics.UseWorkers(workers);
    physics.SubscribeTo(componentHooks);
  }
  EngineConfig config;
  // The engine's own worker threads, declared before everything that hands them work, so that
  // they outlive it.
  WorkerPool workers;
  Physics physics;
  ComponentHooks componentHooks;  // after the physics its hooks hold
  DataDirectory dataFiles;
  Assets assets;
  AudioSystem audio;
  EngineTime time;
  Input input;
  OnScreenControls screenControls;
  RandomSource random;
  LocalClock clock;
  DisplaySettings display;
  RenderSettings render;
  MainThreadQueue mainThread;
  SceneLoader loader;
  // Keyed by the exact type given to Provide, so Service<S> casts back to that type only.
  std::unordered_map<std::type_index, std::shared_ptr<void>> services;
  std::unordered_map<std::type_index, Ref<SceneScript>> instances;
};

Engine::Engine(Log& log, PrefStore& prefs, const ClassRegistry& registry, const ComponentRegistry& components,
               const EngineConfig& config)
    : log_(log),
      prefs_(prefs),
      registry_(registry),
      components_(&components),
      systems_(std::make_unique<Systems>(*this, log, config)),
      kept_(std::make_unique<Scene>("DontDestroyOnLoad", "", 0)) {}

Engine::Engine(Log& log, PrefStore& prefs, const ClassRegistry& registry, const EngineConfig& config)
    : log_(log),
      prefs_(prefs),
      registry_(registry),
      ownComponents_(std::make_unique<ComponentRegistry>()),
      components_(ownComponents_.get()),
      systems_(std::make_unique<Systems>(*this, log, config)),
      kept_(std::make_unique<Scene>("DontDestroyOnLoad", "", 0)) {
  RegisterEngineComponents(*ownComponents_);
}

// Routine frames go first, while the nodes and scripts they may refer to still exist.
// StopRoutines, called from MarkDead, then finds an empty list. The plain pointer lists are
// cleared before the scenes free the scripts they point to.
Engine::~Engine() {
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  for (auto& s : scenes_) MarkDead(*s);
  MarkDead(*kept_);
  scripts_.clear();
  frameScripts_.clear();
  lateScripts_.clear();
  scenes_.clear();
  kept_.reset();
}

SceneLoader& Engine::Scenes() { return systems_->loader; }
const ComponentHooks& Engine::ComponentSystems() const { return systems_->componentHooks; }
EngineTime& Engine::Time() { return systems_->time; }
Input& Engine::GetInput() { return systems_->input; }
OnScreenControls& Engine::ScreenControls() { return systems_->screenControls; }
RandomSource& Engine::Random() { return systems_->random; }
LocalClock& Engine::Clock() { return systems_->clock; }
DisplaySettings& Engine::Display() { return systems_->display; }
RenderSettings& Engine::Render() { return systems_->render; }
MainThreadQueue& Engine::MainThread() { return systems_->mainThread; }
Physics& Engine::GetPhysics() { return systems_->physics; }
Assets& Engine::GetAssets() { return systems_->assets; }
WorkerPool& Engine::GetWorkers() { return systems_->workers; }
DataDirectory& Engine::DataFiles() { return systems_->dataFiles; }
AudioSystem& Engine::Audio() { return systems_->audio; }

void Engine::MarkDead(Scene& scene) {
  for (auto& r : scene.roots_) MarkDead(*r);
}

void Engine::RunFrames(int count) {
  for (int i = 0; i < count; ++i) RunFrame();
}

void Engine::RunFrame() {
  // A headless frame takes no time of its own: work another thread promised (a picked picture
  // being decoded) is waited for, so a frame count means the same on any machine.
  if (!systems_->mainThread.WaitForPromised(kPromisedWait))
    log_.Warning("work promised from another thread is still not done after " +
                 std::to_string(kPromisedWait.count() / 1000) + " s; the frame runs without it");
  frameWaits_ = true;
  AdvanceFrame(systems_->time.step);
}

void Engine::RunFrame(float measuredSeconds) {
  frameWaits_ = false;
  AdvanceFrame(EngineTime::ClampFrame(measuredSeconds));
  frameWaits_ = true;
}

void Engine::AdvanceFrame(float seconds) {
  struct InFrame {
    bool& flag;
    explicit InFrame(bool& f) : flag(f) { flag = true; }
    ~InFrame() { flag = false; }
  } inFrame(inFrame_);
  EngineTime& time = systems_->time;
  time.unscaledDeltaTime = seconds;
  time.deltaTime = paused_ ? 0 : seconds * time.timeScale;
  time.unscaledTime += time.unscaledDeltaTime;
  time.time += time.deltaTime;
  ++time.frameCount;
  if (!paused_) soundTime_ += seconds;
  systems_->audio.BeginFrame(static_cast<int64_t>(time.frameCount), soundTime_);
  systems_->screenControls.BeginFrame(time.unscaledDeltaTime, systems_->input);

  RunStarts();
  systems_->mainThread.RunPending();
  if (!paused_) RunZoneEntries();

  RunFrameHooks<false>(frameScripts_);
  if (!paused_) {
    RunRoutines();
    RunDelayedSteps();
  }
  RunFrameHooks<true>(lateScripts_);
  if (pauseRequested_) {
    if (pauseRequestSeen_) pauseRequested_ = pauseRequestSeen_ = false;
    else pauseRequestSeen_ = true;
  }
  systems_->audio.EndFrame();
  EndOfFrame();
  systems_->input.EndFrame();
  prefs_.CommitFrame();
}

void Engine::SetPaused(bool paused) {
  paused_ = paused;
  systems_->audio.SetPaused(paused);
  if (paused) pauseRequested_ = pauseRequestSeen_ = false;
}

// The hot loop: direct virtual calls; the try block costs nothing until a hook throws, and then
// the loop goes on after the script that threw. Scripts added during the pass wait a frame.
template <bool late>
void Engine::RunFrameHooks(const std::vector<SceneScript*>& list) {
  const size_t count = list.size();
  size_t i = 0;
  while (i < count) {
    try {
      for (; i < count; ++i) {
        SceneScript* s = list[i];
        if (!s->running_ || (paused_ && !s->RunsWhilePaused())) continue;
        if constexpr (late) s->OnLateFrame();
        else s->OnFrame();
      }
    } catch (const std::exception& e) {
      SceneScript* s = list[i];
      ReportHookError(*s, late ? "OnLateFrame" : "OnFrame", s->Node().Path(), e);
      ++i;
    }
  }
}

void Engine::RunHook(SceneScript& s, void (SceneScript::*hook)(), const char* hookName) {
  try {
    (s.*hook)();
  } catch (const std::exception& e) {
    ReportHookError(s, hookName, s.Node().Path(), e);
  }
}

// A MissingReference is logged once per script and hook, so a broken reference in OnFrame does not
// fill the log frame after frame. The hook's place in kHooks picks its bit in missingReported_:
// OnFrame is at index 2, so its mask is 1 << 2 = 4. Other exceptions, and hook names not in the
// table, are logged each time.
void Engine::ReportHookError(SceneScript& s, const char* hookName, const std::string& where, const std::exception& e) {
  if (dynamic_cast<const MissingReference*>(&e)) {
    // The names must match the strings the callers pass, and the uint8_t mask has room for eight
    // of them.
    static constexpr const char* kHooks[] = {"OnCreate", "OnStart", "OnFrame", "OnLateFrame", "OnZoneEnter", "timed routine"};
    for (size_t bit = 0; bit < std::size(kHooks); ++bit) {
      if (std::string_view(kHooks[bit]) != hookName) continue;
      const auto mask = static_cast<uint8_t>(1u << bit);
      if (s.missingReported_ & mask) return;
      s.missingReported_ |= mask;
      log_.Error(s.Class().name + "." + hookName + " on " + where + ": " + e.what() +
                 " (logged once for this script and hook)");
      return;
    }
  }
  log_.Error(s.Class().name + "." + hookName + " on " + where + ": " + e.what());
}

// The limit of 16 rounds keeps scripts that go on spawning others from OnStart from holding up the
// frame forever. Whatever is left stays in pendingStart_ for the next frame.
void Engine::RunStarts() {
  // Scripts created while starting (a template spawned from OnStart) start in this same phase.
  for (int round = 0; round < 16 && !pendingStart_.empty(); ++round) {
    std::vector<Ref<SceneScript>> batch;
    // Taking the batch out leaves pendingStart_ free to collect the scripts that these OnStart
    // calls create.
    batch.swap(pendingStart_);
    bool startedAny = false;
    for (auto& ref : batch) {
      SceneScript* s = ref.Get();
      if (!s || s->dead_ || s->started_) continue;
      if (!s->Running()) {
        pendingStart_.push_back(ref);  // hidden before it started: it starts when shown again
        continue;
      }
      // Set before the hook runs, so an OnStart that throws is not tried again.
      s->started_ = true;
      startedAny = true;
      RunHook(*s, &SceneScript::OnStart, "OnStart");
    }
    // A batch of hidden scripts puts itself back whole, so without this check it would go round
    // until the limit.
    if (!startedAny) break;
  }
}

void Engine::RunZoneEntries() {
  auto live = [](const SceneNode* n) { return n && n->ActiveInHierarchy() && !n->PendingRemoval(); };
  for (const ZoneEntry& entry : systems_->physics.Step(systems_->time.deltaTime)) {
    // Checked once per contact: an earlier contact's handler may have hidden or removed one of
    // these nodes. Both sides of a contact then hear it, even when the first handler hides the
    // other node (a pick-up zone that hides itself, say).
    if (!live(entry.a.Get()) || !live(entry.b.Get())) continue;
    auto deliver = [&](const NodeRef& self, const NodeRef& other) {
      SceneNode* node = self.Get();
      if (!node) return;
      // Copy: a handler may add scripts to the node.
      std::vector<Ref<SceneScript>> scripts;
      for (const auto& s : node->Scripts()) scripts.push_back(s->SelfRef());
      for (auto& ref : scripts) {
        SceneScript* s = ref.Get();
        SceneNode* o = other.Get();
        if (!s || !o || !s->Running()) continue;
        try {
          s->OnZoneEnter(*o);
        } catch (const std::exception& e) {
          ReportHookError(*s, "OnZoneEnter", node->Path(), e);
        }
      }
    };
    deliver(entry.a, entry.b);
    deliver(entry.b, entry.a);
  }
}

// From Release on, the engine owns the coroutine frame, so each way out must destroy it or keep it
// in routines_. After the first run, an empty handle means that ResumeRoutine has already freed
// it.
void Engine::StartRoutine(SceneScript& owner, TimedRoutine routine) {
  TimedRoutine::Handle h = routine.Release();
  if (!h) return;
  if (!owner.Running()) {  // a hidden script cannot start routines
    h.destroy();
    return;
  }
  // Runs up to its first wait at once; it joins the list only if it is still waiting then.
  Routine r{owner.SelfRef(), h, 0, false};
  ResumeRoutine(r);
  if (r.handle) routines_.push_back(r);
}

// A routine may stop itself while it runs (by hiding its own node, say): its frame is then freed
// only after it has suspended, never under its own feet.
void Engine::ResumeRoutine(Routine& r) {
  auto& p = r.handle.promise();
  p.wait = 0;
  p.nextFrame = false;
  resuming_.push_back({r.handle, r.owner.Get(), false});
  r.handle.resume();
  const bool stopped = resuming_.back().stopped;
  resuming_.pop_back();
  if (p.error) {
    try {
      std::rethrow_exception(p.error);
    } catch (const std::exception& e) {
      if (SceneScript* s = r.owner.Get()) ReportHookError(*s, "timed routine", s->Node().Path(), e);
      else log_.Error(std::string("? timed routine: ") + e.what());
    }
    p.error = nullptr;
  }
  if (stopped || r.handle.done()) {
    r.handle.destroy();
    r.handle = {};
    return;
  }
  r.nextFrame = p.nextFrame;
  r.wakeAt = systems_->time.time + p.wait;
}

// Ends the owner's routines without disturbing a walk in progress. A routine that is running now
// is only flagged, since a coroutine may be destroyed only while suspended; ResumeRoutine frees it
// once it has. Slots in routines_ are emptied, not erased, because RunRoutines may be going
// through them by index.
void Engine::StopRoutines(const SceneScript& owner) {
  // Searched separately because a routine in its first run is not in routines_ yet.
  for (auto& running : resuming_)
    if (running.owner == &owner) running.stopped = true;
  for (auto& r : routines_) {
    if (r.owner.Get() != &owner || !r.handle) continue;
    bool running = std::any_of(resuming_.begin(), resuming_.end(), [&](auto& e) { return e.handle == r.handle; });
    if (!running) r.handle.destroy();
    r.handle = {};
  }
}

void Engine::RunRoutines() {
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    Routine& r = routines_[i];
    if (!r.handle) continue;
    SceneScript* s = r.owner.Get();
    if (!s || s->dead_ || !s->Running()) {
      r.handle.destroy();
      r.handle = {};
      continue;
    }
    if (r.handle.done()) continue;
    bool due = r.nextFrame || systems_->time.time + 1e-7 >= r.wakeAt;
    if (!due) continue;
    Routine copy = r;  // resuming may start routines and move the vector
    ResumeRoutine(copy);
    routines_[i] = copy;
  }
  std::erase_if(routines_, [](Routine& r) {
    if (r.handle && r.handle.done()) {
      r.handle.destroy();
      r.handle = {};
    }
    return !r.handle;
  });
}

void Engine::Invoke(SceneScript& owner, std::string_view method, float seconds) {
  const MethodInfo* m = owner.Class().FindMethod(method);
  if (!m || m->arg != ArgKind::None) {
    log_.Error(owner.Class().name + ": no method \"" + std::string(method) + "\" without arguments to invoke");
    return;
  }
  delayed_.push_back({owner.SelfRef(), m, systems_->time.time + seconds});
}

void Engine::RunDelayedSteps() {
  const size_t count = delayed_.size();
  std::vector<DelayedStep> due;
  std::vector<DelayedStep> keep;
  for (size_t i = 0; i < count; ++i) {
    if (systems_->time.time + 1e-7 >= delayed_[i].dueAt) due.push_back(delayed_[i]);
    else keep.push_back(delayed_[i]);
  }
  for (size_t i = count; i < delayed_.size(); ++i) keep.push_back(delayed_[i]);
  delayed_ = std::move(keep);
  for (auto& step : due) {
    SceneScript* s = step.owner.Get();
    if (s && !s->dead_) CallMethod(*s, *step.method, {});
  }
}

// Keeps a handler's std::exception from reaching the caller, and returns false when one was
// thrown. Unlike ReportHookError, it logs repeated errors each time.
bool Engine::CallMethod(SceneScript& script, const MethodInfo& method, const MethodArg& arg) {
  try {
    method.call(script, arg);
    return true;
  } catch (const std::exception& e) {
    log_.Error(script.Class().name + "." + method.name + " on " + script.Node().Path() + ": " + e.what());
    return false;
  }
}

// The result says whether the button took the press, not whether the handlers worked: a missing
// target or a handler that throws is logged, the remaining bindings still run, and the answer is
// true.
bool Engine::Press(UiButton& button) {
  if (!button.interactable || !button.node->ActiveInHierarchy()) return false;
  std::vector<ButtonBinding> bindings = button.bindings;  // a handler may change the button
  for (const auto& b : bindings) {
    SceneNode* target = b.target.Get();
    SceneScript* s = target ? target->GetScript(*b.scriptClass) : nullptr;
    if (!s) {
      log_.Error("button " + button.node->Path() + ": the target of " + b.method->name + " is gone");
      continue;
    }
    CallMethod(*s, *b.method, b.arg);
  }
  return true;
}

// ---- lifecycle ----

void Engine::Adopt(std::vector<SceneScript*> created) {
  // upper_bound puts a script after those of equal order_, so the lists stay sorted and ties keep
  // their arrival order: a new 5 added to 3, 5, 8 goes between 5 and 8.
  auto insert = [](std::vector<SceneScript*>& list, SceneScript* s, auto order) {
    auto at = std::upper_bound(list.begin(), list.end(), s, order);
    list.insert(at, s);
  };
  auto order = [](const SceneScript* a, const SceneScript* b) { return a->order_ < b->order_; };
  for (SceneScript* s : created) {
    insert(scripts_, s, order);
    // The frame lists take only scripts whose class has the hook, so the hot loops make no empty
    // calls.
    if (s->Class().hasFrame) insert(frameScripts_, s, order);
    if (s->Class().hasLateFrame) insert(lateScripts_, s, order);
  }
}

// Collects the scripts first and runs OnCreate afterwards, because a hook may add nodes or scripts
// and so change the lists being walked. Scripts under hidden nodes are left out; OnActivated
// brings them here later.
void Engine::CreateScripts(const std::vector<SceneNode*>& roots) {
  std::vector<SceneScript*> toCreate;
  for (SceneNode* root : roots)
    ForEachNode(*root, [&](SceneNode& n) {
      if (!n.ActiveInHierarchy()) return;
      for (const auto& s : n.Scripts())
        if (!s->created_) toCreate.push_back(s.get());
    });
  // Sorted over all the roots together, so order_ decides and not the place in the tree.
  std::sort(toCreate.begin(), toCreate.end(), [](auto* a, auto* b) { return a->order_ < b->order_; });
  std::vector<Ref<SceneScript>> refs;
  for (SceneScript* s : toCreate) refs.push_back(s->SelfRef());
  for (auto& ref : refs) {
    SceneScript* s = ref.Get();
    // Checked again because an earlier OnCreate may have hidden this node, or added a script above
    // or beside this one, which creates the waiting scripts of that subtree in a nested call.
    if (!s || s->created_ || s->dead_ || !s->Node().ActiveInHierarchy()) continue;
    // Set before the hook, so a nested CreateScripts started from OnCreate does not create this
    // script twice.
    s->created_ = true;
    s->RefreshRunning();
    // Queued before OnCreate runs, so this script stands in line ahead of those its own OnCreate
    // brings in.
    pendingStart_.push_back(ref);
    RunHook(*s, &SceneScript::OnCreate, "OnCreate");
  }
}

void Engine::PlayOnCreate(SceneNode& node) {
  ForEachNode(node, [&](SceneNode& n) {
    if (!n.ActiveInHierarchy()) return;
    if (auto* a = n.Get<AudioSource>(); a && a->playOnCreate && !a->playing) systems_->audio.Play(*a);
  });
}

// Sound goes first, so OnCreate hooks run after the node's playOnCreate sources were handed to the
// audio system and can still change that.
void Engine::OnActivated(SceneNode& node) {
  PlayOnCreate(node);
  CreateScripts({&node});
}

void Engine::OnDeactivated(SceneNode& node) {
  ForEachNode(node, [&](SceneNode& n) {
    for (const auto& s : n.Scripts()) StopRoutines(*s);
    // A hidden node is silent; one that plays on creation starts again when shown.
    if (auto* a = n.Get<AudioSource>(); a && (a->playing || systems_->audio.IsPlaying(*a))) systems_->audio.Stop(*a);
  });
}

// Only stops and marks the scripts. They stay in the engine's lists until CompactScriptLists, so a
// caller about to free the nodes must run that in between.
void Engine::MarkDead(SceneNode& node) {
  ForEachNode(node, [&](SceneNode& n) {
    for (const auto& s : n.Scripts()) {
      StopRoutines(*s);
      s->dead_ = true;
      s->running_ = false;
    }
  });
  listsDirty_ = true;
}

// Reads dead_ through the listed pointers, so it must run while the dead scripts still exist.
void Engine::CompactScriptLists() {
  if (!listsDirty_) return;
  auto dead = [](SceneScript* s) { return s->dead_; };
  std::erase_if(scripts_, dead);
  std::erase_if(frameScripts_, dead);
  std::erase_if(lateScripts_, dead);
  std::erase_if(routines_, [](const Routine& r) { return !r.handle; });
  listsDirty_ = false;
}

void Engine::DestroyNow(std::unique_ptr<SceneNode> node) {
  MarkDead(*node);
  CompactScriptLists();
  node.reset();
}

void Engine::DestroyScene(std::unique_ptr<Scene> scene) {
  MarkDead(*scene);
  CompactScriptLists();
  scene.reset();
}

// ---- nodes ----

NodeRef Engine::Instantiate(const PrefabRef& prefab, Vec3 position, Quat rotation, SceneNode* parent) {
  if (!prefab) {
    log_.Error("Instantiate: no template given");
    return {};
  }
  // The parent's scene comes first, then the active scene, then the one loaded last.
  Scene* scene = parent ? parent->GetScene() : FindScene(activeScene_);
  if (!scene && !scenes_.empty()) scene = scenes_.back().get();
  if (!scene) {
    log_.Error("Instantiate " + prefab.name + ": no scene is loaded");
    return {};
  }
  std::vector<std::unique_ptr<SceneNode>> roots;
  SceneBuilder builder(*this, *prefab.data);
  try {
    // Built before anything is linked into the scene, so a template that fails to load leaves the
    // tree unchanged.
    roots = builder.Build();
  } catch (const LoadError& e) {
    log_.Error(std::string("Instantiate: ") + e.what());
    return {};
  }
  std::unique_ptr<SceneNode> root = std::move(roots.front());
  root->name_ += "(Clone)";
  SceneNode* raw = root.get();
  raw->parent_ = parent;
  if (parent) parent->children_.push_back(std::move(root));
  else scene->roots_.push_back(std::move(root));
  // Scene, position and active state are settled before OnActivated, because CreateScripts skips
  // nodes that are not active in the hierarchy and OnCreate hooks may read the rest.
  raw->SetSceneRecursive(scene);
  raw->SetPosition(position);
  raw->SetRotation(rotation);
  raw->RefreshActive(parent ? parent->ActiveInHierarchy() : true);
  Adopt(builder.Scripts());
  OnActivated(*raw);
  return raw->Self();
}

NodeRef Engine::CreateNode(std::string name, Scene* scene) {
  if (!scene) scene = FindScene(activeScene_);
  if (!scene && !scenes_.empty()) scene = scenes_.back().get();
  if (!scene) {
    log_.Error("CreateNode " + name + ": no scene is loaded");
    return {};
  }
  auto node = std::make_unique<SceneNode>(*this, static_cast<NodeHost&>(*this), std::move(name));
  SceneNode* raw = node.get();
  scene->roots_.push_back(std::move(node));
  raw->SetSceneRecursive(scene);
  raw->RefreshActive(true);
  return raw->Self();
}

// On an active node in a scene, OnCreate has been called by the time this returns; otherwise it
// waits until OnActivated reaches the node. The script's class and order must be set before Adopt,
// which sorts by them.
SceneScript* Engine::AddScript(SceneNode& node, const ClassInfo& cls) {
  ScriptPtr script = cls.create(scriptArena_);
  SceneScript* raw = script.get();
  raw->node_ = &node;
  raw->class_ = &cls;
  raw->order_ = NextScriptOrder();
  node.scripts_.push_back(std::move(script));
  Adopt({raw});
  if (node.GetScene() && node.ActiveInHierarchy()) CreateScripts({&node});
  return raw;
}

// The node is freed in EndOfFrame, but the whole subtree is flagged at once, so ScriptsOf and zone
// entries pass it over for the rest of the frame. A child of a node already destroyed returns
// early, as it goes with its parent.
void Engine::Destroy(SceneNode& node) {
  if (node.pendingRemoval_) return;
  ForEachNode(node, [](SceneNode& n) {
    n.pendingRemoval_ = true;
    for (const auto& s : n.Scripts()) s->RefreshRunning();
  });
  removals_.push_back(node.Self());
}

void Engine::KeepAcrossLoads(SceneNode& node) {
  SceneNode* root = &node;
  if (node.Parent()) {
    log_.Warning("KeepAcrossLoads works on root nodes only; keeping the root of " + node.Path());
    while (root->Parent()) root = root->Parent();
  }
  Scene* from = root->GetScene();
  if (!from || from == kept_.get()) return;
  // Ownership moves from the scene to kept_. That scene is not in scenes_, so a Single load, which
  // ends the scenes listed there, does not reach it.
  std::unique_ptr<SceneNode> owned = root->DetachFromOwner();
  if (!owned) return;
  kept_->roots_.push_back(std::move(owned));
  root->SetSceneRecursive(kept_.get());
}

SceneNode* Engine::FindNode(const Scene& scene, std::string_view path) const { return scene.Find(path); }

// Matches this exact ClassInfo by address. The result follows order_, and scripts on hidden nodes
// are included.
std::vector<SceneScript*> Engine::ScriptsOf(const ClassInfo& cls) const {
  std::vector<SceneScript*> out;
  for (SceneScript* s : scripts_)
    if (&s->Class() == &cls && !s->dead_ && !s->Node().PendingRemoval()) out.push_back(s);
  return out;
}

// Sets a flag and lets the current frame go on. Preferences are committed here as well, since no
// further frame need follow to do it.
void Engine::Quit() {
  if (!quit_) log_.Info("Quit requested");
  quit_ = true;
  prefs_.CommitFrame();
}

// ---- scenes ----

Scene* Engine::FindScene(std::string_view name) const {
  for (const auto& s : scenes_)
    if (SameSceneName(s->Name(), name)) return s.get();
  return nullptr;
}

bool Engine::LoadSceneNow(std::string_view name, LoadMode mode) {
  if (inFrame_ || loadDepth_ > 0) {
    // Loading now would end scripts whose lists the frame (or the load) is walking.
    log_.Info("LoadSceneNow \"" + std::string(name) + "\" inside a frame or a load: it loads at the end of the frame");
    systems_->loader.LoadScene(name, mode);
    return true;
  }
  return LoadSceneFile(name, mode);
}

bool Engine::LoadSceneFile(std::string_view requested, LoadMode mode) {
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(loadDepth_);
  // Scene files are looked up by their own name, whatever the letter case of the request.
  std::string ambiguity;
  const std::filesystem::path file = FindSceneFile(systems_->config.assetDir / "scenes", requested, ambiguity);
  if (!ambiguity.empty()) log_.Warning("LoadScene: " + ambiguity);
  const std::string name = file.stem().string();
  if (name.empty()) {
    log_.Error("LoadScene: there is no scene named \"" + std::string(requested) + "\"");
    return false;
  }
  std::vector<std::unique_ptr<SceneNode>> roots;
  std::vector<SceneScript*> created;
  try {
    NodeFileData data = ReadNodeFile(file);
    SceneBuilder builder(*this, data);
    roots = builder.Build();
    created = builder.Scripts();
  } catch (const LoadError& e) {
    log_.Error(std::string("LoadScene \"") + name + "\" failed, nothing changed: " + e.what());
    return false;
  }

  if (mode == LoadMode::Single) {
    SetPaused(false);  // what paused the game went with its scene
    std::vector<std::unique_ptr<Scene>> old;
    old.swap(scenes_);
    for (auto& s : old) DestroyScene(std::move(s));
    // Pending work of ended scripts goes with them.
    std::erase_if(delayed_, [](const DelayedStep& d) { return !d.owner; });
  }
  auto scene = std::make_unique<Scene>(name, file.string(), ++sceneSerial_);
  Scene* raw = scene.get();
  scene->roots_ = std::move(roots);
  for (auto& r : raw->roots_) {
    r->SetSceneRecursive(raw);
    r->RefreshActive(true);
  }
  scenes_.push_back(std::move(scene));
  if (mode == LoadMode::Single || activeScene_.empty()) activeScene_ = name;
  Adopt(created);
  log_.Info("Loaded scene " + name + (mode == LoadMode::Single ? "" : " (additive)"));
  // Creation hooks may move roots away (a node kept across loads), so the list is copied first.
  std::vector<SceneNode*> rootList;
  for (auto& r : raw->roots_) rootList.push_back(r.get());
  for (SceneNode* r : rootList) PlayOnCreate(*r);
  CreateScripts(rootList);
  return true;
}

void Engine::ProcessSceneRequest(const SceneRequest& request) {
  if (request.kind == SceneRequest::Kind::Load) {
    LoadSceneFile(request.name, request.mode);
    return;
  }
  Scene* scene = nullptr;
  for (const auto& s : scenes_)
    if (SameSceneName(s->Name(), request.name) && !s->Unloading()) scene = s.get();
  if (!scene) {
    log_.Info("UnloadScene: \"" + request.name + "\" is not loaded; nothing to unload");
    return;
  }
  scene->unloadAtFrame_ = systems_->time.frameCount + 1;
}

void Engine::EndOfFrame() {
  std::vector<NodeRef> removals;
  removals.swap(removals_);
  // Each removal would search its scene's roots and close them up, so removing most of a big
  // scene took time by the square of its size. Many removals instead take roots out through an
  // index of each scene's roots made once, leaving holes that close at the end. (A node's children
  // are few, and are walked when their parent goes, so they close at once.)
  // Removals mostly come in the roots' own order (a scene's nodes made and removed together), so
  // the roots are searched onward from the last one taken, and the index is made only when a
  // removal comes from behind it; it is a sorted array, one allocation rather than one per root.
  struct Holes {
    using Place = std::pair<const SceneNode*, size_t>;
    struct Roots {
      Scene* scene;
      size_t next = 0;  // the slot after the last root taken
      std::vector<Place> places;  // sorted; empty until the order is broken
    };
    std::vector<Roots> roots;

    std::unique_ptr<SceneNode> Take(SceneNode& node) {
      if (node.parent_ || !node.scene_) return node.DetachFromOwner();
      std::vector<std::unique_ptr<SceneNode>>& list = node.scene_->roots_;
      auto it = std::find_if(roots.begin(), roots.end(), [&](const Roots& r) { return r.scene == node.scene_; });
      if (it == roots.end()) it = roots.insert(roots.end(), Roots{node.scene_, 0, {}});
      Roots& r = *it;
      size_t at = r.next;
      // Ahead of the last one taken (the roots before the first removal, or those staying)...
      if (r.places.empty())
        while (at < list.size() && list[at].get() != &node) ++at;
      if (at >= list.size() || list[at].get() != &node) {
        // ...or behind it: out of order, from now on by the index.
        if (r.places.empty()) {
          r.places.reserve(list.size());
          for (size_t i = 0; i < list.size(); ++i) r.places.emplace_back(list[i].get(), i);
          std::sort(r.places.begin(), r.places.end());
        }
        auto found = std::lower_bound(r.places.begin(), r.places.end(), Place{&node, 0});
        // A root taken already has left a hole, so the check below fails for it too.
        if (found == r.places.end() || found->first != &node || found->second >= list.size() ||
            list[found->second].get() != &node)
          return node.DetachFromOwner();  // the roots changed under the index: the slow way
        at = found->second;
      }
      r.next = at + 1;
      return std::move(list[at]);
    }
    void Close() {
      for (Roots& r : roots)
        std::erase_if(r.scene->roots_, [](const std::unique_ptr<SceneNode>& n) { return n == nullptr; });
    }
  } holes;
  const bool many = removals.size() >= 32;
  for (auto& ref : removals) {
    SceneNode* node = ref.Get();
    if (!node) continue;  // already gone with its parent or its scene
    if (std::unique_ptr<SceneNode> owned = many ? holes.Take(*node) : node->DetachFromOwner())
      DestroyNow(std::move(owned));
  }
  holes.Close();

  std::vector<SceneRequest> requests;
  requests.swap(requests_);
  // Unloads requested in an earlier frame complete now; those requested in this frame wait one.
  for (size_t i = 0; i < scenes_.size();) {
    if (scenes_[i]->unloadAtFrame_ != 0 && scenes_[i]->unloadAtFrame_ <= systems_->time.frameCount) {
      std::unique_ptr<Scene> gone = std::move(scenes_[i]);
      scenes_.erase(scenes_.begin() + static_cast<std::ptrdiff_t>(i));
      log_.Info("Unloaded scene " + gone->Name());
      DestroyScene(std::move(gone));
    } else {
      ++i;
    }
  }
  for (const auto& r : requests) ProcessSceneRequest(r);
  if (!FindScene(activeScene_)) activeScene_ = scenes_.empty() ? "" : scenes_.front()->Name();
  std::erase_if(delayed_, [](const DelayedStep& d) { return !d.owner; });
}

SceneScript* Engine::FirstScriptWhere(bool (*is)(const SceneScript&)) const {
  for (SceneScript* s : scripts_)
    if (!s->dead_ && !s->Node().PendingRemoval() && is(*s)) return s;
  return nullptr;
}

namespace detail {

Ref<SceneScript> InstanceSlot(const Engine& engine, std::type_index type) {
  auto it = engine.systems_->instances.find(type);
  if (it == engine.systems_->instances.end() || !it->second) return {};
  return it->second;
}

void SetInstanceSlot(Engine& engine, std::type_index type, Ref<SceneScript> script) {
  engine.systems_->instances[type] = std::move(script);
}

void* ServiceSlot(const Engine& engine, std::type_index type) {
  auto it = engine.systems_->services.find(type);
  return it == engine.systems_->services.end() ? nullptr : it->second.get();
}

void ProvideSlot(Engine& engine, std::type_index type, std::shared_ptr<void> service) {
  engine.systems_->services[type] = std::move(service);
}

SceneScript* FirstScript(const Engine& engine, bool (*is)(const SceneScript&)) { return engine.FirstScriptWhere(is); }

}  // namespace detail

Log& LogOf(Engine& engine) { return engine.GetLog(); }

}  // namespace muatan
