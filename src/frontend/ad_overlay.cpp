#include "frontend/ad_overlay.h"

#include "platform/local_ad_network.h"

namespace muatan {

LocalAdNetwork* AdNetworkOf(Engine& engine) { return engine.Service<LocalAdNetwork>(); }

bool AdOnScreen(Engine& engine) {
  LocalAdNetwork* network = AdNetworkOf(engine);
  return network && network->ShownAd();
}

namespace {

// A box of the reference canvas placed by its anchor, as a RectTransform would place it.
Rect Place(Vec2 anchor, Vec2 position, Vec2 size, int width, int height) {
  RectTransform t;
  t.anchorMin = t.anchorMax = t.pivot = anchor;
  t.anchoredPosition = position;
  t.sizeDelta = size;
  return ComputeRect(t, {0, 0, static_cast<float>(width), static_cast<float>(height)}, CanvasScale(width, height));
}

}  // namespace

Rect AdCloseButton(int width, int height) { return Place({1, 1}, {-36, -36}, {110, 110}, width, height); }

Rect AdPanel(int width, int height) { return Place({0.5f, 0.5f}, {0, 0}, {1200, 700}, width, height); }

bool CloseAd(Engine& engine) {
  LocalAdNetwork* network = AdNetworkOf(engine);
  return network && network->CloseShownAd();
}

}  // namespace muatan
