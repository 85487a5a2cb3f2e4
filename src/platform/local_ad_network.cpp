#include "platform/local_ad_network.h"

#include <algorithm>

namespace muatan {

// The network's own record of an ad. Its state and handlers are guarded by the network's mutex.
class LocalAdNetwork::LocalAd : public InterstitialAd {
 public:
  LocalAd(const LocalAdNetwork& network, std::string adUnitId, uint64_t serial)
      : InterstitialAd(std::move(adUnitId)), owner(&network), number(serial) {}

  const LocalAdNetwork* owner;
  uint64_t number;
  AdState state = AdState::Loaded;
  std::vector<ClosedHandler> closed;
  std::vector<FailedHandler> failed;
};

LocalAdNetwork::LocalAdNetwork(std::chrono::milliseconds loadDelay)
    : loadDelay_(loadDelay), worker_([this] { WorkerLoop(); }) {}

LocalAdNetwork::~LocalAdNetwork() {
  {
    // Set under the mutex so the worker cannot check stop_ and then miss the notify; released
    // before the join, as the worker needs it to leave.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void LocalAdNetwork::Schedule(std::chrono::milliseconds delay, std::function<void()> run) {
  jobs_.push_back({std::chrono::steady_clock::now() + delay, nextSerial_++, std::move(run)});
  // The worker may be asleep until a later job: with a load due in 200 ms, a close queued now must
  // make it choose again.
  wake_.notify_all();
}

void LocalAdNetwork::WorkerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stop_) return;
    if (jobs_.empty()) {
      wake_.wait(lock);
      continue;
    }
    // The earliest due job; among equals, the one scheduled first.
    auto next = std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
      return a.due != b.due ? a.due < b.due : a.serial < b.serial;
    });
    // The due time is copied: while the worker waits, other threads add jobs and the list
    // moves, so nothing in it may be referred to across the wait.
    const auto due = next->due;
    if (due > std::chrono::steady_clock::now()) {
      wake_.wait_until(lock, due);
      continue;
    }
    std::function<void()> run = std::move(next->run);
    jobs_.erase(next);
    // Set before the unlock: the job has left jobs_, so without this WaitUntilIdle would see an
    // idle network while the callback runs.
    busy_ = true;
    lock.unlock();
    run();
    run = nullptr;  // what the job captured goes on this thread, outside the lock
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

void LocalAdNetwork::Initialise(InitCallback onDone) {
  std::lock_guard lock(mutex_);
  Schedule(std::chrono::milliseconds(0), [this, onDone = std::move(onDone)] {
    {
      // This lock ends before onDone, which may then call Initialised() and gets true.
      std::lock_guard inner(mutex_);
      initialised_ = true;
    }
    if (onDone) onDone(AdInitStatus{});
  });
}

void LocalAdNetwork::LoadInterstitial(const std::string& adUnitId, const AdRequest& /*request*/,
                                      LoadCallback onLoaded) {
  std::lock_guard lock(mutex_);
  requestedUnits_.push_back(adUnitId);
  std::optional<AdError> error;
  // Settled when the load is asked for, not when it finishes. The simulated failure comes first:
  // after FailNextLoad, an empty unit gets code 3, and the next empty one code 1.
  if (std::exchange(failNextLoad_, false)) error = AdError{kNoFill, "no fill (simulated failure)"};
  else if (adUnitId.empty()) error = AdError{kInvalidAdUnit, "invalid ad unit: the ad-unit identifier is empty"};
  Schedule(loadDelay_, [this, adUnitId, error, onLoaded = std::move(onLoaded)] {
    std::shared_ptr<LocalAd> ad;
    if (!error) {
      // Numbers follow the order in which loads complete, from 1; a failed load uses none.
      std::lock_guard inner(mutex_);
      ad = std::make_shared<LocalAd>(*this, adUnitId, ++nextAdNumber_);
    }
    if (onLoaded) onLoaded(ad, error);
  });
}

LocalAdNetwork::LocalAd* LocalAdNetwork::Mine(const InterstitialAd& ad) const {
  auto* local = dynamic_cast<LocalAd*>(const_cast<InterstitialAd*>(&ad));
  // An ad of another network is guarded by that network's mutex, so it must not be touched here.
  return local && local->owner == this ? local : nullptr;
}

bool LocalAdNetwork::CanShow(const InterstitialAd& ad) const {
  std::lock_guard lock(mutex_);
  LocalAd* local = Mine(ad);
  // True promises no success: Show still fails when another ad is up or a failure is armed.
  return local && local->state == AdState::Loaded;
}

void LocalAdNetwork::ScheduleFailed(LocalAd& ad, AdError error) {
  Schedule(std::chrono::milliseconds(0), [handlers = ad.failed, error] {
    for (const auto& h : handlers) h(error);
  });
}

void LocalAdNetwork::Show(const InterstitialAdPtr& ad) {
  if (!ad) return;
  std::lock_guard lock(mutex_);
  LocalAd* local = Mine(*ad);
  if (!local) return;  // not ours: we know no handlers to tell
  // Showing the ad on screen again ends here: it gets code 5, stays Shown, and leaves an armed
  // FailNextShow armed.
  if (local->state != AdState::Loaded) {
    ScheduleFailed(*local, {kNotReady, "the ad is not ready to be shown"});
  } else if (std::exchange(failNextShow_, false)) {
    local->state = AdState::ShowFailed;
    ScheduleFailed(*local, {kShowFailed, "the ad could not open full screen (simulated failure)"});
  } else if (shown_) {
    local->state = AdState::ShowFailed;
    ScheduleFailed(*local, {kAnotherAdShown, "another ad is already on screen"});
  } else {
    local->state = AdState::Shown;
    // Shared ownership keeps the ad alive on screen even if the caller drops its pointer. The cast
    // relies on the type check in Mine.
    shown_ = std::static_pointer_cast<LocalAd>(ad);
  }
}

void LocalAdNetwork::Destroy(const InterstitialAdPtr& ad) {
  if (!ad) return;
  std::lock_guard lock(mutex_);
  LocalAd* local = Mine(*ad);
  if (!local) return;
  local->state = AdState::Destroyed;
  // Its handlers hold the game's callbacks; a destroyed ad never calls them.
  local->closed.clear();
  local->failed.clear();
  // Frees the screen for the next ad; no closed event is sent.
  if (shown_.get() == local) shown_.reset();
}

std::optional<std::string> LocalAdNetwork::ResponseInformation(const InterstitialAd& ad) const {
  std::lock_guard lock(mutex_);
  LocalAd* local = Mine(ad);
  if (!local) return std::nullopt;
  return "local ad network, unit " + local->AdUnitId() + ", ad " + std::to_string(local->number);
}

void LocalAdNetwork::OnFullScreenContentClosed(const InterstitialAdPtr& ad, ClosedHandler handler) {
  if (!ad || !handler) return;
  std::lock_guard lock(mutex_);
  if (LocalAd* local = Mine(*ad); local && local->state != AdState::Destroyed) local->closed.push_back(std::move(handler));
}

void LocalAdNetwork::OnFullScreenContentFailed(const InterstitialAdPtr& ad, FailedHandler handler) {
  if (!ad || !handler) return;
  std::lock_guard lock(mutex_);
  if (LocalAd* local = Mine(*ad); local && local->state != AdState::Destroyed) local->failed.push_back(std::move(handler));
}

void LocalAdNetwork::SetLoadDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  loadDelay_ = delay;
}

void LocalAdNetwork::FailNextLoad() {
  std::lock_guard lock(mutex_);
  failNextLoad_ = true;
}

void LocalAdNetwork::FailNextShow() {
  std::lock_guard lock(mutex_);
  failNextShow_ = true;
}

bool LocalAdNetwork::CloseShownAd() {
  std::lock_guard lock(mutex_);
  if (!shown_) return false;
  shown_->state = AdState::Closed;
  // shown_ is cleared in this same call, so another ad can be shown before these handlers have
  // run.
  Schedule(std::chrono::milliseconds(0), [handlers = shown_->closed] {
    for (const auto& h : handlers) h();
  });
  shown_.reset();
  return true;
}

InterstitialAdPtr LocalAdNetwork::ShownAd() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::optional<LocalAdNetwork::AdState> LocalAdNetwork::StateOf(const InterstitialAd& ad) const {
  std::lock_guard lock(mutex_);
  LocalAd* local = Mine(ad);
  if (!local) return std::nullopt;
  return local->state;
}

bool LocalAdNetwork::Initialised() const {
  std::lock_guard lock(mutex_);
  return initialised_;
}

std::vector<std::string> LocalAdNetwork::RequestedUnits() const {
  std::lock_guard lock(mutex_);
  return requestedUnits_;
}

bool LocalAdNetwork::WaitUntilIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // From inside a callback this can only time out, since busy_ holds until the callback returns.
  return idle_.wait_for(lock, timeout, [this] { return jobs_.empty() && !busy_; });
}

void LocalAdNetwork::SetContentLanguage(const std::string& language) {
  std::lock_guard lock(mutex_);
  contentLanguage_ = language;
}

std::string LocalAdNetwork::ContentLanguage() const {
  std::lock_guard lock(mutex_);
  return contentLanguage_;
}

}  // namespace muatan
