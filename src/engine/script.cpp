#include "scene/script.h"

#include "engine/engine.h"

namespace muatan {

PrefStore& SceneScript::Prefs() const { return GetEngine().Prefs(); }
SceneLoader& SceneScript::Scenes() const { return GetEngine().Scenes(); }
EngineTime& SceneScript::Time() const { return GetEngine().Time(); }

void SceneScript::StartRoutine(TimedRoutine routine) { GetEngine().StartRoutine(*this, std::move(routine)); }
void SceneScript::StopAllRoutines() { GetEngine().StopRoutines(*this); }
void SceneScript::Invoke(std::string_view method, float seconds) { GetEngine().Invoke(*this, method, seconds); }

}  // namespace muatan
