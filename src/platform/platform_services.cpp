#include "platform/platform_services.h"

#include "engine/engine.h"
#include "platform/local_ad_network.h"

namespace muatan {

void InstallLocalPlatformServices(Engine& engine) {
  // One network object under two names: scripts see the AdService, the console its controls.
  auto ads = std::make_shared<LocalAdNetwork>();
  engine.Provide<AdService>(ads);
  engine.Provide<LocalAdNetwork>(ads);
}

}  // namespace muatan
