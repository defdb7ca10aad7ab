// The capture object through its flat exports, over capture devices of a
// test configuration: ALSA's file plugin reading a generated sound file.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "QVSoundCapture.h"
#include "SoundCapture.h"
#include "qvlog.h"
#include "test_paths.h"
#include "wave_parse.h"
#include "win32/wstring.h"

namespace {

std::u16string U16(const std::filesystem::path& p) { return win32::FromUtf8(p.string()); }

// Null gets a visible text of its own, so a comparison can tell it from an empty string.
std::string Text(const WCHAR* s) { return s ? win32::ToUtf8(s) : "(null)"; }

// A capture device whose sound is the content of infile.
dsound::TestCaptureDevice FileDevice(const std::string& description, const std::filesystem::path& infile,
                                     std::vector<dsound::TestCaptureFormat> formats = {}) {
  dsound::TestCaptureDevice d;
  d.description = win32::FromUtf8(description);
  d.module = win32::FromUtf8("file:" + description);
  d.pcmName = "capture";
  // The file plugin takes captured sound from infile, while the null slave stands in for hardware
  // and anything played goes to /dev/null.
  d.config = "pcm.capture { type file slave.pcm { type null } file \"/dev/null\" infile \"" + infile.string() +
             "\" format \"raw\" }";
  // An empty list leaves the device unrestricted, so it accepts all the candidate formats.
  d.formats = std::move(formats);
  return d;
}

class SoundCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDir();
    sound_ = dir_ / "source.raw";
    // 30 s of 8000 Hz 16-bit stereo, every byte telling its position.
    std::vector<uint8_t> bytes(30 * 32000);
    // i * 131 alone repeats every 256 bytes; the XOR with i >> 9 changes the pattern every 512, so
    // the whole repeats only after 131072 bytes. A lost, doubled or swapped 4000-byte block
    // therefore shows up in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i * 131) ^ (i >> 9));
    source_ = bytes;
    std::ofstream(sound_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    // The sink holds a pointer to this fixture, so TearDown has to remove it.
    qvlog::SetLineSink([this](const std::string& line) { log_.push_back(line); });
  }

  void TearDown() override {
    // The library goes first, while its devices and the log sink still exist, because releasing it
    // may end a recording and write a log line.
    QVDeinitializeSoundDevice();
    dsound::UseSystemCaptureDevices();
    qvlog::SetLineSink({});
  }

  // Starts the library afresh over these devices.
  void Use(const dsound::TestCaptureSetup& setup) {
    // Devices are listed only when the capture object is built, so the old object must be gone
    // before the setup changes. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    QVDeinitializeSoundDevice();
    dsound::UseTestCaptureDevices(setup);
    ASSERT_NE(QVInitializeSoundDevice(), 0);
  }

  std::vector<std::string> CapsTexts() {
    std::vector<std::string> out;
    // Text copies each description at once, which matters because the library reuses one buffer
    // for all of them.
    for (int i = 0; i < QVGetSoundCaptureDeviceCapsCount(); ++i) out.push_back(Text(QVGetSoundCaptureDeviceCapsDes(i)));
    return out;
  }

  bool Logged(const std::string& line) const { return std::find(log_.begin(), log_.end(), line) != log_.end(); }

  // Checks a recording in 8000 Hz 16-bit stereo: the fixed chunks, whole
  // notify blocks of 4000 bytes, and the source's sound from its start.
  void ExpectRecordingOfSource(const std::filesystem::path& path) {
    SCOPED_TRACE(path.string());
    const wavetest::Parsed w = wavetest::Parse(path);
    wavetest::ExpectPcmLayout(w, 2, 8000, 16);
    // The chunks are "fmt ", "fact" and "data", so the sound is at index 2; the ASSERT keeps that
    // access in range.
    ASSERT_EQ(w.chunks.size(), 3u);
    const std::vector<uint8_t>& data = w.chunks[2].bytes;
    EXPECT_GT(data.size(), 0u);
    // 8000 Hz with 4-byte frames is 32000 bytes a second, and an eighth of that is one block.
    EXPECT_EQ(data.size() % 4000, 0u);
    // Must be an ASSERT: std::equal reads as many bytes from source_ as the recording holds.
    ASSERT_LE(data.size(), source_.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), source_.begin())) << "recorded sound is not the source's";
  }

  std::filesystem::path dir_;
  std::filesystem::path sound_;
  std::vector<uint8_t> source_;
  std::vector<std::string> log_;
};

// As a device's only format it becomes the default through the fallback to the first supported
// one, so the recording tests need not select it.
const dsound::TestCaptureFormat kStereo8k = {8000, 16, 2};

TEST_F(SoundCaptureTest, DevicesAreListedInOrderWithTheirNamesAndDescriptions) {
  dsound::TestCaptureSetup setup;
  setup.devices.push_back(FileDevice("Primary Sound Capture Driver", sound_));
  // The first device imitates one that is reported without a GUID and with an empty module name,
  // which the library must give back as null.
  setup.devices[0].reportGuid = false;
  setup.devices[0].module.clear();
  setup.devices.push_back(FileDevice("Line In", sound_));
  setup.devices.push_back(FileDevice("Microphone", sound_));
  Use(setup);
  ASSERT_EQ(QVGetSoundCaptureDeviceCount(), 3);
  EXPECT_EQ(Text(QVGetSoundCaptureDeviceDesc(0)), "Primary Sound Capture Driver");
  EXPECT_EQ(QVGetSoundCaptureDeviceName(0), nullptr);  // reported without a module name
  EXPECT_EQ(Text(QVGetSoundCaptureDeviceDesc(2)), "Microphone");
  EXPECT_EQ(Text(QVGetSoundCaptureDeviceName(1)), "file:Line In");
  // 3 is just past this list and 16 just past the largest list there can be.
  for (int bad : {-1, 3, 16}) {
    EXPECT_EQ(QVGetSoundCaptureDeviceDesc(bad), nullptr);
    EXPECT_EQ(QVGetSoundCaptureDeviceName(bad), nullptr);
  }
  EXPECT_EQ(QVGetCurSoundCaptureDevice(), 0);

  setup.devices.clear();
  // Two more devices than the table holds: enumeration stops after the sixteenth, so "Input 15" is
  // the last one kept.
  for (int i = 0; i < 18; ++i) setup.devices.push_back(FileDevice("Input " + std::to_string(i), sound_));
  Use(setup);
  EXPECT_EQ(QVGetSoundCaptureDeviceCount(), 16);
  EXPECT_EQ(Text(QVGetSoundCaptureDeviceDesc(15)), "Input 15");
}

TEST_F(SoundCaptureTest, ProbeFindsTheSupportedFormatsAndChoosesTheDefault) {
  struct Case {
    const char* what;
    // Given out of candidate order in each case, so the expected texts show that the list follows
    // the library's own order, highest rate first.
    std::vector<dsound::TestCaptureFormat> formats;
    std::vector<std::string> texts;
    // A position in texts, not a candidate number. In the second case 44100 Hz stereo is candidate
    // 19 but has one supported format before it, hence 1.
    int current;
    DWORD rate;
    WORD bits, channels;
  } cases[] = {
      {"48000 wins over 44100",
       {{8000, 8, 1}, {44100, 16, 2}, {48000, 16, 2}},
       {"48000 Hz, 16-bit Stereo", "44100 Hz, 16-bit Stereo", "8000 Hz, 8-bit Mono"},
       0, 48000, 16, 2},
      {"44100 after others",
       {{22050, 8, 1}, {44100, 16, 2}, {96000, 24, 6}},
       {"96000 Hz, 24-bit 5.1 Surround sound", "44100 Hz, 16-bit Stereo", "22050 Hz, 8-bit Mono"},
       1, 44100, 16, 2},
      {"no 16-bit stereo at 48000 or 44100: the first",
       {{11025, 16, 1}, {22050, 8, 1}, {48000, 8, 2}},
       {"48000 Hz, 8-bit Stereo", "22050 Hz, 8-bit Mono", "11025 Hz, 16-bit Mono"},
       0, 48000, 8, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dsound::TestCaptureSetup setup;
    setup.devices.push_back(FileDevice("Restricted", sound_, c.formats));
    Use(setup);
    EXPECT_EQ(CapsTexts(), c.texts);
    EXPECT_EQ(QVGetCurSoundCaptureDeviceCaps(), c.current);
    // Fetched anew in each round, because Use deletes the object that an earlier reference pointed
    // into.
    const WAVEFORMATEX& f = CSoundCapture::GetInstance()->GetCaptureFormat();
    EXPECT_EQ(f.nSamplesPerSec, c.rate);
    EXPECT_EQ(f.wBitsPerSample, c.bits);
    EXPECT_EQ(f.nChannels, c.channels);
  }

  // A device that takes anything supports all 56, 48000 Hz 16-bit stereo
  // (candidate 11) by default.
  dsound::TestCaptureSetup setup;
  setup.devices.push_back(FileDevice("Anything", sound_));
  Use(setup);
  ASSERT_EQ(QVGetSoundCaptureDeviceCapsCount(), 56);
  // With every candidate supported, list positions equal candidate numbers: 1 * 8 + 3 = 11.
  EXPECT_EQ(QVGetCurSoundCaptureDeviceCaps(), 11);
  const std::vector<std::string> texts = CapsTexts();
  EXPECT_EQ(texts[0], "96000 Hz, 8-bit Mono");
  EXPECT_EQ(texts[6], "96000 Hz, 24-bit 5.1 Surround sound");
  // 55 = 6 * 8 + 7, the last rate with the last layout.
  EXPECT_EQ(texts[55], "8000 Hz, 32-bit 5.1 Surround sound");
  EXPECT_EQ(QVGetSoundCaptureDeviceCapsDes(-1), nullptr);
  EXPECT_EQ(QVGetSoundCaptureDeviceCapsDes(56), nullptr);
}

TEST_F(SoundCaptureTest, FormatAndDeviceSelection) {
  dsound::TestCaptureSetup setup;
  setup.devices.push_back(FileDevice("First", sound_, {{44100, 16, 2}, {8000, 8, 1}}));
  setup.devices.push_back(FileDevice("Second", sound_, {{32000, 16, 1}, {48000, 16, 2}}));
  Use(setup);
  CSoundCapture* capture = CSoundCapture::GetInstance();
  EXPECT_EQ(QVGetCurSoundCaptureDeviceCaps(), 0);

  // The first device supports candidates 19 and 48, so position 1 is 8000 Hz 8-bit mono.
  QVSetSoundCaptureDeviceCaps(1);
  EXPECT_EQ(QVGetCurSoundCaptureDeviceCaps(), 1);
  EXPECT_EQ(capture->GetCaptureFormat().nSamplesPerSec, 8000u);
  // 2 is just past this device's list and 56 just past all candidates; neither may disturb the
  // current choice.
  for (int bad : {-1, 2, 56}) QVSetSoundCaptureDeviceCaps(bad);
  EXPECT_EQ(QVGetCurSoundCaptureDeviceCaps(), 1);

  // The current device again: no new probe, so the chosen format stays.
  QVSetSoundCaptureDevice(0);
  EXPECT_EQ(QVGetCurSoundCaptureDeviceCaps(), 1);
  EXPECT_EQ(capture->GetCaptureFormat().nSamplesPerSec, 8000u);

  // A real change probes again and drops the earlier choice of position 1. The second device's
  // formats were given lowest rate first but are listed the other way round.
  QVSetSoundCaptureDevice(1);
  EXPECT_EQ(QVGetCurSoundCaptureDevice(), 1);
  EXPECT_EQ(CapsTexts(), (std::vector<std::string>{"48000 Hz, 16-bit Stereo", "32000 Hz, 16-bit Mono"}));
  EXPECT_EQ(QVGetCurSoundCaptureDeviceCaps(), 0);
  EXPECT_EQ(capture->GetCaptureFormat().nSamplesPerSec, 48000u);
  for (int bad : {-1, 2}) QVSetSoundCaptureDevice(bad);
  EXPECT_EQ(QVGetCurSoundCaptureDevice(), 1);
}

// Both functions are static and need no device, so this test does without the fixture.
TEST(SoundCaptureSizes, NotifyBlocksAreAnEighthOfASecondInWholeSamples) {
  struct {
    int candidate;
    int notify;
  } cases[] = {
      {2 * 8 + 3, 22048},  // 44100 Hz 16-bit stereo: 22050 rounded down to 4 bytes
      {6 * 8 + 0, 1024},   // 8000 Hz 8-bit mono: at least 1024
      {6 * 8 + 6, 18000},  // 8000 Hz 24-bit 5.1: 144000 / 8
      {5 * 8 + 6, 24804},  // 11025 Hz 24-bit 5.1: 24806 rounded down to 18 bytes
  };
  for (const auto& c : cases) {
    const WAVEFORMATEX f = CSoundCapture::CandidateFormat(c.candidate);
    EXPECT_EQ(CSoundCapture::NotifySizeFor(f), c.notify) << c.candidate;
    // A block that split a frame would let a recording end between the channels of one sample.
    EXPECT_EQ(c.notify % f.nBlockAlign, 0);
  }
  // The whole capture buffer for 44100 Hz 16-bit stereo: 16 blocks of 22048 bytes.
  EXPECT_EQ(16 * CSoundCapture::NotifySizeFor(CSoundCapture::CandidateFormat(19)), 352768);
}

TEST_F(SoundCaptureTest, RecordingWritesTheCapturedSoundInWholeBlocks) {
  dsound::TestCaptureSetup setup;
  setup.devices.push_back(FileDevice("Line In", sound_, {kStereo8k}));
  setup.devices[0].speed = 2;  // two seconds of sound a second: the capture buffer wraps
  Use(setup);
  const auto path = dir_ / "narration 1.wav";
  ASSERT_EQ(QVStartSoundCapture(U16(path).c_str()), 1);
  // Until the recording ends, its sound goes into a ".part" file beside the target, which Close
  // renames.
  EXPECT_FALSE(std::filesystem::exists(path));  // complete files only
  // 1.5 s at double speed is about 3 s of sound, some 96000 bytes, against a capture buffer of 16
  // * 4000 = 64000. The copy therefore has to cross the end of the buffer.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  QVEndSoundCapture();
  ExpectRecordingOfSource(path);
  const wavetest::Parsed w = wavetest::Parse(path);
  ASSERT_EQ(w.chunks.size(), 3u);
  EXPECT_GT(w.chunks[2].size, 64000u);  // more than the capture buffer holds
  // No ".part" file may be left beside the finished recording.
  EXPECT_TRUE(wavetest::OtherEntries(dir_, {"source.raw", "narration 1.wav"}).empty());

  QVEndSoundCapture();  // a second end does nothing
  EXPECT_EQ(wavetest::Parse(path).chunks[2].size, w.chunks[2].size);
}

// No recording here is ended by QVEndSoundCapture: the next start completes the first, the device
// change the second and the release of the library the third.
TEST_F(SoundCaptureTest, StartDeviceChangeAndReleaseEachCompleteTheRunningRecording) {
  dsound::TestCaptureSetup setup;
  setup.devices.push_back(FileDevice("Line In", sound_, {kStereo8k}));
  setup.devices.push_back(FileDevice("Other", sound_, {kStereo8k}));
  for (auto& d : setup.devices) d.speed = 2;
  Use(setup);
  QVEndSoundCapture();  // nothing to end
  const auto first = dir_ / "first.wav";
  const auto second = dir_ / "second.wav";
  const auto third = dir_ / "third.wav";
  ASSERT_EQ(QVStartSoundCapture(U16(first).c_str()), 1);
  // At double speed 300 ms is about 19200 bytes of sound, enough for a few whole blocks.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(QVStartSoundCapture(U16(second).c_str()), 1);
  // Each recording is compared with the source from its first byte, so sound left over from the
  // one before would fail here.
  ExpectRecordingOfSource(first);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  QVSetSoundCaptureDevice(1);
  EXPECT_EQ(QVGetCurSoundCaptureDevice(), 1);
  ExpectRecordingOfSource(second);

  // A path that cannot be written fails and leaves a later start working.
  EXPECT_EQ(QVStartSoundCapture(U16(dir_ / "missing" / "x.wav").c_str()), 0);
  EXPECT_EQ(QVStartSoundCapture(nullptr), 0);
  // The temporary file goes beside the target, so a missing directory makes the start fail, and
  // the library must not create that directory.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
  ASSERT_EQ(QVStartSoundCapture(U16(third).c_str()), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  QVDeinitializeSoundDevice();
  ExpectRecordingOfSource(third);
  EXPECT_TRUE(wavetest::OtherEntries(dir_, {"source.raw", "first.wav", "second.wav", "third.wav"}).empty());
}

TEST_F(SoundCaptureTest, WithoutAUsableDeviceRecordingFailsAndNoFileIsMade) {
  const auto path = dir_ / "kept.wav";
  // An earlier file at the path shows that a failed start neither empties nor replaces it; only
  // the temporary file is removed.
  std::ofstream(path) << "an earlier take";

  struct Case {
    const char* what;
    dsound::TestCaptureSetup setup;
    // Left empty where no log line is expected; the check is then skipped.
    std::string logLine;
    int devices;
  } cases[] = {
      {"no devices", {}, "", 0},
      {"enumeration fails",
       {DSERR_GENERIC, {FileDevice("Line In", sound_)}},
       "Failed to Enumerate Sound Capture(Error Code: " + std::to_string(int(DSERR_GENERIC)) + ")", 0},
      {"device does not open",
       {DS_OK, {FileDevice("Unplugged", dir_ / "no such sound.raw")}},
       "Failed to Create Direct Sound Capture(Error Code: " + std::to_string(int(DSERR_NODRIVER)) + ")", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lines from the previous round would otherwise satisfy this round's check.
    log_.clear();
    Use(c.setup);
    if (!c.logLine.empty()) {
      EXPECT_TRUE(Logged(c.logLine)) << c.logLine;
    }
    // A device that fails to open stays in the list, so the count can be 1 while the format list
    // is empty. A failed enumeration lists none, although the setup holds one.
    EXPECT_EQ(QVGetSoundCaptureDeviceCount(), c.devices);
    EXPECT_EQ(QVGetSoundCaptureDeviceCapsCount(), 0);
    EXPECT_EQ(QVGetSoundCaptureDeviceCapsDes(0), nullptr);
    EXPECT_EQ(QVStartSoundCapture(U16(path).c_str()), 0);
    QVEndSoundCapture();
    // Device 0 is either absent or already current, so this returns early and must leave the file
    // alone.
    QVSetSoundCaptureDevice(0);
    const std::vector<uint8_t> kept = wavetest::ReadAll(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "an earlier take");
    EXPECT_TRUE(wavetest::OtherEntries(dir_, {"source.raw", "kept.wav"}).empty());
  }
}

// The system's own devices: on a machine without a sound card there are
// none and recording fails cleanly; with one, the lists stay consistent.
TEST_F(SoundCaptureTest, SystemDevicesGiveConsistentAnswers) {
  QVDeinitializeSoundDevice();
  dsound::UseSystemCaptureDevices();
  ASSERT_NE(QVInitializeSoundDevice(), 0);
  // The machine decides what is found here, so only bounds and agreement between the answers can
  // be checked.
  const int devices = QVGetSoundCaptureDeviceCount();
  EXPECT_GE(devices, 0);
  EXPECT_LE(devices, 16);
  const int caps = QVGetSoundCaptureDeviceCapsCount();
  for (int i = 0; i < caps; ++i) EXPECT_NE(QVGetSoundCaptureDeviceCapsDes(i), nullptr);
  // With no supported format, the 44100 Hz stereo default set at construction was either refused
  // in the probe or never had a device to try it on, so a start has to fail as well.
  if (devices == 0 || caps == 0) {
    const auto path = dir_ / "none.wav";
    EXPECT_EQ(QVStartSoundCapture(U16(path).c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

}  // namespace
