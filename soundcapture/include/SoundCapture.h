#pragma once
// The sound capture object: capture devices and the formats the current one
// supports, and recording from it into a WAV file on a thread of its own.
// One instance per process, created on first use.
#include <atomic>

#include "WaveFile.h"
#include "dsound/dsound.h"
#include "win32/wintypes.h"

constexpr int kMaxCaptureDevices = 16;
constexpr int kCandidateFormatCount = 56;
constexpr int kNotifyCount = 16;

class QV_API CSoundCapture {
 public:
  static CSoundCapture* GetInstance();     // creates it when there is none
  static CSoundCapture* PeekInstance();    // null when there is none
  static void DeleteInstance();

  virtual ~CSoundCapture();
  CSoundCapture(const CSoundCapture&) = delete;
  CSoundCapture& operator=(const CSoundCapture&) = delete;

  int GetDeviceCount() const { return m_DeviceCount; }
  const WCHAR* GetDeviceName(int index) const;  // null for a bad index
  const WCHAR* GetDeviceDesc(int index) const;
  void SetDevice(int index);
  int GetCurDevice() const { return m_CurDevice; }

  int GetCapsCount() const;
  int GetCurCaps() const { return m_CurFormat; }
  const WCHAR* GetCapsDes(int index);  // into the description buffer; null for a bad index
  void SetCaps(int index);
  const WAVEFORMATEX& GetCaptureFormat() const { return m_Format; }

  int StartCapture(const WCHAR* wavPath);  // 1 on success
  void EndCapture();
  bool IsCapturing() const { return m_hCaptureThread != nullptr; }

  // Candidate format k (0 .. 55): PCM at the rate of k / 8 and the layout of k % 8.
  static WAVEFORMATEX CandidateFormat(int k);
  // Bytes between notifications for a format: an eighth of a second, at
  // least 1024, in whole blocks.
  static int NotifySizeFor(const WAVEFORMATEX& format);

 private:
  struct DeviceInfo {
    WCHAR* module = nullptr;       // copies owned by the object; null when reported empty
    WCHAR* description = nullptr;
    GUID guid{};                   // all zero when reported without one
  };

  CSoundCapture();
  static BOOL EnumerateCallback(GUID* guid, const WCHAR* description, const WCHAR* module, void* context);
  static DWORD CaptureThreadProc(void* param);

  void OpenDevice(int index);
  void ProbeFormats();
  int CandidateOfCaps(int index) const;  // -1 when index is not a supported format number
  bool CreateCaptureBuffer();
  void ReleaseCaptureBuffer();
  void DropWriter();
  void CopyCapturedData();

  IDirectSoundCapture* m_pCapture = nullptr;
  IDirectSoundCaptureBuffer* m_pCaptureBuffer = nullptr;
  IDirectSoundNotify* m_pNotify = nullptr;
  DSBPOSITIONNOTIFY m_NotifyPositions[kNotifyCount] = {};
  HANDLE m_hNotifyEvent = nullptr;
  WaveFile* m_pWaveFile = nullptr;
  WAVEFORMATEX m_Format{};
  int m_NextCaptureOffset = 0;
  int m_CaptureBufferSize = 0;
  int m_NotifySize = 0;
  int m_DeviceCount = 0;
  int m_CurDevice = 0;
  int m_CurFormat = 0;
  DeviceInfo m_Devices[kMaxCaptureDevices];
  bool m_Supported[kCandidateFormatCount] = {};
  std::atomic<bool> m_bStop{false};
  HANDLE m_hCaptureThread = nullptr;
  WCHAR m_Description[MAX_PATH] = {};
};
