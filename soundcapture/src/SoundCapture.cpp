// The sound capture object: device list, format probe and default choice,
// and the recording thread that copies captured sound into the WAV file.
#include "SoundCapture.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "qvlog.h"
#include "win32/sync.h"
#include "win32/wstring.h"

namespace {

// Candidate k joins rate k / 8 with layout k % 8, so the order of both tables fixes the order of
// the format list callers see and which format counts as the first supported. Rates descend, which
// lets 48000 be met before 44100.
constexpr DWORD kCandidateRates[7] = {96000, 48000, 44100, 32000, 22050, 11025, 8000};
constexpr struct {
  WORD bits;
  WORD channels;
} kCandidateLayouts[8] = {{8, 1}, {16, 1}, {8, 2}, {16, 2}, {24, 2}, {16, 6}, {24, 6}, {32, 6}};

// Guards only the g_instance pointer; calls on the object itself run outside this lock.
std::mutex g_instanceMutex;
CSoundCapture* g_instance = nullptr;

// Null and empty text both give nullptr, so a device reported with an empty module name has none.
// Otherwise the caller owns the array, which the destructor frees with delete[].
WCHAR* CopyString(const WCHAR* s) {
  if (!s || !*s) return nullptr;
  const size_t n = win32::StrLen(s) + 1;
  WCHAR* copy = new WCHAR[n];
  std::memcpy(copy, s, n * sizeof(WCHAR));
  return copy;
}

// Only the pointer to the format is stored, so the format must live until the buffer has been
// created.
DSCBUFFERDESC BufferDesc(DWORD bytes, WAVEFORMATEX* format) {
  DSCBUFFERDESC desc{};
  desc.dwSize = sizeof(DSCBUFFERDESC);
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = format;
  return desc;
}

}  // namespace

CSoundCapture* CSoundCapture::GetInstance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (!g_instance) g_instance = new CSoundCapture();
  return g_instance;
}

CSoundCapture* CSoundCapture::PeekInstance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  return g_instance;
}

void CSoundCapture::DeleteInstance() {
  CSoundCapture* instance;
  {
    // The pointer is detached under the lock but deleted outside it, because the destructor may
    // wait for the recording thread. A later GetInstance builds a new object.
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    instance = g_instance;
    g_instance = nullptr;
  }
  delete instance;
}

// k must be 0 to 55. For k = 11, 11 / 8 = 1 gives 48000 Hz and 11 % 8 = 3 gives 16-bit stereo, so
// a block is 4 bytes and a second 192000.
WAVEFORMATEX CSoundCapture::CandidateFormat(int k) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nSamplesPerSec = kCandidateRates[k / 8];
  f.wBitsPerSample = kCandidateLayouts[k % 8].bits;
  f.nChannels = kCandidateLayouts[k % 8].channels;
  f.nBlockAlign = WORD(f.nChannels * (f.wBitsPerSample / 8));
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  f.cbSize = 0;
  return f;
}

// An eighth of a second, at least 1024 bytes, cut to whole sample frames: 176400 / 8 = 22050
// becomes 22048 with 4-byte frames.
int CSoundCapture::NotifySizeFor(const WAVEFORMATEX& format) {
  int size = int(format.nAvgBytesPerSec / 8);
  if (size < 1024) size = 1024;
  if (format.nBlockAlign > 0) size -= size % format.nBlockAlign;
  return size;
}

CSoundCapture::CSoundCapture() {
  // Until a device offers a format, recordings would be CD-quality stereo.
  m_Format = CandidateFormat(2 * 8 + 3);
  const HRESULT hr = DirectSoundCaptureEnumerateW(&CSoundCapture::EnumerateCallback, this);
  if (FAILED(hr)) OrvoPrintfTextA("Failed to Enumerate Sound Capture(Error Code: %d)", int(hr));
  // An auto-reset event: signals that arrive before the thread wakes merge into one. That loses
  // nothing, since the thread measures how far capture has come instead of counting signals.
  m_hNotifyEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  OpenDevice(0);
  ProbeFormats();
}

CSoundCapture::~CSoundCapture() {
  // The thread uses the writer, the buffer and the event, so it must be gone before they are
  // released.
  EndCapture();
  DropWriter();
  if (m_pCapture) m_pCapture->Release();
  for (DeviceInfo& d : m_Devices) {
    delete[] d.module;
    delete[] d.description;
  }
  if (m_hNotifyEvent) CloseHandle(m_hNotifyEvent);
}

BOOL CSoundCapture::EnumerateCallback(GUID* guid, const WCHAR* description, const WCHAR* module, void* context) {
  auto* self = static_cast<CSoundCapture*>(context);
  if (self->m_DeviceCount >= kMaxCaptureDevices) return FALSE;
  DeviceInfo& d = self->m_Devices[self->m_DeviceCount++];
  d.description = CopyString(description);
  d.module = CopyString(module);
  if (guid) d.guid = *guid;
  // FALSE ends the enumeration, here as soon as the table is full.
  return self->m_DeviceCount < kMaxCaptureDevices;
}

const WCHAR* CSoundCapture::GetDeviceName(int index) const {
  return index >= 0 && index < m_DeviceCount ? m_Devices[index].module : nullptr;
}

const WCHAR* CSoundCapture::GetDeviceDesc(int index) const {
  return index >= 0 && index < m_DeviceCount ? m_Devices[index].description : nullptr;
}

void CSoundCapture::SetDevice(int index) {
  // Choosing the current device again changes nothing, so a running recording and the chosen
  // format survive it.
  if (index == m_CurDevice || index < 0 || index >= m_DeviceCount) return;
  m_CurDevice = index;
  OpenDevice(index);
  ProbeFormats();
}

void CSoundCapture::OpenDevice(int index) {
  if (index < 0 || index >= m_DeviceCount) return;
  // A recording on the old device is finished first: its thread and file
  // must not outlive the device they copy from.
  EndCapture();
  std::memset(m_NotifyPositions, 0, sizeof(m_NotifyPositions));
  // Cleared only after EndCapture, whose last copy still divides by the notify size and wraps at
  // the buffer size.
  m_CaptureBufferSize = 0;
  m_NotifySize = 0;
  DropWriter();
  if (m_pCapture) {
    m_pCapture->Release();
    m_pCapture = nullptr;
  }
  static const GUID none{};
  const GUID& guid = m_Devices[index].guid;
  // A device listed without a GUID keeps an all-zero one and is opened with null, which
  // DirectSound takes as the default capture device.
  const HRESULT hr = DirectSoundCaptureCreate(std::memcmp(&guid, &none, sizeof(GUID)) ? &guid : nullptr, &m_pCapture,
                                              nullptr);
  if (FAILED(hr)) {
    OrvoPrintfTextA("Failed to Create Direct Sound Capture(Error Code: %d)", int(hr));
    m_pCapture = nullptr;
  }
}

void CSoundCapture::ProbeFormats() {
  std::memset(m_Supported, 0, sizeof(m_Supported));
  // Without a device the format list is empty, while m_Format and m_CurFormat keep their values.
  if (!m_pCapture) return;
  m_CurFormat = 0;
  for (int k = 0; k < kCandidateFormatCount; ++k) {
    WAVEFORMATEX f = CandidateFormat(k);
    // Each format is tried by creating a one-second buffer and releasing it at once.
    const DSCBUFFERDESC desc = BufferDesc(f.nAvgBytesPerSec, &f);
    IDirectSoundCaptureBuffer* buffer = nullptr;
    if (SUCCEEDED(m_pCapture->CreateCaptureBuffer(&desc, &buffer, nullptr)) && buffer) {
      buffer->Release();
      m_Supported[k] = true;
    }
  }
  // 16-bit stereo at 48000 Hz, else at 44100 Hz, else the first supported.
  int number = 0;
  // The variable number counts supported candidates, because m_CurFormat is a position in the
  // supported list, not a candidate number. If candidates 6, 19 and 32 are supported, 19 is chosen
  // with m_CurFormat 1.
  int first = -1;
  for (int k = 0; k < kCandidateFormatCount; ++k) {
    if (!m_Supported[k]) continue;
    if (first < 0) first = k;
    const WAVEFORMATEX f = CandidateFormat(k);
    if (f.nChannels == 2 && f.wBitsPerSample == 16 && (f.nSamplesPerSec == 48000 || f.nSamplesPerSec == 44100)) {
      m_Format = f;
      m_CurFormat = number;
      return;
    }
    ++number;
  }
  if (first >= 0) m_Format = CandidateFormat(first);
}

int CSoundCapture::GetCapsCount() const {
  int count = 0;
  for (bool s : m_Supported) count += s ? 1 : 0;
  return count;
}

int CSoundCapture::CandidateOfCaps(int index) const {
  if (index < 0) return -1;
  // The index counts down only on supported candidates. With 11 and 25 supported, index 1 drops to
  // 0 at 11 and matches at 25; an index past the list ends in -1.
  for (int k = 0; k < kCandidateFormatCount; ++k)
    if (m_Supported[k] && index-- == 0) return k;
  return -1;
}

// The text lives in m_Description and the next call overwrites it, so a caller that needs several
// must copy each.
const WCHAR* CSoundCapture::GetCapsDes(int index) {
  const int k = CandidateOfCaps(index);
  if (k < 0) return nullptr;
  const WAVEFORMATEX f = CandidateFormat(k);
  const char* layout = f.nChannels == 1 ? "Mono" : f.nChannels == 2 ? "Stereo" : "5.1 Surround sound";
  char text[MAX_PATH];
  std::snprintf(text, sizeof(text), "%u Hz, %u-bit %s", unsigned(f.nSamplesPerSec), unsigned(f.wBitsPerSample),
                layout);
  win32::StrCopy(m_Description, MAX_PATH, win32::FromUtf8(text));
  return m_Description;
}

// The choice takes effect at the next StartCapture, which lays out both the file header and the
// buffer from m_Format.
void CSoundCapture::SetCaps(int index) {
  if (index == m_CurFormat) return;
  const int k = CandidateOfCaps(index);
  if (k < 0) return;
  m_Format = CandidateFormat(k);
  m_CurFormat = index;
}

int CSoundCapture::StartCapture(const WCHAR* wavPath) {
  EndCapture();
  DropWriter();
  m_pWaveFile = new WaveFile();
  if (!m_pWaveFile->Open(wavPath, &m_Format, WAVEFILE_WRITE)) {
    DropWriter();
    return 0;
  }
  m_bStop = false;
  // Created suspended so that the thread cannot look at the buffer before it exists and runs.
  // m_bStop is cleared first, since the previous EndCapture left it true.
  m_hCaptureThread = CreateThread(nullptr, 0, &CSoundCapture::CaptureThreadProc, this, CREATE_SUSPENDED, nullptr);
  if (!m_hCaptureThread) {
    DropWriter();
    return 0;
  }
  if (CreateCaptureBuffer() && SUCCEEDED(m_pCaptureBuffer->Start(DSCBSTART_LOOPING))) {
    ResumeThread(m_hCaptureThread);
    return 1;
  }
  // A suspended thread cannot end by itself. With the flag set before it resumes, its loop exits
  // at the first check without waiting for the event.
  m_bStop = true;
  ResumeThread(m_hCaptureThread);
  WaitForSingleObject(m_hCaptureThread, INFINITE);
  CloseHandle(m_hCaptureThread);
  m_hCaptureThread = nullptr;
  ReleaseCaptureBuffer();
  // Nothing was recorded: the file is not made, and a file already at the
  // path stays as it was.
  DropWriter();
  return 0;
}

// On failure, whatever was already created stays in the members, and StartCapture releases it.
bool CSoundCapture::CreateCaptureBuffer() {
  if (!m_pCapture) return false;
  m_NotifySize = NotifySizeFor(m_Format);
  m_CaptureBufferSize = kNotifyCount * m_NotifySize;
  const DSCBUFFERDESC desc = BufferDesc(DWORD(m_CaptureBufferSize), &m_Format);
  if (FAILED(m_pCapture->CreateCaptureBuffer(&desc, &m_pCaptureBuffer, nullptr)) || !m_pCaptureBuffer) return false;
  void* notify = nullptr;
  if (FAILED(m_pCaptureBuffer->QueryInterface(IID_IDirectSoundNotify, &notify)) || !notify) return false;
  m_pNotify = static_cast<IDirectSoundNotify*>(notify);
  for (int k = 0; k < kNotifyCount; ++k) {
    // Each position is the last byte of a block: with 4000-byte blocks 3999, 7999 and so on, up to
    // the last byte of the buffer.
    m_NotifyPositions[k].dwOffset = DWORD((k + 1) * m_NotifySize - 1);
    m_NotifyPositions[k].hEventNotify = m_hNotifyEvent;
  }
  if (FAILED(m_pNotify->SetNotificationPositions(kNotifyCount, m_NotifyPositions))) return false;
  m_NextCaptureOffset = 0;
  return true;
}

void CSoundCapture::ReleaseCaptureBuffer() {
  if (m_pNotify) m_pNotify->Release();
  m_pNotify = nullptr;
  if (m_pCaptureBuffer) m_pCaptureBuffer->Release();
  m_pCaptureBuffer = nullptr;
}

void CSoundCapture::DropWriter() {
  if (!m_pWaveFile) return;
  // Abandon must come before delete: the WaveFile destructor calls Close, which would complete the
  // file and rename it over the target.
  m_pWaveFile->Abandon();
  delete m_pWaveFile;
  m_pWaveFile = nullptr;
}

DWORD CSoundCapture::CaptureThreadProc(void* param) {
  auto* self = static_cast<CSoundCapture*>(param);
  while (!self->m_bStop) {
    WaitForSingleObject(self->m_hNotifyEvent, INFINITE);
    // Checked again because EndCapture also signals the event; the final copy is left to
    // EndCapture.
    if (self->m_bStop) break;
    self->CopyCapturedData();
  }
  return 0;
}

// Runs on the recording thread, and once more in EndCapture after that thread has ended, so the
// offset needs no lock.
void CSoundCapture::CopyCapturedData() {
  if (!m_pCaptureBuffer || !m_pWaveFile) return;
  DWORD readPos = 0;
  if (FAILED(m_pCaptureBuffer->GetCurrentPosition(nullptr, &readPos))) return;
  int size = int(readPos) - m_NextCaptureOffset;
  // A negative distance means the read position has wrapped. With a 64000-byte buffer, position
  // 1000 and offset 60000 give -59000 + 64000 = 5000, of which one 4000-byte block is copied now
  // and the rest later.
  if (size < 0) size += m_CaptureBufferSize;
  size -= size % m_NotifySize;
  if (size == 0) return;
  void* region[2] = {};
  DWORD bytes[2] = {};
  if (FAILED(m_pCaptureBuffer->Lock(DWORD(m_NextCaptureOffset), DWORD(size), &region[0], &bytes[0], &region[1],
                                    &bytes[1], 0)))
    return;
  // The second region is null unless the locked range runs past the end of the buffer. The offset
  // moves only after a full write.
  for (int r = 0; r < 2 && region[r]; ++r) {
    if (m_pWaveFile->Write(bytes[r], static_cast<const BYTE*>(region[r])) != bytes[r]) break;
    m_NextCaptureOffset = int((m_NextCaptureOffset + bytes[r]) % DWORD(m_CaptureBufferSize));
  }
  m_pCaptureBuffer->Unlock(region[0], bytes[0], region[1], bytes[1]);
}

void CSoundCapture::EndCapture() {
  if (!m_hCaptureThread) return;
  // The flag is set before the event is signalled; otherwise the thread could wake, see it clear
  // and wait again with no further signal to come.
  m_bStop = true;
  if (m_pCaptureBuffer) m_pCaptureBuffer->Stop();
  SetEvent(m_hNotifyEvent);
  WaitForSingleObject(m_hCaptureThread, INFINITE);
  CloseHandle(m_hCaptureThread);
  m_hCaptureThread = nullptr;
  // Only now, with the thread gone, the last whole blocks are copied here.
  CopyCapturedData();
  if (m_pWaveFile) {
    // A full disk shortens the recording or, when even its header cannot be
    // completed, leaves the path as it was.
    const bool written = !m_pWaveFile->WriteFailed();
    // Close runs first whatever the value of written, so the blocks stored before a failed write
    // still become a finished file.
    if (!m_pWaveFile->Close() || !written) OrvoPrintfTextA("Failed to Write Wave File(%s)", m_pWaveFile->Target().c_str());
    delete m_pWaveFile;
    m_pWaveFile = nullptr;
  }
  ReleaseCaptureBuffer();
}
