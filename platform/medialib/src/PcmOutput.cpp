// Sound output for the player: ALSA when a device opens, else a silent
// output timed by the steady clock (ALSA's own null device is not paced).
#include "PcmOutput.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "StreamPreview.h"
#include "qvlog.h"

namespace medialib {

namespace {

constexpr int kFrameBytes = kPreviewChannels * kPreviewBits / 8;

// Keeps time by arithmetic alone: Write adds to the byte count and Heard works out from the clock
// how many of those bytes have gone by. The data itself is ignored.
class SilentOutput : public PcmOutput {
 public:
  int Writable() override { return paused_ ? 0 : 1 << 20; }

  void Write(const unsigned char*, int bytes) override {
    if (bytes <= 0) return;
    const auto now = Clock::now();
    if (!paused_) {
      // Starting, or starved: the pace restarts from the new bytes.
      const int64_t heard = Heard(now);
      // Heard is capped at the old total here, since written_ grows below. Without the new anchor,
      // the idle time since the last byte would count as playing time and the new bytes would be
      // heard at once.
      if (!running_ || heard >= written_) {
        heardAtAnchor_ = heard;
        anchor_ = now;
        running_ = true;
      }
    }
    written_ += bytes;
  }

  int64_t Played() override { return Heard(Clock::now()); }

  void Pause() override {
    if (paused_) return;
    // Must come before running_ is cleared, as Heard then returns the stored count and the time
    // since the anchor would be lost.
    heardAtAnchor_ = Heard(Clock::now());
    running_ = false;
    paused_ = true;
  }

  void Resume() override {
    if (!paused_) return;
    paused_ = false;
    anchor_ = Clock::now();
    // With nothing left unheard the clock stays stopped, and the next Write sets the anchor.
    running_ = written_ > heardAtAnchor_;
  }

  void Reset() override {
    written_ = 0;
    heardAtAnchor_ = 0;
    running_ = false;
    paused_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;

  // Elapsed time becomes bytes, rounded down to whole sample frames and capped at what was
  // written. With 1000 heard at the anchor, 4000 written and time for 5000 more, the answer is
  // 4000.
  int64_t Heard(Clock::time_point now) const {
    if (!running_) return heardAtAnchor_;
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - anchor_).count();
    const int64_t bytes = ns * kPreviewByteRate / 1000000000 / kFrameBytes * kFrameBytes;
    return std::min(written_, heardAtAnchor_ + bytes);
  }

  bool running_ = false;
  bool paused_ = false;
  int64_t heardAtAnchor_ = 0;
  Clock::time_point anchor_{};
};

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Owns the device handle. The destructor drops what is queued, so closing does not wait for it to
// play.
class AlsaOutput : public PcmOutput {
 public:
  // Takes an opened, configured device.
  AlsaOutput(snd_pcm_t* pcm, int bufferBytes) : pcm_(pcm), bufferBytes_(bufferBytes) {}
  ~AlsaOutput() override {
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }

  int Writable() override {
    if (paused_) return 0;
    const snd_pcm_sframes_t avail = Avail();
    return int(std::min<int64_t>(avail, bufferBytes_ / kFrameBytes)) * kFrameBytes;
  }

  void Write(const unsigned char* data, int bytes) override {
    bytes -= bytes % kFrameBytes;
    if (bytes <= 0 || paused_) return;
    int done = 0;
    // The device is non-blocking, so -EAGAIN means its buffer is full. Other errors are recovered
    // and retried, within four calls in all.
    for (int attempts = 0; done < bytes && attempts < 4; ++attempts) {
      const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data + done, (bytes - done) / kFrameBytes);
      if (n == -EAGAIN) break;
      if (n < 0) {
        if (snd_pcm_recover(pcm_, int(n), 1) < 0) break;
        continue;
      }
      done += int(n) * kFrameBytes;
    }
    // What the device would not take is counted as heard at once: the clock
    // must not wait for bytes that never play.
    written_ += bytes;
    Remember(data, done);
  }

  int64_t Played() override {
    if (paused_) return written_;
    const snd_pcm_sframes_t avail = Avail();
    const int64_t queued = std::max<int64_t>(0, bufferBytes_ - int64_t(avail) * kFrameBytes);
    // Played is what was written less what is still queued: 50000 written, a 40000 byte buffer
    // with room for 16000, so 24000 queued and 26000 heard. The lower bound keeps the clock from
    // running backwards.
    played_ = std::clamp<int64_t>(written_ - queued, played_, written_);
    return played_;
  }

  // The drop discards the device's queue, so its unheard bytes are first copied from the end of
  // history_. With 50000 written and 26000 heard, tail_ takes up to 24000 bytes and both counts
  // become 26000; Resume's Write counts the tail again.
  void Pause() override {
    if (paused_) return;
    const int64_t heard = Played();
    const int64_t unheard = std::min<int64_t>(written_ - heard, int64_t(history_.size()));
    tail_.assign(history_.end() - unheard, history_.end());
    snd_pcm_drop(pcm_);
    written_ = heard;
    played_ = heard;
    paused_ = true;
  }

  void Resume() override {
    if (!paused_) return;
    // Cleared before the Write below, which ignores data while paused. A dropped device also needs
    // preparing before it accepts any.
    paused_ = false;
    snd_pcm_prepare(pcm_);
    history_.clear();
    std::vector<unsigned char> tail;
    tail.swap(tail_);
    Write(tail.data(), int(tail.size()));
  }

  void Reset() override {
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
    written_ = played_ = 0;
    history_.clear();
    tail_.clear();
    paused_ = false;
  }

 private:
  snd_pcm_sframes_t Avail() {
    snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
    if (avail < 0) {
      // An underrun: everything queued has been heard.
      snd_pcm_recover(pcm_, int(avail), 1);
      avail = snd_pcm_avail_update(pcm_);
    }
    // If recovery fails too, the buffer is taken as full: Writable gives 0.
    return std::max<snd_pcm_sframes_t>(avail, 0);
  }

  // Keeps the bytes still queued in the device, so a pause can give them
  // back to the next run.
  void Remember(const unsigned char* data, int bytes) {
    history_.insert(history_.end(), data, data + bytes);
    // The device queues at most one buffer, so older bytes are no longer needed.
    if (history_.size() > size_t(bufferBytes_))
      history_.erase(history_.begin(), history_.end() - bufferBytes_);
  }

  snd_pcm_t* pcm_;
  int bufferBytes_;
  int64_t played_ = 0;
  bool paused_ = false;
  std::vector<unsigned char> history_;
  std::vector<unsigned char> tail_;
};

std::unique_ptr<PcmOutput> OpenAlsa(const char* device) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { snd_lib_error_set_handler(QuietAlsa); });
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  snd_pcm_uframes_t buffer = 0, period = 0;
  snd_pcm_sw_params_t* sw = nullptr;
  // Allows ALSA to resample and asks for 250000 microseconds of latency. The buffer size actually
  // granted is read back, in sample frames. The chain stops at the first failure, so sw is
  // allocated only if ok is true.
  bool ok = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, kPreviewChannels,
                               kPreviewSampleRate, 1, 250000) == 0 &&
            snd_pcm_get_params(pcm, &buffer, &period) == 0 && buffer > 0 && snd_pcm_sw_params_malloc(&sw) == 0;
  if (ok) {
    // Start with the first bytes: the player never fills the whole buffer.
    ok = snd_pcm_sw_params_current(pcm, sw) == 0 && snd_pcm_sw_params_set_start_threshold(pcm, sw, 1) == 0 &&
         snd_pcm_sw_params(pcm, sw) == 0;
    snd_pcm_sw_params_free(sw);
  }
  if (!ok) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaOutput>(pcm, int(buffer) * kFrameBytes);
}

}  // namespace

std::unique_ptr<PcmOutput> OpenPcmOutput(const char* alsaDevice) {
  if (auto alsa = OpenAlsa(alsaDevice ? alsaDevice : "default")) return alsa;
  return OpenSilentOutput();
}

std::unique_ptr<PcmOutput> OpenSilentOutput() { return std::make_unique<SilentOutput>(); }

// SilentOutput is local to this file, so callers cannot test for the type themselves.
bool IsSilentOutput(const PcmOutput& output) { return dynamic_cast<const SilentOutput*>(&output) != nullptr; }

}  // namespace medialib
