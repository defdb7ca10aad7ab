// The capture buffer: a ring of the requested size filled from the PCM by a
// thread of the buffer's own, with notification events at byte positions.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "device.h"
#include "win32/sync.h"

namespace dsound {

namespace {

// The 24-bit case is the packed three-byte layout, which agrees with the bits / 8 bytes per sample
// that ValidFormat demands; ALSA's plain S24 format takes four bytes and would break the frame
// size. UNKNOWN marks a width that ValidFormat rejects.
snd_pcm_format_t SampleFormat(WORD bits) {
  switch (bits) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    case 32: return SND_PCM_FORMAT_S32_LE;
    default: return SND_PCM_FORMAT_UNKNOWN;
  }
}

// The derived fields must agree with the basic ones: 16-bit stereo at 44100 Hz needs nBlockAlign 4
// and nAvgBytesPerSec 176400. A format that passes has a nonzero block align, so CreateBuffer and
// Pump can divide by it.
bool ValidFormat(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels > 0 && f.nSamplesPerSec > 0 &&
         SampleFormat(f.wBitsPerSample) != SND_PCM_FORMAT_UNKNOWN &&
         f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8) && f.nAvgBytesPerSec == f.nBlockAlign * f.nSamplesPerSec;
}

bool Allowed(const CaptureDevice& device, const WAVEFORMATEX& f) {
  if (device.formats.empty()) return true;
  return std::any_of(device.formats.begin(), device.formats.end(), [&](const TestCaptureFormat& t) {
    return t.rate == f.nSamplesPerSec && t.bits == f.wBitsPerSample && t.channels == f.nChannels;
  });
}

// Sets the PCM to exactly the format, with about half a second of its own
// buffering so the reading thread may fall behind for a moment.
int Configure(snd_pcm_t* pcm, const WAVEFORMATEX& f) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  int err = snd_pcm_hw_params_any(pcm, hw);
  if (err >= 0) err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (err >= 0) err = snd_pcm_hw_params_set_format(pcm, hw, SampleFormat(f.wBitsPerSample));
  if (err >= 0) err = snd_pcm_hw_params_set_channels(pcm, hw, f.nChannels);
  // Direction 0 accepts this exact rate or fails, so a PCM that can't run at it is turned down
  // rather than captured at a neighbouring rate.
  if (err >= 0) err = snd_pcm_hw_params_set_rate(pcm, hw, f.nSamplesPerSec, 0);
  unsigned bufferTime = 500000;
  unsigned periodTime = 20000;
  // Buffer and period times are only wishes, in microseconds: their results are ignored, and the
  // PCM may settle on near values.
  if (err >= 0) snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferTime, nullptr);
  if (err >= 0) snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodTime, nullptr);
  if (err >= 0) err = snd_pcm_hw_params(pcm, hw);
  return err;
}

// Callers' threads and the Pump thread share this object. mutex_ guards the position, the running
// and looping flags, the notification list and the thread handle; the ring keeps its size for
// life, so its bounds are read without the lock. The object owns the PCM and closes it when the
// last reference goes.
class CaptureBuffer final : public IDirectSoundCaptureBuffer, public IDirectSoundNotify {
 public:
  // The ring starts out silent: unsigned 8-bit samples rest at 0x80, the wider signed ones at 0.
  CaptureBuffer(snd_pcm_t* pcm, const WAVEFORMATEX& format, DWORD bytes, int speed)
      : pcm_(pcm), format_(format), ring_(bytes, format.wBitsPerSample == 8 ? 0x80 : 0), speed_(speed) {
    // Only PCMs without a hardware clock need the system clock's pace.
    const snd_pcm_type_t type = snd_pcm_type(pcm);
    paced_ = type == SND_PCM_TYPE_NULL || type == SND_PCM_TYPE_FILE;
  }

  // One count serves both interfaces, so a reference taken through either keeps the whole object
  // alive.
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (std::memcmp(&iid, &IID_IDirectSoundNotify, sizeof(GUID)) != 0) return DSERR_NOINTERFACE;
    // The pointer handed out carries its own reference, which the caller must release. The cast
    // matters because the notify interface is the second base and lies at a different address from
    // the first.
    AddRef();
    *out = static_cast<IDirectSoundNotify*>(this);
    return DS_OK;
  }

  // The list is checked in full before anything changes, so one bad entry leaves the old positions
  // in force. The entries are copied, and a count of 0 clears them.
  HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) override {
    if (count > 0 && !positions) return DSERR_INVALIDPARAM;
    for (DWORD i = 0; i < count; ++i)
      if (positions[i].dwOffset >= ring_.size() || !positions[i].hEventNotify) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return DSERR_INVALIDCALL;
    notifications_.assign(positions, positions + count);
    return DS_OK;
  }

  HRESULT GetCurrentPosition(DWORD* capturePosition, DWORD* readPosition) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (capturePosition) *capturePosition = writePos_;
    if (readPosition) *readPosition = writePos_;
    return DS_OK;
  }

  // Hands out pointers straight into the ring, without copying. With a 1000-byte ring, offset 900
  // and 300 bytes give 100 bytes at 900 and 200 at the start. A caller that passes no region2 gets
  // only the first part, and bytes2 is then 0.
  HRESULT Lock(DWORD offset, DWORD bytes, void** region1, DWORD* bytes1, void** region2, DWORD* bytes2,
               DWORD flags) override {
    const DWORD size = DWORD(ring_.size());
    if (flags & DSCBLOCK_ENTIREBUFFER) bytes = size;
    if (!region1 || !bytes1 || offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    const DWORD first = std::min(bytes, size - offset);
    *region1 = ring_.data() + offset;
    *bytes1 = first;
    if (region2) *region2 = first < bytes ? ring_.data() : nullptr;
    if (bytes2) *bytes2 = region2 ? bytes - first : 0;
    return DS_OK;
  }

  HRESULT Unlock(void* region1, DWORD, void*, DWORD) override {
    return region1 >= ring_.data() && region1 < ring_.data() + ring_.size() ? DS_OK : DSERR_INVALIDPARAM;
  }

  HRESULT Start(DWORD flags) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return DS_OK;
    if (snd_pcm_prepare(pcm_) < 0 || snd_pcm_start(pcm_) < 0) return DSERR_GENERIC;
    // writePos_ is not reset, so capture resumes where the last run left off.
    looping_ = (flags & DSCBSTART_LOOPING) != 0;
    running_ = true;
    stop_ = false;
    pump_ = std::thread([this] { Pump(); });
    return DS_OK;
  }

  HRESULT Stop() override {
    std::thread pump;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      running_ = false;
      pump.swap(pump_);
    }
    // Join only after the mutex is released: Pump takes it on each round and in Advance, so
    // waiting with it held would deadlock. The PCM is dropped after the join, when no read can be
    // under way.
    if (pump.joinable()) pump.join();
    snd_pcm_drop(pcm_);
    return DS_OK;
  }

 private:
  ~CaptureBuffer() override {
    Stop();
    snd_pcm_close(pcm_);
  }

  // Reads what the PCM has into the ring up to its end, then wraps; each
  // notification position the write position passes signals its event.
  void Pump() {
    const int frameBytes = format_.nBlockAlign;
    const DWORD size = DWORD(ring_.size());
    const auto begin = std::chrono::steady_clock::now();
    int64_t framesRead = 0;
    while (!stop_) {
      DWORD pos;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        pos = writePos_;
      }
      // Reading no further than the ring's end keeps each read in one piece, which Advance relies
      // on.
      snd_pcm_sframes_t want = (size - pos) / frameBytes;
      if (paced_) {
        const auto elapsed = std::chrono::steady_clock::now() - begin;
        // Frames due since the start: at 44100 Hz and speed 1, 10 ms make 441; with 400 already
        // read, at most 41 are asked for now.
        const int64_t due =
            std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * format_.nSamplesPerSec * speed_ /
            1000000;
        if (due <= framesRead) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        want = std::min<snd_pcm_sframes_t>(want, due - framesRead);
      }
      // Read without the mutex, so position queries need not wait for the PCM. Only this thread
      // moves writePos_, so pos still holds.
      const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, ring_.data() + pos, snd_pcm_uframes_t(want));
      if (got == -EAGAIN || got == 0) {
        // The PCM is opened non-blocking; the 20 ms limit lets the loop look at stop_ again even
        // when no sound arrives.
        snd_pcm_wait(pcm_, 20);
        continue;
      }
      if (got < 0) {
        // An overrun loses sound but not the capture; anything else ends it.
        if (snd_pcm_recover(pcm_, int(got), 1) < 0 || snd_pcm_start(pcm_) < 0) break;
        continue;
      }
      framesRead += got;
      Advance(pos, DWORD(got) * frameBytes);
    }
  }

  void Advance(DWORD from, DWORD bytes) {
    const DWORD size = DWORD(ring_.size());
    std::vector<HANDLE> signal;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The range is half open: 40 bytes from 960 signal offsets 960 to 999, and in a 1000-byte
      // ring the position then becomes 0.
      for (const DSBPOSITIONNOTIFY& n : notifications_)
        if (n.dwOffset >= from && n.dwOffset < from + bytes) signal.push_back(n.hEventNotify);
      writePos_ = (from + bytes) % size;
      if (writePos_ == 0 && !looping_) {
        stop_ = true;
        running_ = false;
      }
    }
    // Signalled after the position is stored and the mutex released, so a woken thread can query
    // the new position at once.
    for (HANDLE h : signal) SetEvent(h);
  }

  std::atomic<ULONG> refs_{1};
  snd_pcm_t* const pcm_;
  const WAVEFORMATEX format_;
  std::vector<BYTE> ring_;
  const int speed_;
  bool paced_ = false;

  std::mutex mutex_;
  DWORD writePos_ = 0;
  bool running_ = false;
  bool looping_ = false;
  std::atomic<bool> stop_{false};
  std::vector<DSBPOSITIONNOTIFY> notifications_;
  std::thread pump_;
};

}  // namespace

HRESULT CreateBuffer(const CaptureDevice& device, const DSCBUFFERDESC* desc, IDirectSoundCaptureBuffer** out) {
  if (!desc || desc->dwSize != sizeof(DSCBUFFERDESC) || !desc->lpwfxFormat || desc->dwFXCount != 0)
    return DSERR_INVALIDPARAM;
  const WAVEFORMATEX& format = *desc->lpwfxFormat;
  if (!ValidFormat(format)) return DSERR_BADFORMAT;
  // Must follow ValidFormat, which rules out a zero block align.
  if (desc->dwBufferBytes == 0 || desc->dwBufferBytes % format.nBlockAlign != 0) return DSERR_INVALIDPARAM;
  if (!Allowed(device, format)) return DSERR_BADFORMAT;
  snd_pcm_t* pcm = nullptr;
  const int err = OpenCapturePcm(device, &pcm, SND_PCM_NONBLOCK);
  if (err < 0) return err == -EBUSY ? DSERR_ALLOCATED : DSERR_NODRIVER;
  if (Configure(pcm, format) < 0) {
    // No buffer object owns the PCM yet, so it is closed here.
    snd_pcm_close(pcm);
    return DSERR_BADFORMAT;
  }
  *out = new CaptureBuffer(pcm, format, desc->dwBufferBytes, device.speed);
  return DS_OK;
}

}  // namespace dsound
