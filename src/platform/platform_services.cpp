#include "platform/platform_services.h"

#include "base/services.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "platform/gallery_picker.h"
#include "platform/local_ad_network.h"
#include "platform/on_screen_input.h"

namespace muatan {

void InstallLocalPlatformServices(Engine& engine, const LocalPlatformOptions& options) {
  // One network object under two names: scripts see the AdService, the console its controls.
  auto ads = std::make_shared<LocalAdNetwork>();
  Provide<AdService>(engine, ads);
  Provide<LocalAdNetwork>(engine, ads);
  // Likewise the gallery: scripts pick through GalleryPicker, the console answers the picks.
  auto gallery = std::make_shared<LocalGalleryPicker>(
      options.galleryFolder.empty() ? LocalGalleryPicker::DefaultFolder() : options.galleryFolder, MainThreadOf(engine));
  Provide<GalleryPicker>(engine, gallery);
  Provide<LocalGalleryPicker>(engine, gallery);
  Provide<OnScreenInput>(engine, std::make_shared<LocalOnScreenInput>(InputOf(engine)));
}

}  // namespace muatan
