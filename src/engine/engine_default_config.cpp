// The engines made without a config read the source tree's asset folder. They live apart from
// engine.cpp so that a program that always names its folders (the game) links none of this, and
// the installed game holds no path of the build tree.

#include "engine/engine.h"
#include "engine/engine_config.h"

namespace muatan {

Engine::Engine(Log& log, PrefStore& prefs, const ClassRegistry& registry, const ComponentRegistry& components)
    : Engine(log, prefs, registry, components, EngineConfig{}) {}

Engine::Engine(Log& log, PrefStore& prefs, const ClassRegistry& registry) : Engine(log, prefs, registry, EngineConfig{}) {}

}  // namespace muatan
