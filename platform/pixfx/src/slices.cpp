/*
 * Splits a range of rows into slices that worker threads and the calling thread take from one
 * shared counter. ForSlices passes each non-empty job to a single pool, whose Run publishes it
 * under m_, wakes the workers, works alongside them and returns once every slice has finished.
 * When the pool is busy or the job is small, the caller runs the whole range itself.
 */
#include "slices.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace pixfx {
namespace {

// Below this many rows a job is not worth handing out.
constexpr int kMinRowsPerSlice = 16;
constexpr int kMaxThreads = 8;

class SlicePool {
 public:
  SlicePool() {
    const int hw = int(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0, which the clamp turns into no workers; the calling thread
    // counts as one, so 8 cores give 7 workers.
    const int workers = std::clamp(hw, 1, kMaxThreads) - 1;
    // Threads start in the constructor body because Work reads members declared after threads_.
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~SlicePool() {
    {
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  void Run(int count, const std::function<void(int, int)>& fn) {
    const int limit = limit_.load();
    const int threads = std::min(int(threads_.size()) + 1, limit > 0 ? limit : kMaxThreads);
    // With 8 threads, 40 rows give 40 / 16 = 2 slices, while 31 rows give 1 and stay on the
    // caller.
    const int slices = std::min(threads, count / kMinRowsPerSlice);
    std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
    if (slices <= 1 || !busy.owns_lock()) {
      fn(0, count);
      return;
    }
    {
      std::lock_guard<std::mutex> g(m_);
      job_ = &fn;
      count_ = count;
      slices_ = slices;
      next_ = 0;
      pending_ = slices;
      ++generation_;
    }
    wake_.notify_all();
    RunSlices();
    std::unique_lock<std::mutex> g(m_);
    // job_ points at the caller's fn, so Run must not return while a worker is still inside a
    // slice.
    done_.wait(g, [this] { return pending_ == 0; });
    job_ = nullptr;
  }

  void SetLimit(int threads) { limit_ = threads; }

 private:
  // Takes slices of the current job until none is left.
  void RunSlices() {
    for (;;) {
      const std::function<void(int, int)>* job;
      int slice, count, slices;
      {
        std::lock_guard<std::mutex> g(m_);
        if (!job_ || next_ >= slices_) return;
        job = job_;
        slice = next_++;
        count = count_;
        slices = slices_;
      }
      (*job)(int(int64_t(count) * slice / slices), int(int64_t(count) * (slice + 1) / slices));
      std::lock_guard<std::mutex> g(m_);
      if (--pending_ == 0) done_.notify_all();
    }
  }

  void Work() {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> g(m_);
        // A worker that wakes late finds no slice left, or helps with the newer job.
        wake_.wait(g, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
      }
      RunSlices();
    }
  }

  std::mutex busy_;  // one job at a time
  std::mutex m_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void(int, int)>* job_ = nullptr;
  int count_ = 0, slices_ = 0, next_ = 0, pending_ = 0;
  uint64_t generation_ = 0;
  bool stop_ = false;
  std::atomic<int> limit_{0};
};

SlicePool& Pool() {
  static SlicePool pool;
  return pool;
}

}  // namespace

void ForSlices(int count, const std::function<void(int, int)>& fn) {
  if (count <= 0) return;
  Pool().Run(count, fn);
}

void SetSliceThreads(int threads) { Pool().SetLimit(std::max(threads, 0)); }

}  // namespace pixfx
