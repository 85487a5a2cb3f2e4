#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

namespace muatan {
namespace {

TEST(WorkerPool, SubmittedWorkReturnsItsValueOrWhatItThrew) {
  WorkerPool pool(2);
  std::future<int> value = pool.Submit([] { return 6 * 7; });
  std::future<int> failure = pool.Submit([]() -> int { throw std::runtime_error("broken file"); });
  EXPECT_EQ(value.get(), 42);
  EXPECT_THROW(failure.get(), std::runtime_error);
}

TEST(WorkerPool, ForEachCallsEveryIndexOnce) {
  // Fewer, as many and more indices than workers, none, and one (which the caller runs alone).
  for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{200}}) {
    WorkerPool pool(3);
    std::vector<std::atomic<int>> calls(count);
    pool.ForEach(count, [&](size_t i) { ++calls[i]; });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i], 1) << "index " << i << " of " << count;
  }
}

TEST(WorkerPool, ForEachInsideWorkDoesNotWaitForTheQueueItHolds) {
  // One worker, busy with the outer work: the inner calls must run on that worker itself.
  WorkerPool pool(1);
  std::future<int> outer = pool.Submit([&pool] {
    std::atomic<int> sum = 0;
    pool.ForEach(10, [&](size_t i) { sum += static_cast<int>(i); });
    return sum.load();
  });
  EXPECT_EQ(outer.get(), 45);
}

TEST(WorkerPool, ForEachRethrowsAfterTheOtherCallsFinish) {
  WorkerPool pool(2);
  std::atomic<int> finished = 0;
  EXPECT_THROW(pool.ForEach(50,
                            [&](size_t i) {
                              if (i == 7) throw std::runtime_error("picture does not decode");
                              ++finished;
                            }),
               std::runtime_error);
  EXPECT_EQ(finished, 49);
}

TEST(WorkerPool, AJobNotBegunRunsOnTheThreadThatWaitsForItAndADroppedOneNever) {
  WorkerPool pool(1);
  // The one worker is held until the jobs behind it are settled.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::future<void> holding = pool.Submit([released] { released.wait(); });
  std::atomic<int> droppedRuns = 0;
  WorkerPool::Job<std::thread::id> waited = pool.Start([] { return std::this_thread::get_id(); });
  WorkerPool::Job<int> failing = pool.Start([]() -> int { throw std::runtime_error("unknown prefab"); }, true);
  WorkerPool::Job<int> dropped = pool.Start([&droppedRuns] { return ++droppedRuns; });
  EXPECT_EQ(waited.Get(), std::this_thread::get_id()) << "a wait does not wait for the queue";
  EXPECT_THROW(failing.Get(), std::runtime_error);
  dropped.Drop();
  release.set_value();
  holding.get();
  // The worker has passed the queued jobs by the time work queued after them is done.
  pool.Submit([] {}).get();
  EXPECT_EQ(droppedRuns, 0);
}

TEST(WorkerPool, QueuedWorkIsTakenByRankFirstWorkAheadAndTheRestInTurn) {
  WorkerPool pool(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::future<void> holding = pool.Submit([released] { released.wait(); });
  std::mutex mutex;
  std::string order;
  auto note = [&](char c) {
    return [&, c] {
      std::lock_guard lock(mutex);
      order += c;
      return 0;
    };
  };
  using Rank = WorkerPool::Rank;
  std::vector<WorkerPool::Job<int>> jobs;
  jobs.push_back(pool.Start(note('a')));
  jobs.push_back(pool.Start(note('b'), Rank{10}));
  jobs.push_back(pool.Start(note('c'), Rank{20}));
  jobs.push_back(pool.Start(note('d'), Rank{10}));
  jobs.push_back(pool.Start(note('e'), true));
  jobs.push_back(pool.Start(note('f'), true));
  jobs.push_back(pool.Start(note('g'), Rank{0}));
  release.set_value();
  holding.get();
  pool.Submit([] {}).get();
  EXPECT_EQ(order, "fecbdga") << "first work newest first, then by rank, equal ranks in turn, unranked work last";
}

TEST(WorkerPool, ADroppedJobThatHasBegunIsWaitedFor) {
  WorkerPool pool(1);
  std::promise<void> began, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> ended = false;
  WorkerPool::Job<int> running = pool.Start([&began, released, &ended] {
    began.set_value();
    released.wait();
    ended = true;
    return 1;
  });
  began.get_future().wait();
  std::atomic<int> queuedRuns = 0;
  WorkerPool::Job<int> queued = pool.Start([&queuedRuns] { return ++queuedRuns; });
  queued.DropAndWait();  // not begun: never runs, and nothing to wait for
  std::thread releaser([&release] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
  });
  running.DropAndWait();
  EXPECT_TRUE(ended) << "what the work looks at may go once the drop returns";
  releaser.join();
  pool.Submit([] {}).get();
  EXPECT_EQ(queuedRuns, 0);
}

TEST(WorkerPool, QueuedWorkStillRunsWhenThePoolGoes) {
  std::vector<std::future<int>> results;
  {
    WorkerPool pool(1);
    for (int i = 0; i < 20; ++i) results.push_back(pool.Submit([i] { return i; }));
  }
  for (int i = 0; i < 20; ++i) EXPECT_EQ(results[i].get(), i);
}

}  // namespace
}  // namespace muatan
