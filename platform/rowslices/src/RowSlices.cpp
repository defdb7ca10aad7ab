#include "RowSlices.h"

#include <sched.h>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rowslices {

namespace {

constexpr int kMaxThreads = 8;
// Frames come back to back, and a pass on a small frame takes less time
// than waking a sleeping thread: between passes the threads watch for the
// next one this long before they sleep, and the caller for its last band.
constexpr int kSpinMicros = 100;
// After that the threads keep watching, giving their core to any other
// thread that wants it, this much longer: a frame's passes lie apart by the
// rest of its drawing, and the next frame's first pass comes after the
// encoder's or the player's own work, while waking a thread costs its
// waker tens of microseconds and the thread as many again to start.
constexpr int kYieldMicros = 1000;
// A yield that returns after this long gave the core to another thread.
constexpr int kGivenAwayMicros = 50;

int CoresAvailable() {
  cpu_set_t mask;
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) return std::max(1, CPU_COUNT(&mask));
  return std::max(1u, std::thread::hardware_concurrency());
}

thread_local bool insideBand = false;
std::atomic<bool> splitting{true};

// One pass at a time: a caller that finds the pool busy works alone rather
// than wait, so callers never block each other nor a band that splits
// again.
class Pool {
 public:
  explicit Pool(int workers) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Serve(); });
  }

  int Threads() const { return int(threads_.size()) + 1; }

  bool TryRun(int rows, int bands, const std::function<void(int, int)>& work) {
    std::unique_lock<std::mutex> caller(busy_, std::try_to_lock);
    if (!caller.owns_lock()) return false;
    Pass pass{&work, rows, bands};
    pass.left = bands;
    bool sleepers;
    {
      std::lock_guard<std::mutex> g(lock_);
      pass_ = &pass;
      generation_.store(generation_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
      sleepers = sleeping_ > 0;
    }
    // Threads still watching take the pass without a wake-up call.
    if (sleepers) wake_.notify_all();
    WorkBands(pass);
    SpinUntil([&] {
      return pass.left.load(std::memory_order_acquire) == 0 && pass.inside.load(std::memory_order_acquire) == 0;
    });
    std::unique_lock<std::mutex> g(lock_);
    // The pass lives on this stack: no worker may still hold it.
    done_.wait(g, [&] { return pass.left == 0 && pass.inside == 0; });
    pass_ = nullptr;
    return true;
  }

 private:
  struct Pass {
    const std::function<void(int, int)>* work;
    int rows, bands;
    std::atomic<int> next{0};
    std::atomic<int> left{0}, inside{0};  // changed under lock_
  };

  // Takes bands of the pass until none is left.
  void WorkBands(Pass& p) {
    insideBand = true;
    int finished = 0;
    for (int b; (b = p.next.fetch_add(1, std::memory_order_relaxed)) < p.bands;) {
      const int first = int(int64_t(p.rows) * b / p.bands), end = int(int64_t(p.rows) * (b + 1) / p.bands);
      (*p.work)(first, end);
      ++finished;
    }
    insideBand = false;
    std::lock_guard<std::mutex> g(lock_);
    p.left -= finished;
    if (p.left == 0) done_.notify_all();
  }

  // Polls ready() until it holds or kSpinMicros have passed.
  template <typename Ready>
  static void SpinUntil(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicros);
    for (int i = 1; !ready(); ++i) {
      __builtin_ia32_pause();
      if ((i & 63) == 0 && std::chrono::steady_clock::now() > until) return;
    }
  }

  // Yields the core until ready() holds or kYieldMicros have passed. When
  // a yield gave the core away for a while, the machine is busy: a thread
  // that yields there may not run again for a whole time slice, while a
  // sleeping one runs as soon as it is woken, so it stops watching.
  template <typename Ready>
  static void YieldUntil(Ready ready) {
    auto last = std::chrono::steady_clock::now();
    const auto until = last + std::chrono::microseconds(kYieldMicros);
    while (!ready()) {
      sched_yield();
      const auto now = std::chrono::steady_clock::now();
      if (now > until || now - last > std::chrono::microseconds(kGivenAwayMicros)) return;
      last = now;
    }
  }

  void Serve() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
      if (generation_.load(std::memory_order_relaxed) == seen) {
        g.unlock();
        const auto next = [&] { return generation_.load(std::memory_order_acquire) != seen; };
        SpinUntil(next);
        YieldUntil(next);
        g.lock();
        ++sleeping_;
        wake_.wait(g, [&] { return generation_.load(std::memory_order_relaxed) != seen; });
        --sleeping_;
      }
      seen = generation_;
      Pass* p = pass_;
      if (!p) continue;
      ++p->inside;
      g.unlock();
      WorkBands(*p);
      g.lock();
      if (--p->inside == 0 && p->left == 0) done_.notify_all();
    }
  }

  std::mutex busy_;  // held by the caller whose pass runs
  std::mutex lock_;
  std::condition_variable wake_, done_;
  Pass* pass_ = nullptr;
  std::atomic<uint64_t> generation_{0};  // changed under lock_
  int sleeping_ = 0;                     // under lock_
  std::vector<std::thread> threads_;
};

// Never destroyed: a pass from another library's clean-up at exit still
// finds it; its threads wait on their own and end with the process.
Pool& ThePool() {
  static Pool* pool = new Pool(std::min(CoresAvailable(), kMaxThreads) - 1);
  return *pool;
}

}  // namespace

int BandThreads() { return ThePool().Threads(); }

void SetSplitting(bool on) { splitting = on; }
bool Splitting() { return splitting; }

void ForEachBand(int rows, size_t bytesPerRow, const std::function<void(int, int)>& work) {
  if (rows <= 0) return;
  const size_t bytes = size_t(rows) * bytesPerRow;
  const int byBytes = int(std::min<size_t>(bytes / kMinBandBytes, size_t(rows)));
  if (byBytes < 2 || insideBand || !splitting) {
    work(0, rows);
    return;
  }
  Pool& pool = ThePool();
  // A few bands per thread even out threads that the machine's other work
  // slows down.
  const int bands = std::min(byBytes, pool.Threads() * 3);
  if (pool.Threads() < 2 || !pool.TryRun(rows, bands, work)) work(0, rows);
}

void ForEachPainterBand(int rows, int minRows, const std::function<void(int, int)>& pooled,
                        const std::function<void(int, int)>& own) {
  if (rows <= 0) return;
  QThreadPool* pool = QThreadPool::globalInstance();
  // A caller that takes part gets more bands than threads, so that the
  // threads that come late still find some.
  const int most = pool ? (own ? 2 * (pool->maxThreadCount() + 1) : pool->maxThreadCount()) : 1;
  const int bands = std::min(most, rows / std::max(1, minRows));
  if (bands < 2 || !splitting || pool->contains(QThread::currentThread())) {
    (own ? own : pooled)(0, rows);
    return;
  }
  // Shared with the pool's tasks: one that starts after the last band is
  // done still looks at it, and finds nothing to do.
  struct Bands {
    int rows = 0, count = 0;
    std::atomic<int> next{0};
    const std::function<void(int, int)>* pooled = nullptr;  // valid while a taken band is undone
    std::mutex lock;
    std::condition_variable allDone;
    int done = 0;  // under lock

    QThreadPool* pool = nullptr;
    std::atomic<int> unstarted{0};  // tasks still to start

    // Waking a thread costs its waker a while: the caller wakes one, and
    // each task wakes the next before it takes bands.
    static void StartOne(const std::shared_ptr<Bands>& self) {
      if (self->unstarted.fetch_sub(1) <= 0) return;
      self->pool->start([self] {
        if (self->next.load() < self->count) StartOne(self);
        self->Take(self->pooled);
      });
    }

    void Take(const std::function<void(int, int)>* work) {
      int taken = 0;
      for (int b; (b = next.fetch_add(1)) < count; ++taken)
        (*work)(int(int64_t(rows) * b / count), int(int64_t(rows) * (b + 1) / count));
      std::lock_guard<std::mutex> hold(lock);
      done += taken;
      if (done == count) allDone.notify_all();
    }
  };
  auto shared = std::make_shared<Bands>();
  shared->rows = rows;
  shared->count = bands;
  shared->pooled = &pooled;
  shared->pool = pool;
  shared->unstarted = std::min(own ? bands - 1 : bands, pool->maxThreadCount());
  Bands::StartOne(shared);
  if (own) shared->Take(&own);
  std::unique_lock<std::mutex> hold(shared->lock);
  // Nothing a band does waits on another thread, so every band ends.
  shared->allDone.wait(hold, [&] { return shared->done == bands; });
}

void OnPainterPool(const std::function<void()>& work) {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool || !splitting || pool->contains(QThread::currentThread())) {
    work();
    return;
  }
  QSemaphore done;
  pool->start([&] {
    work();
    done.release();
  });
  done.acquire();
}

}  // namespace rowslices
