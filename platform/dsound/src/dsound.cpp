// Device enumeration and the capture object.
#include <alsa/asoundlib.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "device.h"
#include "win32/wstring.h"

const GUID IID_IDirectSoundNotify = {0xB0210783, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};

namespace dsound {

namespace {

// GUIDs the layer gives its devices: a tag, then the card and device (or
// the test device's index).
constexpr uint32_t kCardGuidTag = 0x51564453;
constexpr uint32_t kTestGuidTag = 0x51564454;

// Takes ALSA's error messages and drops them; the signature has to match ALSA's handler type.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// What enumeration answers with while testing is set. Every field is read and written under mutex;
// outside testing the devices are looked up afresh on each call.
struct Registry {
  std::mutex mutex;
  bool testing = false;
  HRESULT testEnumerateResult = DS_OK;
  std::vector<CaptureDevice> testDevices;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// A null pointer and an all-zero GUID both ask for the default device.
bool IsZero(const GUID* guid) {
  static const GUID zero{};
  return !guid || std::memcmp(guid, &zero, sizeof(GUID)) == 0;
}

CaptureDevice SystemDefault() {
  CaptureDevice d;
  d.reportGuid = false;
  d.description = u"Primary Sound Capture Driver";
  d.pcmName = "default";
  return d;
}

// Probes by opening and closing at once. Non-blocking mode makes a busy device fail right away
// instead of waiting for it. Nothing is held afterwards, so a device that passes can still be
// taken before its buffer opens it.
bool Opens(const CaptureDevice& d) {
  snd_pcm_t* pcm = nullptr;
  if (OpenCapturePcm(d, &pcm, SND_PCM_NONBLOCK) < 0) return false;
  snd_pcm_close(pcm);
  return true;
}

// The system's capture devices: "default" when it opens, then every card's
// capture PCMs.
HRESULT SystemDevices(std::vector<CaptureDevice>& out) {
  // The default goes in only if it opens, and goes first. It reports no GUID, so callers reach it
  // with a null or zero one.
  CaptureDevice primary = SystemDefault();
  if (Opens(primary)) out.push_back(primary);
  int card = -1;
  // snd_card_next moves card on and sets it to -1 after the last one, which ends the loop. A card
  // whose control interface does not open is skipped.
  while (snd_card_next(&card) == 0 && card >= 0) {
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, ("hw:" + std::to_string(card)).c_str(), 0) < 0) continue;
    snd_ctl_card_info_t* cardInfo;
    snd_ctl_card_info_alloca(&cardInfo);
    const std::string cardName = snd_ctl_card_info(ctl, cardInfo) == 0 ? snd_ctl_card_info_get_name(cardInfo) : "";
    int dev = -1;
    while (snd_ctl_pcm_next_device(ctl, &dev) == 0 && dev >= 0) {
      snd_pcm_info_t* info;
      snd_pcm_info_alloca(&info);
      snd_pcm_info_set_device(info, unsigned(dev));
      snd_pcm_info_set_subdevice(info, 0);
      snd_pcm_info_set_stream(info, SND_PCM_STREAM_CAPTURE);
      if (snd_ctl_pcm_info(ctl, info) < 0) continue;  // no capture on this device
      CaptureDevice d;
      // The tag keeps even card 0, device 0 from being the zero GUID that means the default. Card
      // 1, device 2 gives Data2 = 1, Data3 = 2 and the PCM "plughw:1,2"; the GUID therefore
      // changes if ALSA numbers the cards differently.
      d.guid.Data1 = kCardGuidTag;
      d.guid.Data2 = uint16_t(card);
      d.guid.Data3 = uint16_t(dev);
      d.description = win32::FromUtf8(cardName + ": " + snd_pcm_info_get_name(info));
      d.pcmName = "plughw:" + std::to_string(card) + "," + std::to_string(dev);
      d.module = win32::FromUtf8(d.pcmName);
      out.push_back(d);
    }
    snd_ctl_close(ctl);
  }
  return DS_OK;
}

// Copies the test devices out under the lock, or returns the test's failure code with out
// untouched. The system lookup runs after the lock is released, since it opens devices and may be
// slow.
HRESULT CurrentDevices(std::vector<CaptureDevice>& out) {
  Registry& r = TheRegistry();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.testing) {
      if (FAILED(r.testEnumerateResult)) return r.testEnumerateResult;
      out = r.testDevices;
      return DS_OK;
    }
  }
  return SystemDevices(out);
}

class Capture final : public IDirectSoundCapture {
 public:
  explicit Capture(CaptureDevice device) : device_(std::move(device)) {}

  ULONG AddRef() override { return ++refs_; }
  // The count after the decrement is kept in a local, because refs_ is gone once the object has
  // deleted itself. The private destructor leaves this as the way to destroy it.
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT CreateCaptureBuffer(const DSCBUFFERDESC* desc, IDirectSoundCaptureBuffer** out, void* outer) override {
    if (!out || outer) return DSERR_INVALIDPARAM;
    *out = nullptr;
    return CreateBuffer(device_, desc, out);
  }

 private:
  ~Capture() override = default;

  // Starts at 1: the reference handed to the caller of DirectSoundCaptureCreate.
  std::atomic<ULONG> refs_{1};
  // A copy, so switching between test and system devices later does not affect an object already
  // made; a private configuration is kept alive through its shared_ptr.
  const CaptureDevice device_;
};

}  // namespace

int OpenCapturePcm(const CaptureDevice& device, snd_pcm_t** pcm, int mode) {
  static std::once_flag quiet;
  // The handler is global to the ALSA library, so it is set once, before the first open.
  std::call_once(quiet, [] { snd_lib_error_set_handler(QuietAlsa); });
  if (device.config)
    return snd_pcm_open_lconf(pcm, device.pcmName.c_str(), SND_PCM_STREAM_CAPTURE, mode, device.config.get());
  return snd_pcm_open(pcm, device.pcmName.c_str(), SND_PCM_STREAM_CAPTURE, mode);
}

void UseTestCaptureDevices(const TestCaptureSetup& setup) {
  std::vector<CaptureDevice> devices;
  for (size_t i = 0; i < setup.devices.size(); ++i) {
    const TestCaptureDevice& t = setup.devices[i];
    CaptureDevice d;
    if (t.reportGuid) {
      // Numbered from 1: the first test device gets Data2 = 1. A device that reports no GUID keeps
      // the zero one and is reached as the default.
      d.guid.Data1 = kTestGuidTag;
      d.guid.Data2 = uint16_t(i + 1);
    }
    d.reportGuid = t.reportGuid;
    d.description = t.description;
    d.module = t.module;
    d.pcmName = t.pcmName;
    d.formats = t.formats;
    d.speed = t.speed > 0 ? t.speed : 1;
    // A configuration that does not parse leaves the device without one of
    // its own; its PCM name then fails to open like a missing device.
    snd_config_t* top = nullptr;
    snd_input_t* in = nullptr;
    if (snd_config_top(&top) == 0) {
      d.config.reset(top, snd_config_delete);
      if (snd_input_buffer_open(&in, t.config.data(), ssize_t(t.config.size())) == 0) {
        snd_config_load(top, in);
        snd_input_close(in);
      }
    }
    devices.push_back(std::move(d));
  }
  Registry& r = TheRegistry();
  // The list is built before the lock is taken, so other threads see either the old set or the
  // whole new one.
  std::lock_guard<std::mutex> lock(r.mutex);
  r.testing = true;
  r.testEnumerateResult = setup.enumerateResult;
  r.testDevices = std::move(devices);
}

void UseSystemCaptureDevices() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.testing = false;
  r.testEnumerateResult = DS_OK;
  r.testDevices.clear();
}

}  // namespace dsound

HRESULT DirectSoundCaptureEnumerateW(LPDSENUMCALLBACKW callback, void* context) {
  if (!callback) return DSERR_INVALIDPARAM;
  std::vector<dsound::CaptureDevice> devices;
  const HRESULT hr = dsound::CurrentDevices(devices);
  if (FAILED(hr)) return hr;
  // The list is this call's own and no lock is held, so the callback may itself create a capture
  // object. The GUID and strings it is given die with the list, so it must copy what it keeps.
  for (dsound::CaptureDevice& d : devices) {
    if (!callback(d.reportGuid ? &d.guid : nullptr, d.description.c_str(), d.module.c_str(), context)) break;
  }
  return DS_OK;
}

HRESULT DirectSoundCaptureCreate(const GUID* device, IDirectSoundCapture** out, void* outer) {
  if (!out || outer) return DSERR_INVALIDPARAM;
  *out = nullptr;
  std::vector<dsound::CaptureDevice> devices;
  const HRESULT hr = dsound::CurrentDevices(devices);
  if (FAILED(hr)) return hr;
  const dsound::CaptureDevice* found = nullptr;
  for (const dsound::CaptureDevice& d : devices) {
    // Without a GUID the first device that reports none matches; with one, only a device that
    // reports exactly that GUID.
    const bool match =
        dsound::IsZero(device) ? !d.reportGuid : d.reportGuid && std::memcmp(&d.guid, device, sizeof(GUID)) == 0;
    if (match) {
      found = &d;
      break;
    }
  }
  // An unknown device and one that does not open give the same error, and *out stays null.
  if (!found || !dsound::Opens(*found)) return DSERR_NODRIVER;
  *out = new dsound::Capture(*found);
  return DS_OK;
}
