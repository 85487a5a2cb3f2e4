#include "frontend/ad_overlay.h"

#include "frontend/interface_layout.h"
#include "platform/local_ad_network.h"

namespace muatan {

LocalAdNetwork* AdNetworkOf(Engine& engine) { return engine.Service<LocalAdNetwork>(); }

bool AdOnScreen(Engine& engine) {
  LocalAdNetwork* network = AdNetworkOf(engine);
  return network && network->ShownAd();
}

Rect AdCloseButton(int width, int height) { return PlaceOnScreen({1, 1}, {-36, -36}, {110, 110}, width, height); }

Rect AdPanel(int width, int height) { return PlaceOnScreen({0.5f, 0.5f}, {0, 0}, {1200, 700}, width, height); }

bool CloseAd(Engine& engine) {
  LocalAdNetwork* network = AdNetworkOf(engine);
  return network && network->CloseShownAd();
}

AdWords AdWordsFor(const std::string& language) {
  if (language == "Indonesia") return {"IKLAN", "Muatan: kayu dan apel, truk dan cat", "jaringan iklan lokal"};
  return {"ADVERT", "Muatan: timber and apples, trucks and paint", "local ad network"};
}

}  // namespace muatan
