// The stream preview player: one thread per player pulls frames and PCM
// from the source, times them on the sound output's clock and shows them.
#include "StreamPreview.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "PcmOutput.h"
#include "PreviewSurface.h"
#include "VideoFrame.h"

CStreamSource::~CStreamSource() = default;
void CStreamSource::Notify(int, int64_t) {}
int CStreamSource::SeekProc(int64_t) { return 1; }

namespace medialib {

namespace {
using Clock = std::chrono::steady_clock;

constexpr int64_t kUnitsPerSecond = 10000000;
constexpr int kAudioRequest = 8192;
// Sound kept queued ahead of the clock, and how often it is topped up.
constexpr int64_t kAudioLead = kPreviewByteRate / 5;
constexpr auto kRefillPeriod = std::chrono::milliseconds(20);
const unsigned char kSilence[kAudioRequest] = {};

int64_t BytesToUnits(int64_t bytes) { return bytes * kUnitsPerSecond / kPreviewByteRate; }
}  // namespace

enum class Want { Stop, Pause, Play };

struct PlayerCore {
  CStreamSource* source = nullptr;
  std::unique_ptr<PreviewSurface> surface;
  std::unique_ptr<PcmOutput> output;  // taken by the thread; null: the sound output

  std::mutex lock;
  std::condition_variable wake;
  // Requests, under lock.
  Want want = Want::Stop;
  bool stopRequested = false;
  bool seekRequested = false;
  int64_t seekTo = 0;
  uint64_t serial = 0;  // counts requests, so the thread can tell a new Play from an old one
  bool quit = false;
  bool running = false;  // a thread was started
  std::atomic<bool> quitting{false};

  std::thread thread;

  // Leaves a request; false without a thread. Nothing of the player is
  // touched after the lock is released: a notice handler may be deleting it.
  bool Request(const auto& change) {
    std::lock_guard<std::mutex> g(lock);
    if (!running) return false;
    change();
    ++serial;
    wake.notify_all();
    return true;
  }
};

namespace {

// Everything the player's thread owns.
class Playback {
 public:
  explicit Playback(PlayerCore& core)
      : c_(core),
        out_(core.output ? std::move(core.output) : OpenPcmOutput()),
        audio_(std::make_unique<tagAudioFrame>()) {}
  ~Playback() { freeFrame(frame_); }

  void Loop() {
    for (;;) {
      Requests r;
      if (!TakeRequests(r)) return;
      if (!Apply(r)) return;
      if (mode_ == Mode::Playing && !Step()) return;
    }
  }

 private:
  enum class Mode { Stopped, Playing, Paused };
  struct Requests {
    bool stop = false, seek = false;
    int64_t seekTo = 0;
    Want want = Want::Stop;
    uint64_t serial = 0;
  };

  bool Quit() const { return c_.quitting.load(std::memory_order_acquire); }

  // Waits for a request, or until the next thing to do while playing.
  bool TakeRequests(Requests& r) {
    std::unique_lock<std::mutex> g(c_.lock);
    auto pending = [&] { return c_.quit || c_.serial != applied_; };
    if (mode_ == Mode::Playing)
      c_.wake.wait_until(g, wakeAt_, pending);
    else
      c_.wake.wait(g, pending);
    if (c_.quit) return false;
    r.stop = std::exchange(c_.stopRequested, false);
    r.seek = std::exchange(c_.seekRequested, false);
    r.seekTo = c_.seekTo;
    r.want = c_.want;
    r.serial = applied_ = c_.serial;
    return true;
  }

  bool Apply(const Requests& r) {
    if (r.stop) {
      mode_ = Mode::Stopped;
      Restart(0);
    }
    if (r.seek) {
      ReadSourceFacts();
      c_.source->SeekProc(r.seekTo);
      if (Quit()) return false;
      Restart(r.seekTo);
      if (mode_ != Mode::Playing && r.want != Want::Play) {
        // Show where the seek landed; the frame opens the next run.
        if (videoValid_ && !PullVideo()) return false;
        if (pending_) c_.surface->Show(frame_);
      }
    }
    switch (r.want) {
      case Want::Play:
        if (mode_ == Mode::Stopped) {
          if (!r.seek) ReadSourceFacts();
          if (videoEnded_ && !pending_) Restart(lastEnd_);
        }
        if (mode_ != Mode::Playing) out_->Resume();
        mode_ = Mode::Playing;
        wakeAt_ = Clock::now();
        break;
      case Want::Pause:
        if (mode_ == Mode::Playing) {
          out_->Pause();
          mode_ = Mode::Paused;
        }
        break;
      case Want::Stop:
        mode_ = Mode::Stopped;
        break;
    }
    return true;
  }

  void ReadSourceFacts() {
    videoValid_ = c_.source->VideoValidate();
    audioValid_ = c_.source->AudioValidate();
    const int rate = c_.source->GetFrameRate();
    frameDuration_ = kUnitsPerSecond / (rate > 0 && rate <= 1000 ? rate : 10);
  }

  // A new run from time t: nothing queued, nothing pending.
  void Restart(int64_t t) {
    out_->Reset();
    base_ = t;
    lastEnd_ = t;
    framesPulled_ = 0;
    shownThisRun_ = false;
    pending_ = false;
    videoEnded_ = audioEnded_ = false;
  }

  int64_t Now() { return base_ + BytesToUnits(out_->Played()); }

  // One round while playing: top up the sound, pull, show and end the
  // video. False when the player is being destroyed.
  bool Step() {
    if (!FillAudio()) return false;
    if (videoValid_ && !pending_ && !videoEnded_ && !PullVideo()) return false;
    int64_t now = Now();
    if (pending_ && pendingDue_ <= now) {
      // A frame more than a frame late is dropped to catch up, unless the
      // picture has not changed for a frame period: a machine too slow for
      // every frame still shows as many as it can.
      const bool late = now >= pendingDue_ + frameDuration_;
      if (!late || !shownThisRun_ || now - shownAt_ >= frameDuration_) {
        c_.surface->Show(frame_);
        shownThisRun_ = true;
        shownAt_ = now;
      }
      pending_ = false;
      lastEnd_ = frame_.start + frameDuration_;
      c_.source->Notify(kStreamNoticePosition, frame_.start);
      if (Quit()) return false;
      if (!pending_ && !videoEnded_ && videoValid_ && !PullVideo()) return false;
      now = Now();
    }
    const bool ended = videoValid_ ? videoEnded_ && !pending_ && now >= endAt_
                                   : !audioValid_ || (audioEnded_ && now >= endAt_);
    if (ended) return End();
    const int64_t untilDue = pending_ ? pendingDue_ - now : videoEnded_ ? endAt_ - now : INT64_MAX;
    wakeAt_ = Clock::now() + std::min<std::chrono::microseconds>(kRefillPeriod,
                                                                std::chrono::microseconds(std::max<int64_t>(untilDue, 0) / 10));
    return true;
  }

  bool FillAudio() {
    while (out_->Written() - out_->Played() < kAudioLead) {
      const int room = out_->Writable() & ~3;
      if (room <= 0) break;
      const int ask = std::min(room, kAudioRequest);
      if (!audioValid_ || audioEnded_) {
        out_->Write(kSilence, ask);
        continue;
      }
      audio_->valid = ask;
      audio_->start = base_ + BytesToUnits(out_->Written());
      const bool ok = c_.source->GetNextAudioFrame(*audio_);
      if (Quit()) return false;
      if (!ok) {
        audioEnded_ = true;
        if (!videoValid_) endAt_ = base_ + BytesToUnits(out_->Written());
        continue;
      }
      const int got = std::clamp(audio_->valid, 0, kAudioFrameDataSize) & ~3;
      // A source that delivers nothing still moves the clock on.
      if (got > 0)
        out_->Write(audio_->data, got);
      else
        out_->Write(kSilence, ask);
    }
    return true;
  }

  // Pulls the next frame into frame_; false when the player is being
  // destroyed.
  bool PullVideo() {
    int w = 0, h = 0;
    c_.surface->FrameSize(w, h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    const bool sized = frame_.bits ? (frame_.width == w && frame_.height == h) || reallocFrame(frame_, w, h)
                                   : mallocFrame(frame_, w, h);
    if (!sized) {
      videoEnded_ = true;
      endAt_ = base_ + framesPulled_ * frameDuration_;
      return true;
    }
    std::memset(frame_.bits, 0, size_t(frame_.pitch) * frame_.height);
    const int64_t due = base_ + framesPulled_ * frameDuration_;
    frame_.start = due;
    frame_.end = due + frameDuration_;
    const bool ok = c_.source->GetNextVideoFrame(frame_);
    if (Quit()) return false;
    if (ok) {
      pending_ = true;
      pendingDue_ = due;
      ++framesPulled_;
    } else {
      videoEnded_ = true;
      endAt_ = due;
    }
    return true;
  }

  bool End() {
    mode_ = Mode::Stopped;
    out_->Reset();
    {
      // Stop unless someone asked for something since: a notice handler
      // may start the next run.
      std::lock_guard<std::mutex> g(c_.lock);
      if (c_.serial == applied_) c_.want = Want::Stop;
    }
    c_.source->Notify(kStreamNoticeEnd, lastEnd_);
    return !Quit();
  }

  PlayerCore& c_;
  std::unique_ptr<PcmOutput> out_;
  std::unique_ptr<tagAudioFrame> audio_;
  tagVideoFrame frame_{};
  uint64_t applied_ = 0;
  Mode mode_ = Mode::Stopped;
  Clock::time_point wakeAt_{};

  bool videoValid_ = false, audioValid_ = false;
  int64_t frameDuration_ = kUnitsPerSecond / 10;
  int64_t base_ = 0;          // source time at the first byte of sound of this run
  int64_t framesPulled_ = 0;  // in this run
  bool pending_ = false;      // frame_ holds a frame not yet shown
  int64_t pendingDue_ = 0;
  bool shownThisRun_ = false;  // a frame of this run was drawn, at player time shownAt_
  int64_t shownAt_ = 0;
  bool videoEnded_ = false, audioEnded_ = false;
  int64_t endAt_ = 0;    // player time at which the run ends
  int64_t lastEnd_ = 0;  // end of the last frame shown, in the source's time
};

}  // namespace
}  // namespace medialib

using medialib::PlayerCore;
using medialib::Want;

CStreamPreview::CStreamPreview(CStreamSource* source, HWND window)
    : CStreamPreview(source, medialib::CreatePreviewSurface(window), nullptr) {}

CStreamPreview::CStreamPreview(CStreamSource* source, std::unique_ptr<medialib::PreviewSurface> surface,
                               std::unique_ptr<medialib::PcmOutput> output)
    : core_(std::make_shared<PlayerCore>()) {
  core_->source = source;
  core_->surface = surface ? std::move(surface) : medialib::CreateHeadlessSurface();
  core_->output = std::move(output);
  if (!source) return;
  // The thread touches the source only once asked to: the source may still
  // be under construction.
  core_->running = true;
  core_->thread = std::thread([core = core_] { medialib::Playback(*core).Loop(); });
}

CStreamPreview::~CStreamPreview() {
  core_->quitting.store(true, std::memory_order_release);
  core_->Request([&] { core_->quit = true; });
  if (!core_->running) return;
  // From the player's own thread (a notice handler deleting its player) the
  // thread ends once the handler returns.
  if (core_->thread.get_id() == std::this_thread::get_id())
    core_->thread.detach();
  else
    core_->thread.join();
}

bool CStreamPreview::Play() {
  return core_->Request([&] { core_->want = Want::Play; });
}

bool CStreamPreview::Pause() {
  return core_->Request([&] { core_->want = Want::Pause; });
}

bool CStreamPreview::Stop() {
  return core_->Request([&] {
    core_->want = Want::Stop;
    core_->stopRequested = true;
  });
}

bool CStreamPreview::Seek(int64_t position) {
  return core_->Request([&] {
    core_->seekRequested = true;
    core_->seekTo = position;
  });
}

void CStreamPreview::SetPlayerBackground(const WCHAR* path, int bandColor, int keepAspect) {
  core_->surface->SetBackground(path, static_cast<unsigned>(bandColor), keepAspect != 0);
}
