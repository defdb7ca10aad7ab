#pragma once
// One capture device as the layer knows it: how its PCM is opened, and what
// a test configuration adds to it.
#include <alsa/asoundlib.h>

#include <memory>
#include <string>
#include <vector>

#include "dsound/dsound.h"

namespace dsound {

struct CaptureDevice {
  GUID guid{};
  bool reportGuid = true;
  std::u16string description;
  std::u16string module;
  std::string pcmName;
  std::shared_ptr<snd_config_t> config;  // null: the system's configuration
  std::vector<TestCaptureFormat> formats;
  int speed = 1;
};

// Opens the device's PCM for capture (mode as snd_pcm_open's), ALSA's own
// error printing silenced; a negative ALSA error on failure.
int OpenCapturePcm(const CaptureDevice& device, snd_pcm_t** pcm, int mode);

// Makes a capture buffer over an opened capture object's device.
HRESULT CreateBuffer(const CaptureDevice& device, const DSCBUFFERDESC* desc, IDirectSoundCaptureBuffer** out);

}  // namespace dsound
