#pragma once
// Transition frames between two held pictures, rendered ahead of their turn
// on Qt's pool threads. Such a frame depends only on the two pictures, the
// transition and its position, so several positions render at once, each
// on one thread, while the puller takes them in order: a transition at a
// large size then runs on as many cores as are free instead of one.
#include <cstdint>
#include <memory>
#include <vector>

#include "VideoFrame.h"

namespace timeline {

// Everything a transition frame is made of besides its position.
struct TransitionInputs {
  const void* fromClip = nullptr;
  const void* toClip = nullptr;
  uint64_t fromPicture = 0, toPicture = 0;  // held pictures (never 0)
  int32_t id = 0;
  int64_t duration = 0;
  int32_t width = 0, height = 0;
  bool operator==(const TransitionInputs&) const = default;
};

class TransitionAhead {
 public:
  TransitionAhead();
  // Renders under way end on their own; nothing waits for them.
  ~TransitionAhead();
  TransitionAhead(const TransitionAhead&) = delete;
  TransitionAhead& operator=(const TransitionAhead&) = delete;

  // How many positions are rendered ahead at most: none on one core or
  // with splitting off (see rowslices::SetSplitting).
  static int Depth();

  // Copies the frame rendered ahead for position into frame, laid over
  // black, waiting for its render when under way, and drops what was
  // rendered for earlier positions or other inputs. False (frame untouched)
  // when there is none: the caller makes the frame itself.
  bool Take(const TransitionInputs& inputs, int64_t position, const tagVideoFrame& frame);
  // Starts rendering those of positions not yet rendered or under way; for
  // new inputs, the two pictures are copied first (their buffers may change
  // meanwhile).
  void Plan(const TransitionInputs& inputs, const tagVideoFrame& from, const tagVideoFrame& to,
            const std::vector<int64_t>& positions);
  // Forgets everything (ending the copies once the renders under way end).
  void Drop();

 private:
  struct Job;
  struct Pictures;
  void DropJobs(int64_t before);

  TransitionInputs inputs_;
  std::shared_ptr<Pictures> pictures_;
  std::vector<std::shared_ptr<Job>> jobs_;
};

}  // namespace timeline
