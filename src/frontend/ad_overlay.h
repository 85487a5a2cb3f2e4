#pragma once
// The local ad network's interstitial as the player sees it: over the whole window, the ad's own
// panel in the middle and a close button in the top-right corner. While it is on screen the game
// below gets no pointer; its close button (or the back key) dismisses it through the network, as
// the console's `ad close` does.

#include <string>

#include "engine/engine.h"
#include "scene/rect_transform.h"

namespace muatan {

class LocalAdNetwork;

// The network of the game, when one is installed.
LocalAdNetwork* AdNetworkOf(Engine& engine);
// True while the network has an interstitial on screen.
bool AdOnScreen(Engine& engine);
// Where the ad's parts sit in a drawable of `width` x `height` pixels.
Rect AdCloseButton(int width, int height);
Rect AdPanel(int width, int height);
// The words of the network's ad in a language the game tells it ("Indonesia"; any other: English).
struct AdWords {
  const char* heading;
  const char* line;
  const char* network;
};
AdWords AdWordsFor(const std::string& language);
// Dismisses the ad on screen; false when there is none.
bool CloseAd(Engine& engine);

}  // namespace muatan
