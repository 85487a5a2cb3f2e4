#include "platform/platform_services.h"

#include "engine/engine.h"
#include "platform/gallery_picker.h"
#include "platform/local_ad_network.h"
#include "platform/on_screen_input.h"

namespace muatan {

void InstallLocalPlatformServices(Engine& engine, const LocalPlatformOptions& options) {
  // One network object under two names: scripts see the AdService, the console its controls.
  auto ads = std::make_shared<LocalAdNetwork>();
  engine.Provide<AdService>(ads);
  engine.Provide<LocalAdNetwork>(ads);
  // Likewise the gallery: scripts pick through GalleryPicker, the console answers the picks.
  auto gallery = std::make_shared<LocalGalleryPicker>(
      options.galleryFolder.empty() ? LocalGalleryPicker::DefaultFolder() : options.galleryFolder, engine.MainThread());
  engine.Provide<GalleryPicker>(gallery);
  engine.Provide<LocalGalleryPicker>(gallery);
  engine.Provide<OnScreenInput>(std::make_shared<LocalOnScreenInput>(engine.GetInput()));
}

}  // namespace muatan
