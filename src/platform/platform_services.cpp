#include "platform/platform_services.h"

#include "platform/engine.h"

namespace muatan {

void InstallLocalPlatformServices(Engine& /*engine*/) {}

}  // namespace muatan
