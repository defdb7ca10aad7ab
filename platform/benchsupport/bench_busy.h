// Other work on every core for as long as the object lives: one thread per
// core spinning at the given niceness relative to the process (0: as busy
// as the benchmark's own threads, 19: the lowest). Stopped and joined when
// the object goes.
#pragma once

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace qvbench {

class BusyCores {
 public:
  explicit BusyCores(int niceness = 0) {
    const int base = getpriority(PRIO_PROCESS, 0);
    for (unsigned i = 0; i < Cores(); ++i)
      threads_.emplace_back([this, nice = std::clamp(base + niceness, -20, 19)] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
        volatile uint64_t x = 0;
        while (!stop_.load(std::memory_order_relaxed)) x = x + 1;
      });
  }
  ~BusyCores() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

  static unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace qvbench
