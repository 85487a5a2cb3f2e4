#include "core/register.h"

#include "core/scene_flow.h"

namespace muatan {

void RegisterCoreScripts(ClassRegistry& registry) {
  registry.Add<LoadingManager>();
  registry.Add<GameManagercs>();
  registry.Add<DDOL>();
  registry.Add<GameSettingsManager>();
}

}  // namespace muatan
