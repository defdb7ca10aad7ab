#pragma once
// What every output job shares: the host's callback (silenced once the host
// destroys the job), the stop request, progress reports at most every
// percent or half second with the time left from the measured rate, and the
// job's own thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "win32/notify.h"

namespace outputengine {

class JobBase {
 public:
  JobBase(NotifyCallback callback, void* user) : callback_(callback), user_(user) {}
  virtual ~JobBase() = default;
  JobBase(const JobBase&) = delete;
  JobBase& operator=(const JobBase&) = delete;

  // Runs Run() on the job's thread; false when it already ran.
  bool Start();
  void RequestStop();
  bool StopRequested() const { return stop_; }
  const std::atomic<bool>& StopFlag() const { return stop_; }
  // For the destroy call: no callback from now on, the job stops and its
  // thread is joined.
  void Shutdown();

  void Notify(unsigned code, intptr_t param, int64_t value);

 protected:
  virtual void Run() = 0;
  // What wakes the job's current wait when a stop comes (an encode run,
  // a child program); set for the span of that wait.
  void SetWaker(std::function<void()> waker);

 private:
  NotifyCallback callback_;
  void* user_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> silent_{false};
  std::mutex startLock_;
  std::mutex wakerLock_;
  std::function<void()> waker_;
  std::thread thread_;
  bool started_ = false;
};

// Percent done of a known amount of work, reported when it changes or half
// a second has passed, never going back.
class ProgressMeter {
 public:
  void Begin(int64_t total);
  // Returns true when a report is due; percent and remaining (100 ns) are set.
  bool Advance(int64_t done, int& percent, int64_t& remaining);

 private:
  std::chrono::steady_clock::time_point begin_, last_;
  int64_t total_ = 1;
  int lastPercent_ = -1;
};

}  // namespace outputengine
