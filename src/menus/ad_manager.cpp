#include "menus/ad_manager.h"

#include "base/log.h"
#include "base/services.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "menus/text_manager.h"

namespace muatan {

ScriptRef<AdManager> AdManager::instance(const Engine& engine) { return Instance<AdManager>(engine); }

void AdManager::Register(ClassBuilder<AdManager>& c) {
  c.Field("isTestingAds", &AdManager::isTestingAds)
      .Field("interstitialRealAdID", &AdManager::interstitialRealAdID)
      .State("interstitialTestAdID", &AdManager::interstitialTestAdID)
      .State("interstitialAd", &AdManager::interstitialAd)
      .Method("ShowInterstitialAd", &AdManager::ShowInterstitialAd)
      .Method("RequestInterstitial", &AdManager::RequestInterstitial);
}

AdManager::~AdManager() {
  // Callbacks still on their way from the platform are not posted any more.
  if (relay_) relay_->Close();
}

AdService* AdManager::Platform() const { return Service<AdService>(GetEngine()); }

template <class... Args>
std::function<void(Args...)> AdManager::OnMainThread(void (AdManager::*handler)(Args...), const char* name) {
  if (!relay_) relay_ = MainThreadRelay::Open(MainThreadOf(GetEngine()));
  return MainThreadRelay::Wrap<Args...>(relay_, [self = SelfRef<AdManager>(), handler, name](Args... args) {
    AdManager* manager = self.Get();
    if (!manager) return;  // its scene ended while the callback was on its way
    try {
      (manager->*handler)(std::move(args)...);
    } catch (const std::exception& e) {
      LogOf(manager->GetEngine()).Error(std::string("AdManager.") + name + " on " + manager->Node().Path() + ": " +
                                          e.what());
    }
  });
}

void AdManager::OnCreate() {
  if (auto live = instance(GetEngine()); live && live.Get() != this) {
    Node().Destroy();
    return;
  }
  SetInstance(*this);
}

void AdManager::OnStart() {
  AdService* platform = Platform();
  if (!platform) {
    LogOf(GetEngine()).Error("AdManager: no advertising platform is installed; no ads will be shown");
    return;
  }
  platform->Initialise([](AdInitStatus) {});
  RequestInterstitial();
}

void AdManager::ShowInterstitialAd() {
  AdService* platform = Platform();
  if (interstitialAd && platform && platform->CanShow(*interstitialAd)) {
    // The ad speaks the language the game speaks now, not the one of when it was loaded.
    platform->SetContentLanguage(TextTable::Of(GetEngine()).Language());
    platform->Show(interstitialAd);
  } else {
    LogOf(GetEngine()).Info("Interstitial ad is not ready yet.");
  }
}

void AdManager::RequestInterstitial() {
  Log& log = LogOf(GetEngine());
  log.Info("Requesting Interstitial ad.");
  const std::string adUnitId = isTestingAds ? interstitialTestAdID : interstitialRealAdID;
  AdService* platform = Platform();
  if (!platform) {
    log.Error("AdManager: no advertising platform is installed; no ad is loaded");
    return;
  }
  if (interstitialAd) platform->Destroy(interstitialAd);
  log.Info("Loading the interstitial ad.");
  AdRequest request = platform->NewAdRequest();
  ++loadsPending_;
  platform->LoadInterstitial(adUnitId, request, OnMainThread(&AdManager::OnInterstitialLoaded, "OnInterstitialLoaded"));
}

// The handlers are attached to one ad, so each newly loaded ad needs this again.
void AdManager::RegisterReloadHandler(const InterstitialAdPtr& ad) {
  AdService* platform = Platform();
  if (!platform || !ad) return;
  platform->OnFullScreenContentClosed(
      ad, OnMainThread(&AdManager::OnFullScreenContentClosed, "OnFullScreenContentClosed"));
  platform->OnFullScreenContentFailed(
      ad, OnMainThread(&AdManager::OnFullScreenContentFailed, "OnFullScreenContentFailed"));
}

void AdManager::OnInterstitialLoaded(InterstitialAdPtr ad, std::optional<AdError> error) {
  if (loadsPending_ > 0) --loadsPending_;
  Log& log = LogOf(GetEngine());
  AdService* platform = Platform();
  if (!ad || error) {
    log.Error("interstitial ad failed to load an ad with error : " +
              (error && platform ? platform->ErrorText(*error) : std::string()));
    return;
  }
  std::optional<std::string> response = platform ? platform->ResponseInformation(*ad) : std::nullopt;
  log.Info("Interstitial ad loaded with response : " + response.value_or(""));
  interstitialAd = ad;
  RegisterReloadHandler(ad);
}

void AdManager::OnFullScreenContentClosed() {
  LogOf(GetEngine()).Info("Interstitial Ad full screen content closed.");
  RequestInterstitial();
}

void AdManager::OnFullScreenContentFailed(AdError error) {
  AdService* platform = Platform();
  LogOf(GetEngine()).Error("Interstitial ad failed to open full screen content with error : " +
                             (platform ? platform->ErrorText(error) : error.message));
  RequestInterstitial();
}

}  // namespace muatan
