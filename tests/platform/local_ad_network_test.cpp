// The local ad network: its fill rules, the life of a shown ad, the fail-next controls, and that
// it answers on a thread of its own. And the relay that brings such answers to the main thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/local_ad_network.h"

namespace muatan {
namespace {

using namespace std::chrono_literals;
// An upper limit for each wait, not a pause: it turns a network that hangs into a failed test.
constexpr auto kWait = 5s;
const std::string kTestUnit{LocalAdNetwork::kTestInterstitialUnit};

// What one load handed back, and on which thread.
struct LoadResult {
  InterstitialAdPtr ad;
  std::optional<AdError> error;
  std::thread::id thread;
};

class LocalAdNetworkTest : public ::testing::Test {
 protected:
  // With no delay a load is due at once, but its answer still comes from the network's thread, so
  // tests have to wait for idle before looking at results.
  LocalAdNetwork network{0ms};

  // Turns the asynchronous load into a plain call. The callback writes into locals of this
  // function, which is why it waits for the network to go idle before reading them and returning;
  // the mutex guards the hand-over between the two threads.
  LoadResult Load(const std::string& unit) {
    std::mutex m;
    std::optional<LoadResult> result;
    network.LoadInterstitial(unit, network.NewAdRequest(), [&](InterstitialAdPtr ad, std::optional<AdError> error) {
      std::lock_guard lock(m);
      result = LoadResult{std::move(ad), std::move(error), std::this_thread::get_id()};
    });
    EXPECT_TRUE(network.WaitUntilIdle(kWait));
    std::lock_guard lock(m);
    // A missing callback is reported here, and the caller gets an empty result with neither ad nor
    // error instead of reading an empty optional.
    if (!result) ADD_FAILURE() << "the load of \"" << unit << "\" never called back";
    return result.value_or(LoadResult{});
  }

  // For tests in which the load is mere preparation: it expects a fill and hands over the ad.
  InterstitialAdPtr LoadReady() {
    LoadResult r = Load(kTestUnit);
    EXPECT_TRUE(r.ad && !r.error);
    return r.ad;
  }

  // Subscribes handlers that record their calls.
  struct Events {
    // The handlers write on the network's thread while the test reads on its own, so the fields
    // below are touched under this mutex.
    std::mutex m;
    int closed = 0;
    std::vector<AdError> failed;
    std::vector<std::thread::id> threads;
  };
  // The handlers keep a reference to the events, so the Events object must outlive their delivery;
  // the tests wait for idle before it goes out of scope. Subscribe before showing, or an early
  // failure could be missed.
  void Watch(const InterstitialAdPtr& ad, Events& events) {
    network.OnFullScreenContentClosed(ad, [&events] {
      std::lock_guard lock(events.m);
      ++events.closed;
      events.threads.push_back(std::this_thread::get_id());
    });
    network.OnFullScreenContentFailed(ad, [&events](AdError e) {
      std::lock_guard lock(events.m);
      events.failed.push_back(e);
      events.threads.push_back(std::this_thread::get_id());
    });
  }
};

TEST_F(LocalAdNetworkTest, FillRules) {
  struct Case {
    const char* why;
    std::string unit;
    bool failNext;
    std::optional<int> errorCode;  // none: the load fills
  };
  // The order of the rows matters. The fourth arms and uses up the forced failure, and the fifth
  // loads the same unit again to show that it lasted for one load.
  const Case cases[] = {
      {"our test unit always fills", kTestUnit, false, std::nullopt},
      {"any other named unit fills", "muatan-production-interstitial", false, std::nullopt},
      {"an empty unit is invalid", "", false, LocalAdNetwork::kInvalidAdUnit},
      {"fail-next-load beats the test unit", kTestUnit, true, LocalAdNetwork::kNoFill},
      {"the failure was used up by the load before", kTestUnit, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.failNext) network.FailNextLoad();
    LoadResult r = Load(c.unit);
    if (c.errorCode) {
      // A load hands back either an ad or an error, and each branch checks that the other one is
      // absent.
      EXPECT_EQ(r.ad, nullptr);
      ASSERT_TRUE(r.error);
      EXPECT_EQ(r.error->code, *c.errorCode);
      EXPECT_FALSE(network.ErrorText(*r.error).empty());
    } else {
      ASSERT_NE(r.ad, nullptr);
      EXPECT_FALSE(r.error);
      EXPECT_EQ(r.ad->AdUnitId(), c.unit);
      EXPECT_TRUE(network.CanShow(*r.ad));
      EXPECT_TRUE(network.ResponseInformation(*r.ad).has_value());
    }
  }
  // Refused loads are recorded as well: five rows give five requested units, the empty one and the
  // forced failure included.
  EXPECT_EQ(network.RequestedUnits().size(), std::size(cases));
}

TEST_F(LocalAdNetworkTest, CallbacksComeOnTheNetworksOwnThread) {
  // Atomic because the network's thread sets it while this thread reads it. The wait inside the
  // Load below gives the initialise callback time to arrive.
  std::atomic<bool> initialised = false;
  network.Initialise([&](AdInitStatus status) { initialised = status.ready; });
  LoadResult r = Load(kTestUnit);
  EXPECT_TRUE(initialised);
  EXPECT_TRUE(network.Initialised());
  EXPECT_NE(r.thread, std::this_thread::get_id());

  Events events;
  Watch(r.ad, events);
  network.Show(r.ad);
  // The return value says that an ad was on screen. The closed event itself comes later from the
  // network's thread, hence the wait that follows.
  ASSERT_TRUE(network.CloseShownAd());
  ASSERT_TRUE(network.WaitUntilIdle(kWait));
  std::lock_guard lock(events.m);
  ASSERT_EQ(events.threads.size(), 1u);
  // Loads and show events are delivered by one and the same thread, not by a new one for each
  // answer.
  EXPECT_EQ(events.threads[0], r.thread);
}

TEST_F(LocalAdNetworkTest, AShownAdStaysOnScreenUntilClosed) {
  InterstitialAdPtr ad = LoadReady();
  Events events;
  Watch(ad, events);
  network.Show(ad);
  EXPECT_EQ(network.ShownAd(), ad);
  EXPECT_EQ(network.StateOf(*ad), LocalAdNetwork::AdState::Shown);
  EXPECT_FALSE(network.CanShow(*ad)) << "an ad on screen cannot be shown again";
  // Once idle, the network has no work left that could still close the ad, so finding it on screen
  // afterwards proves that it stays there.
  ASSERT_TRUE(network.WaitUntilIdle(kWait));
  EXPECT_EQ(network.ShownAd(), ad) << "nothing closes it by itself";

  ASSERT_TRUE(network.CloseShownAd());
  // Asked before waiting, on purpose: the first close takes the ad off the screen at once, without
  // waiting for the event to be delivered.
  EXPECT_FALSE(network.CloseShownAd()) << "nothing is left on screen";
  ASSERT_TRUE(network.WaitUntilIdle(kWait));
  EXPECT_EQ(network.ShownAd(), nullptr);
  EXPECT_EQ(network.StateOf(*ad), LocalAdNetwork::AdState::Closed);
  EXPECT_FALSE(network.CanShow(*ad));
  std::lock_guard lock(events.m);
  EXPECT_EQ(events.closed, 1);
  EXPECT_TRUE(events.failed.empty());
}

TEST_F(LocalAdNetworkTest, ShowFailures) {
  struct Case {
    const char* why;
    int code;
  };
  // The code also selects the preparation in the loop below, so a new row needs a matching branch
  // there.
  const Case cases[] = {
      {"fail-next-show", LocalAdNetwork::kShowFailed},
      {"an ad already used", LocalAdNetwork::kNotReady},
      {"another ad on screen", LocalAdNetwork::kAnotherAdShown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    InterstitialAdPtr ad = LoadReady();
    InterstitialAdPtr other;
    if (c.code == LocalAdNetwork::kShowFailed) network.FailNextShow();
    if (c.code == LocalAdNetwork::kNotReady) {
      // Uses the ad up by showing and closing it. This happens before Watch subscribes, so that
      // close is not recorded and the count of closed events can still be expected to be 0.
      network.Show(ad);
      network.CloseShownAd();
      ASSERT_TRUE(network.WaitUntilIdle(kWait));
    }
    if (c.code == LocalAdNetwork::kAnotherAdShown) {
      // The second ad is put on screen first and stays there, so showing the watched one must be
      // refused.
      other = LoadReady();
      network.Show(other);
    }
    Events events;
    Watch(ad, events);
    network.Show(ad);
    ASSERT_TRUE(network.WaitUntilIdle(kWait));
    // Compared with the watched ad and not with null, since in the last case the other ad is
    // rightly still on screen.
    EXPECT_NE(network.ShownAd(), ad);
    EXPECT_FALSE(network.CanShow(*ad));
    {
      // The inner block releases the mutex before the next wait for idle; a handler needing it
      // would otherwise block the network's thread during that wait.
      std::lock_guard lock(events.m);
      ASSERT_EQ(events.failed.size(), 1u);
      EXPECT_EQ(events.failed[0].code, c.code);
      EXPECT_EQ(events.closed, 0);
    }
    // Clears the screen so that the show after the loop is not refused because of this ad.
    if (other) network.CloseShownAd();
    ASSERT_TRUE(network.WaitUntilIdle(kWait));
  }
  InterstitialAdPtr next = LoadReady();
  network.Show(next);
  EXPECT_EQ(network.ShownAd(), next) << "a failed show fails only that one";
}

TEST_F(LocalAdNetworkTest, ADestroyedAdIsNeverShownNorHeardFrom) {
  InterstitialAdPtr ad = LoadReady();
  Events events;
  Watch(ad, events);
  network.Show(ad);
  // Destroying an ad that is on screen raises no closed event, unlike CloseShownAd, as the counts
  // at the end confirm.
  network.Destroy(ad);
  EXPECT_EQ(network.ShownAd(), nullptr) << "destroying takes it off the screen";
  EXPECT_EQ(network.StateOf(*ad), LocalAdNetwork::AdState::Destroyed);
  EXPECT_FALSE(network.CloseShownAd());
  // Showing a destroyed ad is ignored without a failed event, whereas an ad that was shown and
  // closed reports kNotReady.
  network.Show(ad);
  ASSERT_TRUE(network.WaitUntilIdle(kWait));
  EXPECT_FALSE(network.CanShow(*ad));
  EXPECT_EQ(network.ShownAd(), nullptr);
  std::lock_guard lock(events.m);
  EXPECT_EQ(events.closed, 0);
  EXPECT_TRUE(events.failed.empty());
}

TEST_F(LocalAdNetworkTest, AdsOfAnotherNetworkAreNotOurs) {
  LocalAdNetwork elsewhere{0ms};
  InterstitialAdPtr foreign;
  elsewhere.LoadInterstitial(kTestUnit, {}, [&](InterstitialAdPtr ad, std::optional<AdError>) { foreign = ad; });
  ASSERT_TRUE(elsewhere.WaitUntilIdle(kWait));
  ASSERT_NE(foreign, nullptr);
  EXPECT_FALSE(network.CanShow(*foreign));
  // The state is an optional, and for an ad this network did not make it is empty, not one of the
  // states.
  EXPECT_FALSE(network.StateOf(*foreign));
  EXPECT_FALSE(network.ResponseInformation(*foreign));
  // The refused show must not use the ad up either: its own network can still show it afterwards.
  network.Show(foreign);
  EXPECT_EQ(network.ShownAd(), nullptr);
  EXPECT_TRUE(elsewhere.CanShow(*foreign));
}

// The counter lives outside the block because the callback refers to it. After the block the
// network is gone, so the count can be read as final.
TEST(LocalAdNetworkLifetime, DestructionDropsLoadsInFlight) {
  std::atomic<int> calls = 0;
  {
    // The load is due in an hour, so the destructor has to wake the waiting worker; one that sat
    // out the delay would hang the test.
    LocalAdNetwork network{std::chrono::hours(1)};
    network.LoadInterstitial(kTestUnit, {}, [&](InterstitialAdPtr, std::optional<AdError>) { ++calls; });
    // Timing out here confirms that the load is still pending when the network is destroyed.
    EXPECT_FALSE(network.WaitUntilIdle(10ms));
  }
  EXPECT_EQ(calls, 0);
}

// The worker waits for the first load's due time while more requests grow the job list under it;
// every load is still answered, in order (run under ASan and TSan, this checks the wait holds no
// reference into the list).
TEST(LocalAdNetworkLifetime, RequestsMadeWhileALoadIsPendingAreAllAnswered) {
  // The delay leaves room for the 10 ms pause below, so the first load is normally still pending
  // when the other 200 are added.
  LocalAdNetwork network{50ms};
  std::mutex m;
  std::vector<uint64_t> answered;
  auto request = [&] {
    network.LoadInterstitial(kTestUnit, {}, [&](InterstitialAdPtr ad, std::optional<AdError> error) {
      std::lock_guard lock(m);
      EXPECT_FALSE(error);
      // Records 1 for an ad and 0 for none, so a load without an ad shows up in the final
      // comparison.
      answered.push_back(ad ? 1 : 0);
    });
  };
  request();
  std::this_thread::sleep_for(10ms);  // the worker is now waiting for the first one
  for (int i = 0; i < 200; ++i) request();
  ASSERT_TRUE(network.WaitUntilIdle(kWait));
  std::lock_guard lock(m);
  // One request before the pause and 200 after it make 201 answers. A lost answer shortens the
  // list and a doubled one lengthens it.
  EXPECT_EQ(answered, std::vector<uint64_t>(201, 1));
}

TEST(MainThreadRelay, PostsCallsFromAnyThreadUntilClosed) {
  MainThreadQueue queue;
  auto relay = MainThreadRelay::Open(queue);
  std::vector<int> seen;  // touched on this thread only
  std::vector<std::thread::id> threads;
  auto callback = MainThreadRelay::Wrap<int>(relay, [&](int v) {
    seen.push_back(v);
    threads.push_back(std::this_thread::get_id());
  });

  // Joining at once means the call has been made before the next check, so the empty list shows
  // that it was queued and not merely late.
  std::thread([&] { callback(1); }).join();
  EXPECT_TRUE(seen.empty()) << "nothing runs on the calling thread";
  queue.RunPending();
  EXPECT_EQ(seen, std::vector<int>{1});
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads[0], std::this_thread::get_id());

  // The second value is queued but not yet run when the relay closes; the third is called after
  // the closing and must leave nothing in the queue.
  std::thread([&] { callback(2); }).join();
  relay->Close();
  std::thread([&] { callback(3); }).join();
  queue.RunPending();
  EXPECT_EQ(seen, (std::vector<int>{1, 2})) << "what was posted before Close still runs; nothing after";
  EXPECT_TRUE(queue.Empty());
}

// Threads post while the main thread runs the queue and, midway, closes the relay: every call made
// before Close arrives once, in each thread's own order, on the main thread; none made after it
// does. Under ThreadSanitizer this is also the check that the queue and the relay share nothing
// unguarded.
TEST(MainThreadRelay, CallsFromManyThreadsAtOnceArriveInOrderUntilClosed) {
  constexpr int kThreads = 4, kBeforeClose = 300;
  MainThreadQueue queue;
  auto relay = MainThreadRelay::Open(queue);
  std::vector<std::vector<int>> seen(kThreads);  // touched on this thread only
  // Plain variables are enough because the handler should run on this thread alone; a call on
  // another thread sets the flag.
  bool offMainThread = false;
  const std::thread::id main = std::this_thread::get_id();
  // Each call carries its thread's index and a running number, so order can be checked per thread.
  // Nothing is required of the order between threads.
  auto callback = MainThreadRelay::Wrap<int, int>(relay, [&](int thread, int n) {
    seen[static_cast<size_t>(thread)].push_back(n);
    offMainThread |= std::this_thread::get_id() != main;
  });

  // Counts finished calls over all threads. The main thread runs the queue until it reaches 4 *
  // 300 = 1200, so every one of those calls was made before Close.
  std::atomic<int> calledBeforeClose{0};
  std::atomic<bool> closed{false};
  std::vector<std::thread> threads;
  // The index is captured by value because the loop changes it while the threads are already
  // running.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The first calls surely before Close; then on, across it, until the main thread has closed.
      for (int n = 0; n < kBeforeClose; ++n) {
        callback(t, n);
        calledBeforeClose.fetch_add(1);
      }
      // The numbering goes on from 300 without a gap, so the calls that get through before the
      // closing extend the same sequence.
      for (int n = kBeforeClose; !closed.load(); ++n) callback(t, n);
    });

  while (calledBeforeClose.load() < kThreads * kBeforeClose) queue.RunPending();
  // The relay is closed before the flag is set, so the threads may still call in between, which
  // exercises calls on a closed relay. Set the other way round, they could all stop before the
  // closing.
  relay->Close();
  closed = true;
  // After the joins no thread can post any more, which makes the last RunPending and the check for
  // an empty queue conclusive.
  for (std::thread& t : threads) t.join();
  // If this call got through, -1 would stand at the end of the first thread's list and fail the
  // comparison with its index.
  std::thread([&] { callback(0, -1); }).join();  // well after Close
  queue.RunPending();
  EXPECT_TRUE(queue.Empty());

  EXPECT_FALSE(offMainThread);
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    const std::vector<int>& got = seen[static_cast<size_t>(t)];
    // 300 is the guaranteed minimum; how many more arrive depends on when the main thread closes
    // the relay.
    ASSERT_GE(got.size(), static_cast<size_t>(kBeforeClose));
    // The number must equal its position: losing call 5 puts 6 at position 5, and doubling it puts
    // 5 at position 6.
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], static_cast<int>(i)) << "lost, doubled, reordered or late";
  }
}

}  // namespace
}  // namespace muatan
