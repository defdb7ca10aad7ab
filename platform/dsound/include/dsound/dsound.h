#pragma once
// Sound capture in the shape of the DirectSound capture interface the sound
// capture library was written against, carried out by ALSA: device
// enumeration, the capture object, a looping capture buffer with
// notification positions, and its read position and lock.
//
// Devices: the system's "default" PCM is reported first, without a GUID,
// when it opens for capture; then every card's capture PCM (through "plughw",
// so the system's format conversion applies, as the original's mixer did).
// With no card "default" fails to open and nothing is reported.
//
// A capture buffer reads the PCM on a thread of its own into a ring of the
// requested size and signals the events of the notification positions the
// read position passes. PCMs that no hardware clock paces (ALSA's null
// device and the file plugin over it) are paced by the system clock.
//
// Objects are reference counted (AddRef/Release) and may be released on any
// thread.
#include <string>
#include <vector>

#include "win32/istream.h"  // HRESULT and its success tests
#include "win32/wintypes.h"

using REFIID = const GUID&;

constexpr WORD WAVE_FORMAT_PCM = 1;

#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;  // extra bytes that follow the record (0 for PCM)
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "the format record is stored as 18 bytes");

// dwSize is sizeof(DSCBUFFERDESC); the record holds pointers, so its size is
// that of this platform, not of the 32-bit original.
struct DSCBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;  // a multiple of the format's block align
  DWORD dwReserved;
  WAVEFORMATEX* lpwfxFormat;
  DWORD dwFXCount;      // capture effects are not offered: 0
  void* lpDSCFXDesc;
};

struct DSBPOSITIONNOTIFY {
  DWORD dwOffset;        // byte of the buffer whose capture signals the event
  HANDLE hEventNotify;   // an event of CreateEventW
};

constexpr DWORD DSCBSTART_LOOPING = 0x1;
constexpr DWORD DSCBLOCK_ENTIREBUFFER = 0x1;

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005);
constexpr HRESULT DSERR_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000A);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078);

QV_API extern const GUID IID_IDirectSoundNotify;

class QV_API IDirectSoundNotify {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Only while the buffer is stopped; offsets lie inside the buffer.
  virtual HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) = 0;

 protected:
  virtual ~IDirectSoundNotify() = default;
};

class QV_API IDirectSoundCaptureBuffer {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // IID_IDirectSoundNotify is the one interface offered.
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  // Both positions are the byte up to which captured data may be read.
  virtual HRESULT GetCurrentPosition(DWORD* capturePosition, DWORD* readPosition) = 0;
  // Gives the bytes at offset as one region, or two when they wrap around
  // the end of the buffer (the second starts at the buffer's start).
  virtual HRESULT Lock(DWORD offset, DWORD bytes, void** region1, DWORD* bytes1, void** region2, DWORD* bytes2,
                       DWORD flags) = 0;
  virtual HRESULT Unlock(void* region1, DWORD bytes1, void* region2, DWORD bytes2) = 0;
  // Without DSCBSTART_LOOPING capture stops at the end of the buffer.
  virtual HRESULT Start(DWORD flags) = 0;
  virtual HRESULT Stop() = 0;

 protected:
  virtual ~IDirectSoundCaptureBuffer() = default;
};

class QV_API IDirectSoundCapture {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Fails with DSERR_BADFORMAT when the device cannot capture the format.
  virtual HRESULT CreateCaptureBuffer(const DSCBUFFERDESC* desc, IDirectSoundCaptureBuffer** out, void* outer) = 0;

 protected:
  virtual ~IDirectSoundCapture() = default;
};

// guid is null for the default device. Returning FALSE ends the enumeration.
using LPDSENUMCALLBACKW = BOOL (*)(GUID* guid, const WCHAR* description, const WCHAR* module, void* context);

QV_API HRESULT DirectSoundCaptureEnumerateW(LPDSENUMCALLBACKW callback, void* context);
// A null or all-zero device is the default device. Fails with DSERR_NODRIVER
// when the device does not open for capture.
QV_API HRESULT DirectSoundCaptureCreate(const GUID* device, IDirectSoundCapture** out, void* outer);

namespace dsound {

// Test configuration: capture devices defined by ALSA configuration text
// (opened with snd_pcm_open_lconf, so no sound card or daemon is needed),
// reported in place of the system's devices.
struct TestCaptureFormat {
  DWORD rate;
  WORD bits;
  WORD channels;
};

struct TestCaptureDevice {
  std::u16string description;
  std::u16string module;
  bool reportGuid = true;            // false: reported as the default device is, without a GUID
  std::string config;                // ALSA configuration defining the PCM
  std::string pcmName;               // the PCM of config to open
  std::vector<TestCaptureFormat> formats;  // when not empty, the only formats the device takes
  int speed = 1;                     // an unclocked PCM runs at this many times real time
};

struct TestCaptureSetup {
  HRESULT enumerateResult = DS_OK;   // a failure makes the enumeration report it and no device
  std::vector<TestCaptureDevice> devices;
};

// Replaces the system's devices for the process until UseSystemCaptureDevices.
QV_API void UseTestCaptureDevices(const TestCaptureSetup& setup);
QV_API void UseSystemCaptureDevices();

}  // namespace dsound
