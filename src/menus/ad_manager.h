#pragma once
// The interstitial advert manager: one per process, keeps one advert loaded and shows it when asked.

#include <string_view>

#include "platform/engine.h"

namespace muatan {

class AdManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "AdManager";
  static void Register(ClassBuilder<AdManager>& c);

  static inline ScriptRef<AdManager> instance;

  void OnCreate() override;
  void ShowInterstitialAd();
};

}  // namespace muatan
