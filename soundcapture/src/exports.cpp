// The flat exports: argument checks and forwarding to the capture object.
// No exception leaves them.
#include "QVSoundCapture.h"
#include "SoundCapture.h"

namespace {

template <typename R, typename F>
R Guarded(R failed, F&& call) {
  // GetInstance is called inside the try, so an exception while the object is being built also
  // turns into the failure value.
  try {
    return call(CSoundCapture::GetInstance());
  } catch (...) {
    return failed;
  }
}

template <typename F>
void Guarded(F&& call) {
  try {
    call(CSoundCapture::GetInstance());
  } catch (...) {
  }
}

}  // namespace

// The lambda ignores the object because fetching it is the initialization: the first GetInstance
// lists the devices and probes the formats.
int QVInitializeSoundDevice() { return Guarded(0, [](CSoundCapture*) { return 1; }); }

int QVDeinitializeSoundDevice() {
  // Calls DeleteInstance directly, since Guarded would first build an object just to delete it.
  try {
    CSoundCapture::DeleteInstance();
  } catch (...) {
  }
  return 1;
}

int QVGetSoundCaptureDeviceCount() { return Guarded(0, [](CSoundCapture* c) { return c->GetDeviceCount(); }); }

const WCHAR* QVGetSoundCaptureDeviceName(int index) {
  // The result type is spelled out because nullptr alone would deduce the wrong one. The text
  // belongs to the capture object and dies with QVDeinitializeSoundDevice.
  return Guarded<const WCHAR*>(nullptr, [=](CSoundCapture* c) { return c->GetDeviceName(index); });
}

const WCHAR* QVGetSoundCaptureDeviceDesc(int index) {
  return Guarded<const WCHAR*>(nullptr, [=](CSoundCapture* c) { return c->GetDeviceDesc(index); });
}

void QVSetSoundCaptureDevice(int index) {
  Guarded([=](CSoundCapture* c) { c->SetDevice(index); });
}

int QVGetCurSoundCaptureDevice() { return Guarded(0, [](CSoundCapture* c) { return c->GetCurDevice(); }); }

int QVGetSoundCaptureDeviceCapsCount() { return Guarded(0, [](CSoundCapture* c) { return c->GetCapsCount(); }); }

int QVGetCurSoundCaptureDeviceCaps() { return Guarded(0, [](CSoundCapture* c) { return c->GetCurCaps(); }); }

const WCHAR* QVGetSoundCaptureDeviceCapsDes(int index) {
  return Guarded<const WCHAR*>(nullptr, [=](CSoundCapture* c) { return c->GetCapsDes(index); });
}

void QVSetSoundCaptureDeviceCaps(int index) {
  Guarded([=](CSoundCapture* c) { c->SetCaps(index); });
}

int QVStartSoundCapture(const WCHAR* wavPath) {
  return Guarded(0, [=](CSoundCapture* c) { return c->StartCapture(wavPath); });
}

void QVEndSoundCapture() {
  // Ends a recording and completes its file before returning; with none running it does nothing.
  Guarded([](CSoundCapture* c) { c->EndCapture(); });
}
