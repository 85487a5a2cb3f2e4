#pragma once
// LocalAdNetwork: the advertising network of this machine, standing in for the phone's SDK. It
// behaves like a remote network where the game can tell: loads finish after a delay, and every
// callback (initialisation, load, closed, failed) comes on the network's own worker thread. An ad
// shown stays "on screen" until the console or a test closes it.
//
// Fill rules: the test unit always fills; any other non-empty unit fills too; an empty unit fails
// with "invalid ad unit". The controls below make the next load or show fail on purpose.
//
// All public calls are thread-safe. Callbacks run on the worker without the network's lock held.
// Destroying the network stops and joins the worker; callbacks not yet run are dropped.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ad_service.h"

namespace muatan {

class LocalAdNetwork : public AdService {
 public:
  // Our own test ad unit; it always fills.
  static constexpr std::string_view kTestInterstitialUnit = "muatan-local-test-interstitial";
  static constexpr std::chrono::milliseconds kDefaultLoadDelay{200};

  // Error codes the network reports.
  static constexpr int kInvalidAdUnit = 1;
  static constexpr int kNoFill = 3;
  static constexpr int kShowFailed = 4;
  static constexpr int kNotReady = 5;
  static constexpr int kAnotherAdShown = 6;

  // Where an ad handed out by this network stands.
  enum class AdState { Loaded, Shown, Closed, ShowFailed, Destroyed };

  explicit LocalAdNetwork(std::chrono::milliseconds loadDelay = kDefaultLoadDelay);
  LocalAdNetwork(const LocalAdNetwork&) = delete;
  LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;
  ~LocalAdNetwork() override;

  void Initialise(InitCallback onDone) override;
  void LoadInterstitial(const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded) override;
  bool CanShow(const InterstitialAd& ad) const override;
  void Show(const InterstitialAdPtr& ad) override;
  void Destroy(const InterstitialAdPtr& ad) override;
  std::optional<std::string> ResponseInformation(const InterstitialAd& ad) const override;
  void OnFullScreenContentClosed(const InterstitialAdPtr& ad, ClosedHandler handler) override;
  void OnFullScreenContentFailed(const InterstitialAdPtr& ad, FailedHandler handler) override;

  void SetContentLanguage(const std::string& language) override;
  // The language of the ads shown now; "" until the game has told one.
  std::string ContentLanguage() const;

  // ---- controls for the console and tests ----

  // Loads asked for from now on take this long (0: as soon as the worker gets to them).
  void SetLoadDelay(std::chrono::milliseconds delay);
  // The next load asked for fails with "no fill", whatever its unit.
  void FailNextLoad();
  // The next show fails: the ad is used up and its failed handlers run.
  void FailNextShow();
  // Dismisses the ad on screen; its closed handlers run on the worker. False when none is shown.
  bool CloseShownAd();
  // The ad on screen, or none.
  InterstitialAdPtr ShownAd() const;
  // None for an ad that this network did not hand out.
  std::optional<AdState> StateOf(const InterstitialAd& ad) const;
  bool Initialised() const;
  // Every ad unit a load was asked for, in order.
  std::vector<std::string> RequestedUnits() const;
  // Waits until every load and event in flight has been handed to its callback. False when
  // `timeout` passed first.
  bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

 private:
  class LocalAd;
  struct Job {
    std::chrono::steady_clock::time_point due;
    uint64_t serial;
    std::function<void()> run;
  };

  // Callers hold mutex_.
  void Schedule(std::chrono::milliseconds delay, std::function<void()> run);
  LocalAd* Mine(const InterstitialAd& ad) const;
  void ScheduleFailed(LocalAd& ad, AdError error);
  void WorkerLoop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  mutable std::condition_variable idle_;
  std::vector<Job> jobs_;
  uint64_t nextSerial_ = 0;
  uint64_t nextAdNumber_ = 0;
  bool busy_ = false;
  bool stop_ = false;
  bool initialised_ = false;
  bool failNextLoad_ = false;
  bool failNextShow_ = false;
  std::chrono::milliseconds loadDelay_;
  std::shared_ptr<LocalAd> shown_;
  std::string contentLanguage_;
  std::vector<std::string> requestedUnits_;
  // Last, so that it starts after every other member exists and is joined before they go.
  std::thread worker_;
};

}  // namespace muatan
