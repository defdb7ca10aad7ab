#pragma once
// What a test player reported: the events in order, and a wait for one.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "QVPlayerEx.h"
#include "VideoFrame.h"

struct PlayerEvents {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<unsigned, int64_t>> events;
  std::vector<std::pair<int, int>> frameSizes;
  bool closed = false;      // set once the player is destroyed
  int lateCallbacks = 0;    // callbacks after that

  static void QV_STDCALL OnEvent(unsigned code, int64_t value, void* user) {
    auto* self = static_cast<PlayerEvents*>(user);
    std::lock_guard<std::mutex> g(self->lock);
    if (self->closed) ++self->lateCallbacks;
    self->events.emplace_back(code, value);
    self->changed.notify_all();
  }
  static int QV_STDCALL OnFrame(tagVideoFrame* frame, void* user) {
    auto* self = static_cast<PlayerEvents*>(user);
    std::lock_guard<std::mutex> g(self->lock);
    if (self->closed) ++self->lateCallbacks;
    self->frameSizes.emplace_back(frame->width, frame->height);
    return -1;
  }

  tagPlayerCreateInfo Record(HWND window = nullptr, uint32_t background = 0xFFE8E8E8) {
    return {window, &OnFrame, this, &OnEvent, this, background};
  }
  // Waits for the count-th event with this code (a generous limit only
  // against a hang).
  bool WaitFor(unsigned code, int count = 1) {
    std::unique_lock<std::mutex> g(lock);
    return changed.wait_for(g, std::chrono::seconds(60), [&] { return Count(code) >= count; });
  }
  int Count(unsigned code) const {
    int n = 0;
    for (const auto& e : events) n += e.first == code;
    return n;
  }
  void Close() {
    std::lock_guard<std::mutex> g(lock);
    closed = true;
  }
};
