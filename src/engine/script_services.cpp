// The free faces of the engine that scripts call (script_services.h, systems.h, scene_changes.h).

#include "engine/script_services.h"

#include "engine/engine.h"
#include "engine/scene_changes.h"
#include "engine/systems.h"

namespace muatan {

std::vector<SceneScript*> ScriptsOf(const Engine& engine, const ClassInfo& cls) { return engine.ScriptsOf(cls); }
const std::vector<SceneScript*>& AllScripts(const Engine& engine) { return engine.AllScripts(); }
const ClassRegistry& ClassesOf(const Engine& engine) { return engine.Registry(); }

Input& InputOf(Engine& engine) { return engine.GetInput(); }
Physics& PhysicsOf(Engine& engine) { return engine.GetPhysics(); }
AudioSystem& AudioOf(Engine& engine) { return engine.Audio(); }
Assets& AssetsOf(Engine& engine) { return engine.GetAssets(); }
DataDirectory& DataFilesOf(Engine& engine) { return engine.DataFiles(); }
RandomSource& RandomOf(Engine& engine) { return engine.Random(); }
LocalClock& ClockOf(Engine& engine) { return engine.Clock(); }
DisplaySettings& DisplayOf(Engine& engine) { return engine.Display(); }
RenderSettings& RenderOf(Engine& engine) { return engine.Render(); }
MainThreadQueue& MainThreadOf(Engine& engine) { return engine.MainThread(); }
bool FrameWaitsForWork(const Engine& engine) { return engine.FrameWaitsForWork(); }

void SetPaused(Engine& engine, bool paused) { engine.SetPaused(paused); }
bool PauseRequested(const Engine& engine) { return engine.PauseRequested(); }
void Quit(Engine& engine) { engine.Quit(); }

NodeRef Instantiate(Engine& engine, const PrefabRef& prefab, Vec3 position, Quat rotation, SceneNode* parent) {
  return engine.Instantiate(prefab, position, rotation, parent);
}
NodeRef CreateNode(Engine& engine, std::string name, Scene* scene) { return engine.CreateNode(std::move(name), scene); }

}  // namespace muatan
