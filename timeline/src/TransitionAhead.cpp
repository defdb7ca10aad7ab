/*
 * Renders transition frames on Qt's global thread pool before they are needed. Plan copies the two
 * held pictures and starts one job per position; Take collects a finished or running job, or
 * claims back one not yet begun so that its caller makes the frame. The claimed flag decides who
 * renders, and the job's lock and condition variable pass the result across. The members
 * themselves have no lock, so Take, Plan and Drop must not run at the same time on one object.
 * Running jobs keep their pictures alive through shared pointers.
 */
#include "TransitionAhead.h"

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "OverBlack.h"
#include "QVTransition.h"
#include "RowSlices.h"

namespace timeline {

namespace {

constexpr int kMostAhead = 4;  // each a frame-sized buffer

struct FrameBuffer : tagVideoFrame {
  FrameBuffer() : tagVideoFrame{} {}
  ~FrameBuffer() { freeFrame(*this); }
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;
};

const unsigned char* Row(const tagVideoFrame& f, int y) { return f.bits + static_cast<ptrdiff_t>(y) * f.pitch; }

}  // namespace

// The two pictures of one set of inputs, and the result buffers their
// renders reuse.
struct TransitionAhead::Pictures {
  TransitionInputs inputs;
  FrameBuffer from, to;
  std::mutex lock;
  std::vector<std::unique_ptr<FrameBuffer>> spare;

  // Reuses a spare buffer when there is one and returns null when a new one can't be allocated.
  // The allocation runs outside the lock, so other renders need not wait for it.
  std::unique_ptr<FrameBuffer> Buffer() {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (!spare.empty()) {
        std::unique_ptr<FrameBuffer> b = std::move(spare.back());
        spare.pop_back();
        return b;
      }
    }
    auto b = std::make_unique<FrameBuffer>();
    return mallocFrame(*b, inputs.width, inputs.height) ? std::move(b) : nullptr;
  }
  void GiveBack(std::unique_ptr<FrameBuffer> b) {
    std::lock_guard<std::mutex> hold(lock);
    spare.push_back(std::move(b));
  }
};

// One position: rendered by whichever claims it first, a pool thread or
// the puller (which then makes the frame itself).
struct TransitionAhead::Job {
  int64_t position = 0;
  std::atomic<bool> claimed{false};
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  std::unique_ptr<FrameBuffer> result;  // set when rendered

  static void Render(const std::shared_ptr<Pictures>& p, const std::shared_ptr<Job>& job) {
    // The first to set the flag wins. If Take or DropJobs came earlier, the job ends here without
    // setting done, and nobody waits for it.
    if (job->claimed.exchange(true)) return;
    std::unique_ptr<FrameBuffer> out = p->Buffer();
    if (out) {
      tagTransitionFrames frames{&p->from, &p->to, out.get()};
      tagTransitionParam param{p->inputs.id, p->inputs.duration, job->position};
      if (OrvoDoTransition(&frames, &param) == 1) {
        for (int y = 0; y < out->height; ++y)
          RowOverBlack(reinterpret_cast<uint32_t*>(out->bits + static_cast<ptrdiff_t>(y) * out->pitch), out->width);
      } else {
        // The move leaves out null, so a failed transition ends as a null result, which Take
        // answers with false.
        p->GiveBack(std::move(out));
      }
    }
    // Reached after a failure too: without done and the notification, a Take already waiting for
    // this job would never return.
    std::lock_guard<std::mutex> hold(job->lock);
    job->result = std::move(out);
    job->done = true;
    job->ended.notify_all();
  }
};

TransitionAhead::TransitionAhead() = default;
TransitionAhead::~TransitionAhead() { Drop(); }

int TransitionAhead::Depth() {
  if (!rowslices::Splitting()) return 0;
  // One thread is left out of the count: 8 band threads give 7, cut to 4; 3 give 2; a single one
  // gives 0.
  return std::clamp(rowslices::BandThreads() - 1, 0, kMostAhead);
}

void TransitionAhead::DropJobs(int64_t before) {
  std::erase_if(jobs_, [before](const std::shared_ptr<Job>& job) {
    if (job->position >= before) return false;
    job->claimed = true;  // one not begun never begins
    return true;
  });
}

void TransitionAhead::Drop() {
  DropJobs(INT64_MAX);
  pictures_.reset();
  inputs_ = {};
}

bool TransitionAhead::Take(const TransitionInputs& inputs, int64_t position, const tagVideoFrame& frame) {
  if (!pictures_ || !(inputs == inputs_)) {
    Drop();
    return false;
  }
  // With jobs at 10, 20 and 30, taking 20 drops 10, removes 20 and keeps 30 for a later call.
  DropJobs(position);
  auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& job) { return job->position == position; });
  if (it == jobs_.end()) return false;
  const std::shared_ptr<Job> job = *it;
  jobs_.erase(it);
  if (!job->claimed.exchange(true)) return false;  // not begun: made by the caller
  std::unique_ptr<FrameBuffer> result;
  {
    std::unique_lock<std::mutex> hold(job->lock);
    job->ended.wait(hold, [&] { return job->done; });
    result = std::move(job->result);
  }
  if (!result || result->width != frame.width || result->height != frame.height) return false;
  // Rows are copied one by one because the two buffers may differ in pitch; just the width * 4
  // bytes of pixels are written.
  rowslices::ForEachBand(frame.height, size_t(frame.width) * 4, [&](int first, int end) {
    for (int y = first; y < end; ++y) std::memcpy(frame.bits + static_cast<ptrdiff_t>(y) * frame.pitch, Row(*result, y), size_t(frame.width) * 4);
  });
  pictures_->GiveBack(std::move(result));
  return true;
}

void TransitionAhead::Plan(const TransitionInputs& inputs, const tagVideoFrame& from, const tagVideoFrame& to,
                           const std::vector<int64_t>& positions) {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool || positions.empty()) return;
  if (!pictures_ || !(inputs == inputs_)) {
    Drop();
    auto p = std::make_shared<Pictures>();
    p->inputs = inputs;
    if (!mallocFrame(p->from, inputs.width, inputs.height) || !mallocFrame(p->to, inputs.width, inputs.height) ||
        !copyFrame(p->from, from) || !copyFrame(p->to, to))
      return;
    p->from.start = from.start;
    p->from.end = from.end;
    p->to.start = to.start;
    p->to.end = to.end;
    // Set only after both copies succeeded. After a failure pictures_ stays null, so Take returns
    // false and the next Plan tries the copies again.
    pictures_ = std::move(p);
    inputs_ = inputs;
  }
  for (int64_t position : positions) {
    // A position given twice, or still waiting from an earlier Plan, gets no second job.
    if (std::any_of(jobs_.begin(), jobs_.end(), [&](const auto& job) { return job->position == position; })) continue;
    auto job = std::make_shared<Job>();
    job->position = position;
    jobs_.push_back(job);
    pool->start([p = pictures_, job] { Job::Render(p, job); });
  }
}

}  // namespace timeline
