/*
 * Adds the core subsystem's script classes to the registry the caller passes in; a new core script
 * needs its own line here.
 */
#include "core/register.h"

#include "core/developer_panel.h"
#include "core/scene_flow.h"
#include "core/sound_manager.h"

namespace muatan {

void RegisterCoreScripts(ClassRegistry& registry) {
  registry.Add<LoadingManager>();
  registry.Add<GameManagercs>();
  registry.Add<DDOL>();
  registry.Add<GameSettingsManager>();
  registry.Add<TesterDeveloper>();
  registry.Add<SoundManager>();
}

}  // namespace muatan
