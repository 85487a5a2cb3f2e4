#include "menus/ad_manager.h"

namespace muatan {

void AdManager::Register(ClassBuilder<AdManager>& c) { c.Method("ShowInterstitialAd", &AdManager::ShowInterstitialAd); }

void AdManager::OnCreate() {
  if (instance && instance.Get() != this) {
    Node().Destroy();
    return;
  }
  instance = SelfRef<AdManager>();
}

void AdManager::ShowInterstitialAd() { GetEngine().GetLog().Info("Interstitial ad is not ready yet."); }

}  // namespace muatan
