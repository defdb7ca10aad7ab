// The capture buffer over ALSA's file plugin: notifications, the read
// position, and a lock that wraps around the end of the ring.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "dsound/dsound.h"
#include "test_paths.h"
#include "win32/sync.h"

namespace {

// The derived fields must agree: 1 channel of 16 bits is 2 bytes a frame, and 8000 frames a second
// make 16000 bytes a second.
WAVEFORMATEX Mono8k() {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = 8000;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 2;
  f.nAvgBytesPerSec = 16000;
  return f;
}

class CaptureBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto dir = testsupport::ScratchDir();
    const auto infile = dir / "source.raw";
    source_.resize(200000);
    // The i >> 8 term keeps the pattern from repeating every 256 bytes. One 8000-byte lap further
    // on, each byte differs by 95 or 96 (modulo 256), so neighbouring laps cannot be mistaken for
    // each other.
    for (size_t i = 0; i < source_.size(); ++i) source_[i] = uint8_t(i * 13 + (i >> 8));
    std::ofstream(infile, std::ios::binary).write(reinterpret_cast<const char*>(source_.data()), long(source_.size()));
    dsound::TestCaptureSetup setup;
    dsound::TestCaptureDevice device;
    device.description = u"Line In";
    device.pcmName = "capture";
    // The null slave needs no hardware; the samples come from infile, and what the plugin would
    // write goes to /dev/null. The name after "pcm." has to equal pcmName.
    device.config = "pcm.capture { type file slave.pcm { type null } file \"/dev/null\" infile \"" + infile.string() +
                    "\" format \"raw\" }";
    // The one format the device takes, which is why 44100 Hz is refused below.
    device.formats = {{8000, 16, 1}};
    setup.devices.push_back(device);
    dsound::UseTestCaptureDevices(setup);
  }
  void TearDown() override { dsound::UseSystemCaptureDevices(); }

  std::vector<uint8_t> source_;
};

// Copies the GUID and description, as both belong to the enumeration. A missing GUID is stored as
// zero, which DirectSoundCaptureCreate treats like null. TRUE asks for the next device.
BOOL Collect(GUID* guid, const WCHAR* description, const WCHAR*, void* context) {
  static_cast<std::vector<std::pair<GUID, std::u16string>>*>(context)->push_back({guid ? *guid : GUID{}, description});
  return TRUE;
}

TEST_F(CaptureBufferTest, RingHoldsTheSoundAtItsPositionsAndWraps) {
  std::vector<std::pair<GUID, std::u16string>> found;
  ASSERT_EQ(DirectSoundCaptureEnumerateW(&Collect, &found), DS_OK);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].second, u"Line In");

  IDirectSoundCapture* capture = nullptr;
  ASSERT_EQ(DirectSoundCaptureCreate(&found[0].first, &capture, nullptr), DS_OK);
  WAVEFORMATEX format = Mono8k();
  // An 8000-byte ring holds half a second at 16000 bytes a second.
  DSCBUFFERDESC desc{sizeof(DSCBUFFERDESC), 0, 8000, 0, &format, 0, nullptr};
  IDirectSoundCaptureBuffer* buffer = nullptr;
  ASSERT_EQ(capture->CreateCaptureBuffer(&desc, &buffer, nullptr), DS_OK);

  WAVEFORMATEX other = format;
  other.nSamplesPerSec = 44100;
  other.nAvgBytesPerSec = 88200;
  DSCBUFFERDESC refused = desc;
  refused.lpwfxFormat = &other;
  IDirectSoundCaptureBuffer* none = nullptr;
  EXPECT_EQ(capture->CreateCaptureBuffer(&refused, &none, nullptr), DSERR_BADFORMAT);
  EXPECT_EQ(none, nullptr);

  void* notifyPtr = nullptr;
  ASSERT_EQ(buffer->QueryInterface(IID_IDirectSoundNotify, &notifyPtr), DS_OK);
  auto* notify = static_cast<IDirectSoundNotify*>(notifyPtr);
  // Both events reset themselves when a wait succeeds, so the second wait on half below needs a
  // fresh signal.
  HANDLE half = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE end = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Offsets are bytes in the ring: 3999 ends the first half and 7999 is the last byte. 8000 lies
  // just outside, and its refusal must leave these two in place, since the waits depend on them.
  const DSBPOSITIONNOTIFY positions[2] = {{3999, half}, {7999, end}};
  ASSERT_EQ(notify->SetNotificationPositions(2, positions), DS_OK);
  const DSBPOSITIONNOTIFY outside = {8000, half};
  EXPECT_EQ(notify->SetNotificationPositions(1, &outside), DSERR_INVALIDPARAM);

  ASSERT_EQ(buffer->Start(DSCBSTART_LOOPING), DS_OK);
  EXPECT_EQ(notify->SetNotificationPositions(2, positions), DSERR_INVALIDCALL);  // not while capturing
  ASSERT_EQ(WaitForSingleObject(half, 30000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(end, 30000), WAIT_OBJECT_0);
  // Past the end once more, then stopped (a lap is half a second; on a busy
  // machine this thread may run again only laps later).
  ASSERT_EQ(WaitForSingleObject(half, 30000), WAIT_OBJECT_0);
  // Stopped before the ring is read, so that neither the positions nor the bytes move during the
  // comparison.
  ASSERT_EQ(buffer->Stop(), DS_OK);
  DWORD capturePos = 0, readPos = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&capturePos, &readPos), DS_OK);
  EXPECT_EQ(capturePos, readPos);
  ASSERT_LT(readPos, 8000u);

  // The whole ring from the read position: the rest of one lap, then the
  // next lap's start, one unbroken stretch of the sound.
  void* r1 = nullptr;
  void* r2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // With DSCBLOCK_ENTIREBUFFER the byte count of 0 does not matter. From read position 4100 the
  // first part would be 3900 bytes up to the ring's end and the second 4100 bytes from its start.
  ASSERT_EQ(buffer->Lock(readPos, 0, &r1, &n1, &r2, &n2, DSCBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(n1, 8000 - readPos);
  EXPECT_EQ(n2, readPos);
  ASSERT_NE(r2, nullptr);
  std::vector<uint8_t> got(static_cast<uint8_t*>(r1), static_cast<uint8_t*>(r1) + n1);
  got.insert(got.end(), static_cast<uint8_t*>(r2), static_cast<uint8_t*>(r2) + n2);
  bool whole = false;
  // The oldest byte in the ring came from source offset readPos plus a whole number of laps, so
  // only those offsets are tried. Comparing all 8000 bytes at once also checks the seam between
  // the two laps.
  for (size_t from = readPos; !whole && from + got.size() <= source_.size(); from += 8000)
    whole = std::equal(got.begin(), got.end(), source_.begin() + static_cast<std::ptrdiff_t>(from));
  EXPECT_TRUE(whole) << "ring does not hold the sound";
  EXPECT_EQ(buffer->Unlock(r1, n1, r2, n2), DS_OK);
  // An offset equal to the ring's size is already past its end, even for one byte.
  EXPECT_EQ(buffer->Lock(8000, 1, &r1, &n1, &r2, &n2, 0), DSERR_INVALIDPARAM);

  notify->Release();
  buffer->Release();
  capture->Release();
  CloseHandle(half);
  CloseHandle(end);
}

TEST_F(CaptureBufferTest, DevicesThatDoNotOpenAreNotCreated) {
  dsound::TestCaptureSetup setup;
  dsound::TestCaptureDevice device;
  device.pcmName = "nowhere";
  // The configuration parses but defines another name, so opening "nowhere" has to fail. This
  // setup replaces the one made in SetUp.
  device.config = "pcm.elsewhere { type null }";
  setup.devices.push_back(device);
  dsound::UseTestCaptureDevices(setup);
  IDirectSoundCapture* capture = nullptr;
  GUID unknown{0x12345678, 1, 2, {}};
  EXPECT_EQ(DirectSoundCaptureCreate(&unknown, &capture, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(DirectSoundCaptureCreate(nullptr, &capture, nullptr), DSERR_NODRIVER);  // no default device
  std::vector<std::pair<GUID, std::u16string>> found;
  // Test devices are listed without being opened, so this one still appears; only creating a
  // capture object on it fails.
  ASSERT_EQ(DirectSoundCaptureEnumerateW(&Collect, &found), DS_OK);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(DirectSoundCaptureCreate(&found[0].first, &capture, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(capture, nullptr);
}

}  // namespace
