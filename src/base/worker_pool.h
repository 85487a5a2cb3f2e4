#pragma once
// A few threads that take work off the main thread (model files, pictures, prefab files, collider
// trees) for the engine that owns them. They live and die with their owner: the destructor runs
// whatever is still queued, then joins. Work handed over touches only what it was given; its
// result comes back through the future Submit returns.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace muatan {

class WorkerPool {
 public:
  // Up to `threads` workers; 0: one fewer than the machine's cores, at least one and at most
  // eight. They are started as work comes and none is free (an engine that is handed no work
  // starts none).
  explicit WorkerPool(unsigned threads = 0);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // The most workers it starts.
  unsigned Threads() const { return most_; }
  // Work queued that no worker has taken yet (a job its waiter ran, or one dropped, counts until
  // a worker passes it).
  size_t Waiting() {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

  // Runs `work` on a worker. What it throws comes out of the future's get().
  template <class F>
  std::future<std::invoke_result_t<F&>> Submit(F work) {
    using R = std::invoke_result_t<F&>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
    std::future<R> done = task->get_future();
    Push([task] { (*task)(); }, 0, false);
    return done;
  }

  // Work whose result someone will wait for: Get runs it on the waiting thread when no worker
  // has begun it yet, so a wait never waits for the queue. What it throws comes out of Get.
  template <class R>
  class Job {
   public:
    Job() = default;
    explicit operator bool() const { return state_ != nullptr; }
    const R& Get() const {
      if (!state_->taken.exchange(true)) state_->task();
      return state_->done.get();
    }
    // Work nobody will wait for any more: not begun, it never runs (Get must not be called then).
    void Drop() const { state_->taken.exchange(true); }
    // The same, and when it has begun, waits for it to end, so that what it looks at may go.
    void DropAndWait() const {
      if (state_->taken.exchange(true)) state_->done.wait();
    }

   private:
    friend class WorkerPool;
    struct State {
      std::atomic<bool> taken{false};
      std::packaged_task<R()> task;
      std::shared_future<R> done;
    };
    std::shared_ptr<State> state_;
  };
  // `first`: ahead of all work already queued (small work that leads to more, or work a frame
  // waits for); else behind it.
  template <class F>
  Job<std::invoke_result_t<F&>> Start(F work, bool first = false) {
    return Start(std::move(work), first ? kFirst : 0, first);
  }
  // Ranked work: ahead of queued work of a lower rank (work queued first or behind comes after
  // every rank), behind queued work of the same or a higher one.
  struct Rank {
    int64_t value = 0;
  };
  template <class F>
  Job<std::invoke_result_t<F&>> Start(F work, Rank rank) {
    return Start(std::move(work), std::clamp<int64_t>(rank.value, 1, kFirst - 1), false);
  }

 private:
  static constexpr int64_t kFirst = std::numeric_limits<int64_t>::max() - 1;
  template <class F>
  Job<std::invoke_result_t<F&>> Start(F work, int64_t rank, bool ahead) {
    using R = std::invoke_result_t<F&>;
    Job<R> job;
    job.state_ = std::make_shared<typename Job<R>::State>();
    job.state_->task = std::packaged_task<R()>(std::move(work));
    job.state_->done = job.state_->task.get_future().share();
    Push(
        [state = job.state_] {
          if (!state->taken.exchange(true)) state->task();
        },
        rank, ahead);
    return job;
  }

 public:

  // Calls each(i) for every i below `count`, on the workers and on the calling thread together,
  // and returns once every call has returned. The caller takes its share itself, so work that
  // runs on a worker may use this too without waiting on a queue it is holding up. The first
  // exception thrown is rethrown here (the rest of the calls still run).
  void ForEach(size_t count, const std::function<void(size_t)>& each);

 private:
  struct Queued {
    std::function<void()> job;
    int64_t rank;
  };
  // Queues `job` behind the work of a higher rank, and behind that of the same rank unless `ahead`.
  void Push(std::function<void()> job, int64_t rank, bool ahead);
  void Run();
  // Starts one more worker when more work waits than workers are free and there is room; under
  // mutex_.
  void GrowLocked();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;  // by rank, highest first
  bool stopping_ = false;
  unsigned most_ = 1;
  unsigned idle_ = 0;      // workers waiting for work
  unsigned starting_ = 0;  // workers started that have not yet looked for work
  std::vector<std::thread> threads_;
};

}  // namespace muatan
