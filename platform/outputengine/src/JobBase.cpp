/*
 * Runs a job once on its own thread, stops it with a flag and an optional wake-up call, and turns
 * work counts into progress that does not fall.
 */
#include "JobBase.h"

#include <algorithm>

namespace outputengine {

bool JobBase::Start() {
  std::lock_guard lock(startLock_);
  if (started_) return false;
  started_ = true;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void JobBase::RequestStop() {
  // Set before the waker runs, so that the wait it wakes finds the stop.
  stop_ = true;
  std::lock_guard lock(wakerLock_);
  if (waker_) waker_();
}

void JobBase::SetWaker(std::function<void()> waker) {
  std::lock_guard lock(wakerLock_);
  waker_ = std::move(waker);
}

void JobBase::Shutdown() {
  // Silenced before the join, so that a job still winding down starts no new callback.
  silent_ = true;
  RequestStop();
  std::lock_guard lock(startLock_);
  if (thread_.joinable()) thread_.join();
}

void JobBase::Notify(unsigned code, intptr_t param, int64_t value) {
  if (callback_ && !silent_) callback_(code, param, value, user_);
}

void ProgressMeter::Begin(int64_t total) {
  total_ = std::max<int64_t>(total, 1);
  begin_ = last_ = std::chrono::steady_clock::now();
  lastPercent_ = -1;
}

bool ProgressMeter::Advance(int64_t done, int& percent, int64_t& remaining) {
  const auto now = std::chrono::steady_clock::now();
  percent = static_cast<int>(std::clamp<int64_t>(done * 100 / total_, 0, 100));
  if (percent < lastPercent_) percent = lastPercent_;
  if (percent == lastPercent_ && now - last_ < std::chrono::milliseconds(500)) return false;
  lastPercent_ = percent;
  last_ = now;
  const int64_t elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - begin_).count() / 100;
  // With 25 of 100 done after 10 s, 10 x 75 / 25 = 30 s remain.
  remaining = done > 0 ? static_cast<int64_t>(static_cast<double>(elapsed) * (total_ - done) / done) : 0;
  return true;
}

}  // namespace outputengine
