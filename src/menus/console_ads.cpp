// Commands of the interstitial adverts: controls of the local ad network and the state of the live
// ad manager's ad.
//
// The network answers on its own thread after a wall-clock delay, while headless frames take no
// wall time at all. So every command here first waits (a few seconds at most) until the network
// has handed all its pending work to the manager's callbacks; those callbacks then sit in the
// main-thread queue and run in the next frame. `until ad ready within N` is thus met a frame or
// two after the load was asked for, whatever the load delay.

#include <chrono>

#include "console/console.h"
#include "menus/ad_manager.h"
#include "platform/local_ad_network.h"

namespace muatan {

namespace {

using R = ConsoleResult;

constexpr std::chrono::seconds kSettleTimeout{5};

LocalAdNetwork* Network(Console& c, std::string& error) {
  auto* network = c.GetEngine().Service<LocalAdNetwork>();
  if (!network) error = "no local ad network is installed";
  else if (!network->WaitUntilIdle(kSettleTimeout)) c.Out() << "ad network still busy after 5 s" << std::endl;
  return network;
}

// The states as the ad manager sees its ad; a load whose callback is queued still counts as loading.
std::string AdStateOf(const AdManager& manager, const LocalAdNetwork& network) {
  if (manager.LoadPending()) return "loading";
  if (!manager.interstitialAd) return "none";
  auto state = network.StateOf(*manager.interstitialAd);
  if (state == LocalAdNetwork::AdState::Shown) return "shown";
  if (state == LocalAdNetwork::AdState::Loaded) return "ready";
  return "none";
}

}  // namespace

void AddAdCommands(Console& console) {
  constexpr const char* kUsage = "ad close|fail-next-load|fail-next-show|wait|testing true|false";
  console.AddCommand("ad", kUsage, [kUsage](Console& c, const ConsoleArgs& a) {
    auto usage = [kUsage] { return R::Error(std::string("usage: ") + kUsage); };
    if (a.empty() || a.size() > 2) return usage();
    std::string error;
    LocalAdNetwork* network = Network(c, error);
    if (!network) return R::Error(error);
    if (a[0] == "testing") {
      // The scene's test flag, for scripts on scenes that do not set it; given before the first
      // frame, it decides the unit of the first load too.
      bool on;
      if (a.size() != 2 || !Console::ParseBool(a[1], on)) return usage();
      AdManager* manager = AdManager::instance(c.GetEngine()).Get();
      if (!manager) return R::Error("no live AdManager");
      manager->isTestingAds = on;
      return R::Ok();
    }
    if (a.size() != 1) return usage();
    if (a[0] == "close") {
      if (!network->CloseShownAd()) return R::Fail("no ad is on screen");
    } else if (a[0] == "fail-next-load") {
      network->FailNextLoad();
    } else if (a[0] == "fail-next-show") {
      network->FailNextShow();
    } else if (a[0] == "wait") {
      // What a recorded window's frame waited for: every load and event in flight handed over,
      // so the next frame sees them, as it did when it was recorded.
      if (!network->WaitUntilIdle(kSettleTimeout)) return R::Error("the ad network is still busy after a long wait");
      return R::Ok();
    } else {
      return usage();
    }
    network->WaitUntilIdle(kSettleTimeout);
    return R::Ok();
  });

  console.AddExpectation("ad", "ad none|loading|ready|shown", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1 || (a[0] != "none" && a[0] != "loading" && a[0] != "ready" && a[0] != "shown"))
      return R::Error("usage: expect ad none|loading|ready|shown");
    std::string error;
    LocalAdNetwork* network = Network(c, error);
    if (!network) return R::Error(error);
    AdManager* manager = AdManager::instance(c.GetEngine()).Get();
    if (!manager) return R::Fail("no live AdManager");
    std::string found = AdStateOf(*manager, *network);
    return found == a[0] ? R::Ok() : R::Fail("the ad is " + found);
  });

  // The language the network's ads speak now: the game's, told when the last ad was shown.
  console.AddExpectation("ad-language", "ad-language English|Indonesia", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return R::Error("usage: expect ad-language English|Indonesia");
    std::string error;
    LocalAdNetwork* network = Network(c, error);
    if (!network) return R::Error(error);
    const std::string found = network->ContentLanguage();
    return found == a[0] ? R::Ok() : R::Fail("the ads speak " + (found.empty() ? std::string("no language yet") : found));
  });
}

}  // namespace muatan
