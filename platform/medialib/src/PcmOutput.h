#pragma once
// The player's sound output and clock: PCM of the preview format goes to an
// ALSA device, or to a silent output that consumes it in real time. The
// bytes heard so far are the player's clock.
#include <cstdint>
#include <memory>

#include "win32/wintypes.h"

namespace medialib {

class PcmOutput {
 public:
  virtual ~PcmOutput() = default;
  // Bytes that can be written now without waiting.
  virtual int Writable() = 0;
  virtual void Write(const unsigned char* data, int bytes) = 0;
  // Bytes written, and bytes heard, since the last Reset.
  int64_t Written() const { return written_; }
  virtual int64_t Played() = 0;
  // Pause keeps every byte not yet heard; Resume plays on from there.
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // Drops what is not yet heard; both counts start again from 0.
  virtual void Reset() = 0;

 protected:
  int64_t written_ = 0;
};

// The ALSA device when it opens (null device: "default"), else the silent
// output. Never fails.
QV_API std::unique_ptr<PcmOutput> OpenPcmOutput(const char* alsaDevice = nullptr);
// The silent output on its own.
QV_API std::unique_ptr<PcmOutput> OpenSilentOutput();
// Whether an output is the silent one.
QV_API bool IsSilentOutput(const PcmOutput& output);

}  // namespace medialib
