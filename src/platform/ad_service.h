#pragma once
// AdService: the mobile interstitial-advertising platform as the game uses it, and
// MainThreadRelay, which brings the platform's callbacks onto the main thread.
//
// Threading hazard: an AdService may call every callback given to it (initialisation, load,
// full-screen closed and failed) on a thread of its own, at any later moment, and even after the
// object that asked has gone. Scripts never hand it a callback that touches their fields directly:
// they wrap it with MainThreadRelay::Wrap, so the work runs on the main thread in the frame's
// callback phase (see engine.h), and nothing once the relay is closed.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "base/services.h"

namespace muatan {

// One interstitial advert as the platform hands it out. The service that loaded it keeps its
// state; the game only passes it back to that service.
class InterstitialAd {
 public:
  explicit InterstitialAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}
  virtual ~InterstitialAd() = default;
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  const std::string& AdUnitId() const { return adUnitId_; }

 private:
  std::string adUnitId_;
};

using InterstitialAdPtr = std::shared_ptr<InterstitialAd>;

// A load or show error.
struct AdError {
  int code = 0;
  std::string message;
};

// The result of initialising the platform; the game ignores it.
struct AdInitStatus {
  bool ready = true;
};

// An ad request: the game sets no options.
struct AdRequest {};

class AdService {
 public:
  using InitCallback = std::function<void(AdInitStatus)>;
  // Exactly one of the two is set: a loaded ad, or the error.
  using LoadCallback = std::function<void(InterstitialAdPtr ad, std::optional<AdError> error)>;
  using ClosedHandler = std::function<void()>;
  using FailedHandler = std::function<void(AdError error)>;

  virtual ~AdService() = default;

  // May be called once at start; loads may be asked for before the callback has run.
  virtual void Initialise(InitCallback onDone) = 0;
  virtual AdRequest NewAdRequest() { return {}; }
  // Calls `onLoaded` later, once, with a loaded ad or with an error.
  virtual void LoadInterstitial(const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded) = 0;
  // True only while the ad is loaded, not yet shown and not destroyed.
  virtual bool CanShow(const InterstitialAd& ad) const = 0;
  // Shows the ad full screen over the game; a failure reaches the ad's failed handlers.
  virtual void Show(const InterstitialAdPtr& ad) = 0;
  // Releases the ad; it is never shown afterwards.
  virtual void Destroy(const InterstitialAdPtr& ad) = 0;
  // The text form of the response the ad came with, or none.
  virtual std::optional<std::string> ResponseInformation(const InterstitialAd& ad) const = 0;
  // Handlers are kept per ad, in the order subscribed.
  virtual void OnFullScreenContentClosed(const InterstitialAdPtr& ad, ClosedHandler handler) = 0;
  virtual void OnFullScreenContentFailed(const InterstitialAdPtr& ad, FailedHandler handler) = 0;
  virtual std::string ErrorText(const AdError& error) const;
  // The language the game speaks ("English", "Indonesia"), which the ads shown from now on speak
  // too, as an app's locale is passed to its ads; a network that cannot tell ignores it.
  virtual void SetContentLanguage(const std::string& /*language*/) {}
};

// Turns callbacks that any thread may call into tasks on the engine's main-thread queue. Close()
// stops all later posting; once it has returned, no wrapped callback posts again, so an owner that
// closes its relay when it ends is never called back. What was posted before still runs, so the
// wrapped work checks for itself that its owner is alive (scripts use a Ref).
class MainThreadRelay {
 public:
  static std::shared_ptr<MainThreadRelay> Open(MainThreadQueue& queue) {
    return std::shared_ptr<MainThreadRelay>(new MainThreadRelay(queue));
  }
  MainThreadRelay(const MainThreadRelay&) = delete;
  MainThreadRelay& operator=(const MainThreadRelay&) = delete;

  void Close() {
    std::lock_guard lock(mutex_);
    queue_ = nullptr;
  }

  // A callback that posts `work(args...)` to the main thread. The arguments are copied.
  template <class... Args, class F>
  static std::function<void(Args...)> Wrap(std::shared_ptr<MainThreadRelay> relay, F work) {
    return [relay = std::move(relay), work = std::move(work)](Args... args) {
      relay->Post([work, tuple = std::make_tuple(std::move(args)...)]() mutable { std::apply(work, std::move(tuple)); });
    };
  }

 private:
  explicit MainThreadRelay(MainThreadQueue& queue) : queue_(&queue) {}
  void Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (queue_) queue_->Post(std::move(task));
  }

  mutable std::mutex mutex_;
  MainThreadQueue* queue_;
};

}  // namespace muatan
