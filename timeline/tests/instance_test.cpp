// The preview instance over a small generated project, played headless by
// the stream preview player: play, pause, seek, stop, the end of play,
// refreshes after edits, and narration recorded from test capture devices.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QVSoundCapture.h"
#include "TimeLineInstance.h"
#include "dsound/dsound.h"
#include "test_paths.h"
#include "timeline_fixtures.h"
#include "win32/wstring.h"

using tlt::kSecond;
using namespace std::chrono_literals;

namespace {

// One preview frame: the first test finds the document's frame duration equal to it, so 3 * kTenth
// is the start of the fourth frame.
constexpr int64_t kTenth = kSecond / 10;

// The callback's arguments as received: a TimeLinePlayPosition notice carries the position in
// value, a TimeLineChanged notice the element reference in param and the timeline's length in
// value.
struct Notice {
  unsigned code;
  intptr_t param;
  int64_t value;
};

// Collects the host notices, which arrive on the UI and the player's thread.
class Notices {
 public:
  // Static because the host interface takes a plain function with a user pointer; Make passes
  // &notices_ as that pointer, and the cast here relies on it.
  static void QV_STDCALL Callback(unsigned code, intptr_t param, int64_t value, void* user) {
    auto* self = static_cast<Notices*>(user);
    std::lock_guard<std::mutex> g(self->mutex_);
    self->list_.push_back({code, param, value});
    self->changed_.notify_all();
  }

  // Waits (up to 10 s) for a notice after the first `from` that satisfies
  // match; its position, or -1.
  int WaitFor(size_t from, const std::function<bool(const Notice&)>& match) {
    std::unique_lock<std::mutex> g(mutex_);
    int found = -1;
    // The predicate runs before the first sleep, so a notice that came in between the caller's
    // Count() and this wait is found at once. Each wake scans again from the same start, and on
    // timeout found is still -1. The match function runs with mutex_ held, so it must not call
    // back into this object.
    changed_.wait_for(g, 10s, [&] {
      for (size_t i = from; i < list_.size(); ++i)
        if (match(list_[i])) return (found = int(i)) >= 0;
      return false;
    });
    return found;
  }
  int WaitForPosition(size_t from, int64_t value) {
    return WaitFor(from, [&](const Notice& n) { return n.code == TimeLinePlayPosition && n.value == value; });
  }
  size_t Count() {
    std::lock_guard<std::mutex> g(mutex_);
    return list_.size();
  }
  std::vector<Notice> Since(size_t from) {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<Notice> out;
    for (size_t i = from; i < list_.size(); ++i) out.push_back(list_[i]);
    return out;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Notice> list_;
};

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { instance_ = Make(nullptr); }

  std::unique_ptr<CTimeLineInstance> Make(HWND preview) {
    tagTimeLineCreateInfo info{preview, nullptr, &Notices::Callback, &notices_};
    return std::make_unique<CTimeLineInstance>(info);
  }
  CTimeLineDoc& Doc() { return *instance_->GetDocument(); }

  // Seeks and waits until the player has carried the seek out.
  void SeekTo(int64_t t) {
    // Counted before the seek: the notice may come from another thread before the wait begins, and
    // a later count would skip it.
    const size_t from = notices_.Count();
    // Forced, since an unforced seek to the position already held sends no notice and the wait
    // would run its full 10 s.
    instance_->Seek(t, true);
    ASSERT_GE(notices_.WaitForPosition(from, t), 0) << t;
  }
  // True when no position notice arrives for a while.
  bool Quiet() {
    const size_t from = notices_.Count();
    std::this_thread::sleep_for(300ms);
    for (const Notice& n : notices_.Since(from))
      if (n.code == TimeLinePlayPosition) return false;
    return true;
  }

  // Declared before instance_ so that it is destroyed after it: the instance is given a pointer to
  // it and may still send notices while it shuts down.
  Notices notices_;
  std::unique_ptr<CTimeLineInstance> instance_;
};

TEST_F(InstanceTest, StartsWithThePreviewFormatAndNoPosition) {
  EXPECT_EQ(instance_->GetPlayPosition(), CTimeLineInstance::kNoPosition);
  EXPECT_FALSE(instance_->IsPlaying());
  EXPECT_EQ(Doc().GetFrameDuration(), kTenth);
  int rate = 0, channels = 0, bits = 0;
  Doc().GetSampleFormat(rate, channels, bits);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(bits, 16);
  int width = 0, height = 0;
  Doc().GetVideoSize(width, height);  // no panel: the document's own size
  EXPECT_EQ(width, CTimeLineDoc::kDefaultFrameWidth);
  EXPECT_EQ(height, CTimeLineDoc::kDefaultFrameHeight);
}

TEST_F(InstanceTest, SeeksAreClampedAndRepeatsNeedForce) {
  tlt::AddColorClips(Doc(), {kSecond, kSecond});
  const int64_t length = Doc().GetTimeLineLength();
  SeekTo(kSecond / 2);

  size_t from = notices_.Count();
  instance_->Seek(-5, false);
  EXPECT_GE(notices_.WaitForPosition(from, 0), 0);

  // Beyond the end is the end, which the document wraps to its start; one
  // tick past it would have wrapped to 1.
  from = notices_.Count();
  // The position is already 0, yet this unforced seek must go through: the clamped target is the
  // length, and its wrap to 0 does not make it a repeat.
  instance_->Seek(length + 1, false);
  EXPECT_EQ(instance_->GetFollow(), true);
  EXPECT_GE(notices_.WaitFor(from, [](const Notice& n) { return n.code == TimeLinePlayPosition; }), 0);
  EXPECT_EQ(notices_.Since(from).back().value, 0);

  SeekTo(3 * kTenth);
  instance_->Seek(3 * kTenth, false);
  EXPECT_TRUE(Quiet());
  from = notices_.Count();
  instance_->Seek(3 * kTenth, true);
  EXPECT_GE(notices_.WaitForPosition(from, 3 * kTenth), 0);
  EXPECT_EQ(instance_->GetPlayPosition(), 3 * kTenth);
}

TEST_F(InstanceTest, PlaysToTheEndAndReturnsToTheStart) {
  tlt::AddColorClips(Doc(), {3 * kTenth, 3 * kTenth});
  SeekTo(0);
  const size_t from = notices_.Count();
  instance_->Play();
  EXPECT_TRUE(instance_->IsPlaying());
  const int end = notices_.WaitFor(from, [](const Notice& n) { return n.code == TimeLinePlayEnd; });
  ASSERT_GE(end, 0);
  // Positions rise while playing; after the end the player is sent back to 0.
  int64_t last = -1;
  for (const Notice& n : notices_.Since(from)) {
    if (n.code == TimeLinePlayEnd) break;
    ASSERT_EQ(n.code, TimeLinePlayPosition);
    EXPECT_GE(n.value, last);
    last = n.value;
  }
  // Two clips of 0.3 s make 0.6 s, whose last full frame starts at 0.5 s; a position at the end
  // itself, 0.6 s, passes too.
  EXPECT_GE(last, 5 * kTenth);
  // The search starts after the end notice, because position 0 may also have been reported when
  // play began and would match.
  EXPECT_GE(notices_.WaitForPosition(size_t(end) + 1, 0), 0);
  EXPECT_EQ(instance_->GetPlayPosition(), 0);
  EXPECT_TRUE(instance_->GetFollow());
}

TEST_F(InstanceTest, PauseHoldsAndStopReturnsToTheStartOnce) {
  tlt::AddColorClips(Doc(), {5 * kSecond});
  SeekTo(0);
  size_t from = notices_.Count();
  instance_->Play();
  ASSERT_GE(notices_.WaitFor(from, [](const Notice& n) { return n.code == TimeLinePlayPosition && n.value >= 2 * kTenth; }), 0);
  instance_->Pause();
  EXPECT_FALSE(instance_->IsPlaying());
  std::this_thread::sleep_for(200ms);  // the pause request is carried out
  const int64_t held = instance_->GetPlayPosition();
  EXPECT_TRUE(Quiet());
  EXPECT_EQ(instance_->GetPlayPosition(), held);
  EXPECT_GT(held, 0);

  from = notices_.Count();
  instance_->Stop();
  EXPECT_EQ(instance_->GetPlayPosition(), 0);
  EXPECT_GE(notices_.WaitForPosition(from, 0), 0);
  instance_->Stop();  // already at 0: no seek
  EXPECT_TRUE(Quiet());
}

TEST_F(InstanceTest, RefreshReseeksOnlyInsideTheChangedSpan) {
  tlt::AddColorClips(Doc(), {kSecond, kSecond, kSecond, kSecond, kSecond, kSecond});
  const int64_t length = Doc().GetTimeLineLength();
  const int64_t inFour = (Doc().GetStartTime(4, ListMedia) + Doc().GetEndTime(4, ListMedia)) / 2;
  SeekTo(inFour);

  auto changed = [&](size_t from, int index, ListType track) {
    // Judges the first TimeLineChanged after from and ignores later ones. Nothing waits here, so
    // the notice has to be sent before Refresh returns.
    for (const Notice& n : notices_.Since(from))
      if (n.code == TimeLineChanged)
        return n.param == intptr_t(MakeTimeLineElementRef(index, track)) && n.value == length;
    return false;
  };
  // Element 3's change moves element 4 too.
  size_t from = notices_.Count();
  instance_->Refresh(3, ListMedia, false);
  EXPECT_TRUE(changed(from, 3, ListMedia));
  EXPECT_GE(notices_.WaitForPosition(from, inFour), 0);

  from = notices_.Count();
  // A change covers the element and the next one: for 1 that is elements 1 and 2, which leaves the
  // position in element 4 alone, while 3 above reached it. No seek follows, and following is off.
  instance_->Refresh(1, ListMedia, false);
  EXPECT_TRUE(changed(from, 1, ListMedia));
  EXPECT_FALSE(instance_->GetFollow());
  EXPECT_TRUE(Quiet());

  // The last clip has no next one: its own span counts.
  const int64_t inFive = Doc().GetEndTime(5, ListMedia) - kTenth;
  SeekTo(inFive);
  from = notices_.Count();
  instance_->Refresh(5, ListMedia, false);
  EXPECT_GE(notices_.WaitForPosition(from, inFive), 0);

  from = notices_.Count();
  // With true the seek is made although the position in element 5 lies outside elements 2 and 3,
  // and the position held is kept.
  instance_->Refresh(2, ListMedia, true);
  EXPECT_GE(notices_.WaitForPosition(from, inFive), 0);
}

TEST_F(InstanceTest, RefreshWithKeepBeforeAnyPlaySeeksToTheStart) {
  tlt::AddColorClips(Doc(), {kSecond});
  const size_t from = notices_.Count();
  // The position is still kNoPosition, so there is nothing to keep and 0 is taken instead. The
  // project has no music; the notice names music element 0 all the same.
  instance_->Refresh(0, ListMusic, true);
  EXPECT_EQ(instance_->GetPlayPosition(), 0);
  EXPECT_GE(notices_.WaitForPosition(from, 0), 0);
  bool changed = false;
  for (const Notice& n : notices_.Since(from))
    changed |= n.code == TimeLineChanged && n.param == intptr_t(MakeTimeLineElementRef(0, ListMusic));
  EXPECT_TRUE(changed);
}

TEST_F(InstanceTest, LimitKeepsThePositionWithinTheEditedLength) {
  tlt::AddColorClips(Doc(), {2 * kSecond});
  size_t from = notices_.Count();
  instance_->Limit(kSecond);  // no position yet: the start
  EXPECT_GE(notices_.WaitForPosition(from, 0), 0);
  SeekTo(15 * kTenth);
  from = notices_.Count();
  // A negative length must not become the position: 1.5 s is beyond -3, and the result is 0 rather
  // than -3.
  instance_->Limit(-3);
  EXPECT_EQ(instance_->GetPlayPosition(), 0);
  EXPECT_GE(notices_.WaitForPosition(from, 0), 0);
}

// Narration from a capture device whose sound is a generated raw file.
class CaptureTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    dir_ = testsupport::ScratchDir();
    const auto sound = dir_ / "voice.raw";
    std::vector<char> bytes(30 * 32000);  // 30 s of 8000 Hz 16-bit stereo
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 37) >> 3);
    std::ofstream(sound, std::ios::binary).write(bytes.data(), long(bytes.size()));
    dsound::TestCaptureDevice d;
    d.description = u"Microphone";
    d.module = u"file:Microphone";
    d.pcmName = "capture";
    // An ALSA file plugin over the null device: captured samples come from infile, and whatever is
    // played goes to /dev/null. The raw data has no header, so the format in d.formats has to
    // agree with the bytes written above.
    d.config = "pcm.capture { type file slave.pcm { type null } file \"/dev/null\" infile \"" + sound.string() +
               "\" format \"raw\" }";
    d.formats = {{8000, 16, 2}};
    device_ = d;
  }
  void TearDown() override {
    // The instance goes first, so that no recording is still using the sound device when it is
    // shut down; then the system's devices are put back for later tests.
    instance_.reset();
    QVDeinitializeSoundDevice();
    dsound::UseSystemCaptureDevices();
  }
  void UseDevices(std::vector<dsound::TestCaptureDevice> devices) {
    // The device set is swapped between shutdown and initialisation, so that initialisation finds
    // the new one. An empty list stands for a machine without capture devices.
    QVDeinitializeSoundDevice();
    dsound::TestCaptureSetup setup;
    setup.devices = std::move(devices);
    dsound::UseTestCaptureDevices(setup);
    QVInitializeSoundDevice();
  }
  std::u16string Path(const std::string& name) { return win32::FromUtf8((dir_ / name).string()); }

  std::filesystem::path dir_;
  dsound::TestCaptureDevice device_;
};

TEST_F(CaptureTest, ARecordingBecomesAMusicItemWhereItBegan) {
  UseDevices({device_});
  tlt::AddColorClips(Doc(), {3 * kSecond});
  SeekTo(12 * kTenth);
  const size_t from = notices_.Count();
  const std::u16string wav = Path("narration.wav");
  ASSERT_EQ(instance_->StartCapture(wav.c_str()), 1);
  EXPECT_TRUE(instance_->IsPlaying());
  // Play starts at 1.2 s and this waits for 2.0 s, so about 0.8 s of sound is recorded before the
  // stop.
  ASSERT_GE(notices_.WaitFor(from, [](const Notice& n) { return n.code == TimeLinePlayPosition && n.value >= 20 * kTenth; }), 0);

  const size_t stopped = notices_.Count();
  EXPECT_TRUE(instance_->StopCapture());
  EXPECT_FALSE(instance_->IsPlaying());
  // A position notice already under way may land first; the seek comes last.
  EXPECT_GE(notices_.WaitForPosition(stopped, 12 * kTenth), 0);
  EXPECT_EQ(instance_->GetPlayPosition(), 12 * kTenth);
  ASSERT_EQ(Doc().GetMusicCount(), 1);
  EXPECT_EQ(Doc().GetStartTime(0, ListMusic), 12 * kTenth);
  EXPECT_GT(Doc().GetElementTrackLength(0, ListMusic), 0);
  EXPECT_EQ(std::u16string(Doc().GetMusicFileName(0)), wav);
  EXPECT_FALSE(instance_->StopCapture());  // nothing records any more
  EXPECT_EQ(Doc().GetMusicCount(), 1);
}

TEST_F(CaptureTest, ARecordingThatCannotStartChangesNothing) {
  tlt::AddColorClips(Doc(), {kSecond});
  SeekTo(3 * kTenth);
  UseDevices({});  // no capture device
  const std::u16string longPath(300, u'a'), none = Path("none.wav");
  // The cast gives the list one element type. Null, empty and 300-character paths come first; the
  // last path is an ordinary one, so what it lacks is a device.
  for (const WCHAR* path : {static_cast<const WCHAR*>(nullptr), u"", longPath.c_str(), none.c_str()}) {
    EXPECT_EQ(instance_->StartCapture(path), 0);
    EXPECT_FALSE(instance_->IsPlaying());
    EXPECT_EQ(instance_->GetPlayPosition(), 3 * kTenth);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none.wav"));
  EXPECT_FALSE(instance_->StopCapture());
  EXPECT_EQ(Doc().GetMusicCount(), 0);
}

}  // namespace
