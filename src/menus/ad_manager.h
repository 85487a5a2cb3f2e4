#pragma once
// The interstitial advert manager: one per process, keeps one advert loaded and shows it when asked.
//
// Threading: the platform may call back on any thread. Every callback the manager gives it goes
// through a MainThreadRelay, so the load callback and both reload handlers run on the main thread
// in a frame's callback phase; one whose manager has gone by then is dropped. No field is touched
// off the main thread.
//
// Ordering hazard for callers: ShowInterstitialAd() returns at once. The closed or failed handler
// and the reload that follows come in a later frame, never inside the call.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ad_service.h"
#include "platform/local_ad_network.h"
#include "scene/class_registry.h"

namespace muatan {

class Engine;

// The console and tests read `interstitialAd` as the ad unit of the ad it names ("" for none).
template <>
struct FieldTraits<InterstitialAdPtr> {
  static void Set(InterstitialAdPtr&, const Value&, RefResolver&) {
    throw LoadError("an interstitial ad is loaded by the script, not set by a scene");
  }
  static FieldView Get(const InterstitialAdPtr& m) {
    FieldView v;
    v.kind = FieldView::Kind::String;
    v.s = m ? m->AdUnitId() : "";
    return v;
  }
};

class AdManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "AdManager";
  static void Register(ClassBuilder<AdManager>& c);

  // The live manager of `engine`'s game, or none.
  static ScriptRef<AdManager> instance(const Engine& engine);
  bool isTestingAds = false;
  std::string interstitialRealAdID;
  std::string interstitialTestAdID{LocalAdNetwork::kTestInterstitialUnit};
  InterstitialAdPtr interstitialAd;

  AdManager() = default;
  ~AdManager() override;

  void OnCreate() override;
  void OnStart() override;

  void ShowInterstitialAd();
  void RequestInterstitial();
  void RegisterReloadHandler(const InterstitialAdPtr& ad);

  // The load callback and the two reload handlers; they run on the main thread.
  void OnInterstitialLoaded(InterstitialAdPtr ad, std::optional<AdError> error);
  void OnFullScreenContentClosed();
  void OnFullScreenContentFailed(AdError error);

  // A load was asked for and its callback has not run yet (it may be queued for the main thread).
  bool LoadPending() const { return loadsPending_ > 0; }

 private:
  AdService* Platform() const;
  // A platform callback that runs `handler` on this manager on the main thread, if it still lives.
  template <class... Args>
  std::function<void(Args...)> OnMainThread(void (AdManager::*handler)(Args...), const char* name);

  std::shared_ptr<MainThreadRelay> relay_;
  int loadsPending_ = 0;
};

}  // namespace muatan
