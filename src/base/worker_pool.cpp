#include "base/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>

namespace muatan {

WorkerPool::WorkerPool(unsigned threads) {
  most_ = threads ? threads : std::clamp(std::thread::hardware_concurrency(), 2u, 9u) - 1;
  threads_.reserve(most_);
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;  // from here on no worker is added, so the list below is every one
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::GrowLocked() {
  if (stopping_ || queue_.size() <= idle_ + starting_ || threads_.size() >= most_) return;
  ++starting_;
  threads_.emplace_back([this] { Run(); });
}

void WorkerPool::Push(std::function<void()> job, int64_t rank, bool ahead) {
  {
    std::lock_guard lock(mutex_);
    auto at = queue_.begin();
    while (at != queue_.end() && (at->rank > rank || (!ahead && at->rank == rank))) ++at;
    queue_.insert(at, {std::move(job), rank});
    // A worker is started when more work waits than there are workers free or about to be.
    GrowLocked();
  }
  wake_.notify_one();
}

void WorkerPool::Run() {
  {
    std::lock_guard lock(mutex_);
    --starting_;
  }
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      // Queued work is finished before the workers stop: a future handed out is always kept.
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (queue_.empty()) return;
      job = std::move(queue_.front().job);
      queue_.pop_front();
      GrowLocked();
    }
    job();
  }
}

void WorkerPool::ForEach(size_t count, const std::function<void(size_t)>& each) {
  if (count == 0) return;
  // Shared by the caller and the helpers it queues: the next index to take, the calls still
  // running, and the first failure.
  struct Share {
    std::atomic<size_t> next{0};
    size_t count = 0;
    const std::function<void(size_t)>* each = nullptr;
    std::mutex mutex;
    std::condition_variable finished;
    size_t left = 0;
    std::exception_ptr failure;
  };
  auto share = std::make_shared<Share>();
  share->count = count;
  share->each = &each;
  share->left = count;
  // Takes indices until none is left. A helper that starts after the caller has returned finds
  // none and touches nothing but the share it keeps alive.
  auto take = [](Share& s) {
    for (size_t i; (i = s.next.fetch_add(1)) < s.count;) {
      std::exception_ptr failed;
      try {
        (*s.each)(i);
      } catch (...) {
        failed = std::current_exception();
      }
      std::lock_guard lock(s.mutex);
      if (failed && !s.failure) s.failure = failed;
      if (--s.left == 0) s.finished.notify_all();
    }
  };
  const size_t helpers = std::min<size_t>(count - 1, most_);
  // Helpers go ahead of the queue: work already begun is finished first.
  for (size_t h = 0; h < helpers; ++h) Push([share, take] { take(*share); }, std::numeric_limits<int64_t>::max(), true);
  take(*share);
  std::unique_lock lock(share->mutex);
  share->finished.wait(lock, [&] { return share->left == 0; });
  if (share->failure) std::rethrow_exception(share->failure);
}

}  // namespace muatan
