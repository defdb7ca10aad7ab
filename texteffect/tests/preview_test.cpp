// The text effect preview: its pulls driven by hand (loop, background
// restarts, sound and silence, live duration changes), then a real
// headless player (stop and play again, the end notice, edits and
// template copies racing the player's pulls), and a panel on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "MultiClipObject.h"
#include "QVTextEffect.h"
#include "TextEffectInstance.h"
#include "TextEffectMgr.h"
#include "gui_harness.h"
#include "media_fixtures.h"
#include "test_paths.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace {

constexpr int64_t kSecond = 10000000;
// One frame step, a tenth of a second. The fixture videos are written at 10 frames a second to
// match it.
constexpr int64_t kStep = 1000000;

// Waits for a condition the preview's player thread brings about; the
// bound only keeps a broken build from hanging.
template <typename F>
bool WaitFor(F done) {
  // The steady clock keeps the limit independent of changes to the system time. Running out
  // returns false, which the callers turn into a test failure.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The preview with every frame start it hands out recorded.
class RecordingInstance : public CTextEffectInstance {
 public:
  using CTextEffectInstance::CTextEffectInstance;
  bool GetNextVideoFrame(tagVideoFrame& frame) override {
    // The base call runs outside the lock, so a test reading the starts does not wait for a frame
    // to be drawn. The start is recorded even when the pull fails.
    const bool ok = CTextEffectInstance::GetNextVideoFrame(frame);
    std::lock_guard<std::mutex> hold(lock_);
    starts_.push_back(frame.start);
    return ok;
  }
  // Returns a copy made under the lock, since the player's thread may append while the test looks
  // at it.
  std::vector<int64_t> Starts() {
    std::lock_guard<std::mutex> hold(lock_);
    return starts_;
  }
  // Call this between Stop and the next Play, so that the first entry belongs to the new run.
  void Forget() {
    std::lock_guard<std::mutex> hold(lock_);
    starts_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<int64_t> starts_;
};

class TextEffectPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::ScratchDir(); }

  // Each call writes the same file name again, so a test has one picture background at a time.
  std::u16string Picture(uint32_t argb = 0xFF3060A0) {
    fixtures::WritePng(dir_ / "background.png", 64, 48, argb);
    return fixtures::U16(dir_ / "background.png");
  }

  std::u16string Video(double seconds, bool audio) {
    fixtures::VideoSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.fps = 10;
    spec.seconds = seconds;
    spec.audio = audio;
    fixtures::WriteVideo(dir_ / "background.mkv", spec);
    return fixtures::U16(dir_ / "background.mkv");
  }

  // Entrance, remain and exit each `each` long.
  static void Durations(CTextEffectInstance* p, int64_t each) {
    // With all three phases equal the loop is three times as long: one second each gives 3 *
    // kSecond.
    QVSetEntranceEffectDuration(each, p);
    QVSetRemainEffectDuration(each, p);
    QVSetExitEffectDuration(each, p);
  }

  std::filesystem::path dir_;
};

TEST_F(TextEffectPreviewTest, FramesLoopOverTheEffectLength) {
  CTextEffectInstance* preview = QVInitTextEffectInstance(Picture().c_str(), nullptr, nullptr);
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(preview->HasClip());
  EXPECT_EQ(preview->LoopLength(), 5 * kSecond);  // the still's own length until an effect length is set
  QVSetEntranceEffectIndex(2, preview);
  QVSetExitEffectIndex(2, preview);
  Durations(preview, kSecond);
  EXPECT_EQ(preview->LoopLength(), 3 * kSecond);

  fixtures::OwnedFrame frame(64, 48);
  // The end is inclusive: a frame starting exactly at the loop length is still handed out. Three
  // seconds therefore take 31 frames, 0 to 30, and the next pull starts at 0 again.
  for (int64_t t = 0; t <= 3 * kSecond; t += kStep) {
    EXPECT_TRUE(preview->GetNextVideoFrame(frame.frame)) << t;
    EXPECT_EQ(frame.frame.start, t);
    EXPECT_EQ(frame.frame.end, t + kStep);
  }
  EXPECT_TRUE(preview->GetNextVideoFrame(frame.frame));
  EXPECT_EQ(frame.frame.start, 0);

  // A longer exit while playing: the loop reaches further from the next
  // frame on.
  for (int i = 0; i < 20; ++i) preview->GetNextVideoFrame(frame.frame);
  EXPECT_EQ(frame.frame.start, 20 * kStep);
  QVSetExitEffectDuration(2 * kSecond, preview);
  int64_t last = 0;
  // The loop is now 4 seconds. From step 20 it takes 20 pulls to reach step 40 and one more to
  // wrap, so 25 are enough; last keeps the start seen just before the wrap.
  for (int i = 0; i < 25; ++i) {
    preview->GetNextVideoFrame(frame.frame);
    if (frame.frame.start == 0) break;
    last = frame.frame.start;
  }
  EXPECT_EQ(last, 4 * kSecond);
  EXPECT_EQ(frame.frame.start, 0);
  QVDeinitTextEffectInstance(preview);
}

TEST_F(TextEffectPreviewTest, BackgroundRestartsWithEachLoop) {
  CTextEffectInstance* preview = QVInitTextEffectInstance(Video(5, false).c_str(), nullptr, nullptr);
  ASSERT_TRUE(preview->HasClip());
  // Only a lower bound, because the length of an encoded clip need not come out at exactly 5
  // seconds.
  EXPECT_GT(preview->LoopLength(), 4 * kSecond);  // the clip's length until an effect length is set
  Durations(preview, kSecond);
  // The caption sits at the top left; the bottom right corner is the clip.
  fixtures::OwnedFrame frame(64, 48);
  std::vector<uint32_t> corner;
  // Two full loops of 31 frames. Index 30 is the last frame of the first loop and index 31 the
  // first of the second, so equal pixels 31 apart show that the clip was rewound along with the
  // clock.
  for (int i = 0; i < 31 + 31; ++i) {
    ASSERT_TRUE(preview->GetNextVideoFrame(frame.frame));
    corner.push_back(frame.At(60, 44));
  }
  // The clip's grey level rises frame by frame, and starts again at 0.
  EXPECT_NE(corner[0], corner[30]);
  EXPECT_EQ(corner[31], corner[0]);
  EXPECT_EQ(corner[31 + 30], corner[30]);
  QVDeinitTextEffectInstance(preview);
}

TEST_F(TextEffectPreviewTest, SoundThenSilenceAndNoneWithoutSound) {
  auto audio = std::make_unique<tagAudioFrame>();
  CTextEffectInstance* mute = QVInitTextEffectInstance(Video(1, false).c_str(), nullptr, nullptr);
  ASSERT_TRUE(mute->HasClip());
  EXPECT_FALSE(mute->AudioValidate());
  audio->valid = 8192;
  EXPECT_FALSE(mute->GetNextAudioFrame(*audio));
  QVDeinitTextEffectInstance(mute);

  CTextEffectInstance* preview = QVInitTextEffectInstance(Video(0.5, true).c_str(), nullptr, nullptr);
  ASSERT_TRUE(preview->AudioValidate());
  // The loop becomes 30 seconds, while 100 pulls cover less than 5. The half second of sound thus
  // runs out without a loop restart bringing it back.
  Durations(preview, 10 * kSecond);
  int64_t clock = 0;
  bool silent = false;
  for (int pull = 0; pull < 100 && !silent; ++pull) {
    // The valid field carries the wanted byte count in and the delivered count out, so it is set
    // again before each pull. The 0x55 fill makes sure that zeros found afterwards were written by
    // the pull.
    audio->valid = 8192;
    std::memset(audio->data, 0x55, 8192);
    ASSERT_TRUE(preview->GetNextAudioFrame(*audio));
    silent = std::all_of(audio->data, audio->data + 8192, [](unsigned char b) { return b == 0; });
    const int64_t step = preview->AudioClock() - clock;
    clock = preview->AudioClock();
    // The block's start equals the clock as it stands after the pull, not before it.
    EXPECT_EQ(audio->start, clock);
    if (silent) {
      EXPECT_EQ(audio->valid, 8192);
      // Silence still moves the clock, here by 464399 units or about 46 ms for 8192 bytes.
      EXPECT_EQ(step, 464399);
    }
  }
  EXPECT_TRUE(silent);
  QVDeinitTextEffectInstance(preview);
}

TEST_F(TextEffectPreviewTest, UnopenableBackgroundLeavesPlayInert) {
  CTextEffectInstance* preview = QVInitTextEffectInstance((dir_ / "none.png").u16string().c_str(), nullptr, nullptr);
  // A background that cannot be opened still yields an instance: its settings work, while playing
  // and pulling frames or sound do nothing and report failure.
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(preview->HasClip());
  EXPECT_EQ(preview->LoopLength(), 0);
  QVPlayTextEffect(preview);
  EXPECT_FALSE(preview->HasPlayer());
  fixtures::OwnedFrame frame(8, 8);
  auto audio = std::make_unique<tagAudioFrame>();
  EXPECT_FALSE(preview->GetNextVideoFrame(frame.frame));
  EXPECT_FALSE(preview->GetNextAudioFrame(*audio));
  QVSetRemainEffectIndex(3, preview);
  EXPECT_EQ(QVGetRemainEffectIndex(preview), 3);
  QVStopTextEffect(preview);
  QVDeinitTextEffectInstance(preview);

  // A borrowed clip that does not open is kept all the same, unloaded.
  CMultiClipObject broken(u"");
  CTextEffectInstance* borrowed = QVInitTextEffectInstanceEx(&broken, nullptr, nullptr);
  EXPECT_TRUE(borrowed->HasClip());
  EXPECT_EQ(borrowed->LoopLength(), 0);
  QVDeinitTextEffectInstance(borrowed);
}

TEST(TextEffectInstanceExports, NullInstanceGivesTheDefaults) {
  using Getter = int (*)(CTextEffectInstance*);
  for (Getter index : {QVGetEntranceEffectIndex, QVGetRemainEffectIndex, QVGetExitEffectIndex})
    EXPECT_EQ(index(nullptr), -1);
  // The entrance direction falls back to -1, while the remain and exit directions give 0; callers
  // cannot test all three the same way.
  EXPECT_EQ(int(QVGetEntranceEffectDirection(nullptr)), -1);
  EXPECT_EQ(int(QVGetRemainEffectDirection(nullptr)), 0);
  EXPECT_EQ(int(QVGetExitEffectDirection(nullptr)), 0);
  EXPECT_EQ(QVGetEntranceEffectDuration(nullptr), 0);
  EXPECT_EQ(int(QVGetRemainEffectHPosition(nullptr)), 0);
  EXPECT_EQ(int(QVGetExitEffectVPosition(nullptr)), 0);
  EXPECT_EQ(QVGetEntranceEffectCustomHPos(nullptr), 0.0);
  EXPECT_EQ(QVGetExitEffectCustomVPos(nullptr), 0.0);
  EXPECT_EQ(int(QVGetTextEffectSynchronousType(nullptr)), 0);
  EXPECT_EQ(QVGetTextEffectCaption(nullptr), nullptr);
  // The size of 9 is a marker: the getter must leave the caller's record untouched when there is
  // no instance, which the last check confirms.
  tagOrvoFont font{};
  font.size = 9;
  QVGetTextEffectFont(&font, nullptr);
  QVSetTextEffectFont(&font, nullptr);
  QVSetExitEffectDuration(5, nullptr);
  QVSetTextEffectCaption(u"x", nullptr);
  QVPlayTextEffect(nullptr);
  QVStopTextEffect(nullptr);
  QVDeinitTextEffectInstance(nullptr);
  QVSaveAsEffectTemplate(u"x", nullptr, nullptr, 1);
  EXPECT_EQ(font.size, 9);
}

TEST_F(TextEffectPreviewTest, StopThenPlayStartsANewPlayerAtZero) {
  RecordingInstance preview(Picture().c_str(), nullptr, nullptr);
  Durations(&preview, kSecond);
  preview.Play();
  ASSERT_TRUE(preview.HasPlayer());
  // Several frames have to go by first, so that the zero clocks after Stop are a real reset and
  // not just the starting state.
  ASSERT_TRUE(WaitFor([&] { return preview.Starts().size() >= 3; }));
  preview.Stop();
  EXPECT_FALSE(preview.HasPlayer());
  EXPECT_EQ(preview.VideoClock(), 0);
  EXPECT_EQ(preview.AudioClock(), 0);

  // Clearing after Stop matters: with the old player still running, a late pull could put one of
  // its starts at the front of the list.
  preview.Forget();
  preview.Play();
  ASSERT_TRUE(preview.HasPlayer());
  ASSERT_TRUE(WaitFor([&] { return preview.Starts().size() >= 2; }));
  EXPECT_EQ(preview.Starts()[0], 0);
  EXPECT_EQ(preview.Starts()[1], kStep);
  preview.Stop();
}

TEST_F(TextEffectPreviewTest, EndOfPlayReachesTheCallback) {
  struct Heard {
    std::mutex lock;
    std::condition_variable done;
    bool called = false;
    unsigned code = 0;
    // These start at -1 so that the zeros expected later can only come from the callback.
    intptr_t param = -1;
    int64_t value = -1;
    void* user = nullptr;
  } heard;
  // The lambda captures nothing and reaches the test's state through the user pointer alone. It
  // runs on another thread's schedule, hence the lock around every field.
  const tagTextEffectInstanceInfo info{nullptr, &heard, [](unsigned code, intptr_t param, int64_t value, void* user) {
                                         auto* h = static_cast<Heard*>(user);
                                         std::lock_guard<std::mutex> hold(h->lock);
                                         h->called = true;
                                         h->code = code, h->param = param, h->value = value, h->user = user;
                                         h->done.notify_all();
                                       }};
  CTextEffectInstance* preview = QVInitTextEffectInstance(Picture().c_str(), nullptr, &info);
  // Nothing to draw: the first frame fails and the player reaches its end.
  Durations(preview, 0);
  QVPlayTextEffect(preview);
  {
    std::unique_lock<std::mutex> hold(heard.lock);
    // The predicate covers both a callback that came before the wait began and a spurious wake-up.
    // The enclosing block then lets go of the lock before Stop is called.
    ASSERT_TRUE(heard.done.wait_for(hold, std::chrono::seconds(60), [&] { return heard.called; }));
  }
  QVStopTextEffect(preview);
  EXPECT_EQ(heard.code, 10000u);
  EXPECT_EQ(heard.param, 0);
  EXPECT_EQ(heard.value, 0);
  EXPECT_EQ(heard.user, &heard);
  QVDeinitTextEffectInstance(preview);
}

// Run under the thread sanitizer too: every edit of the host against the
// player's pulls.
TEST_F(TextEffectPreviewTest, EditsCopiesPlayAndStopRaceThePlayer) {
  OrvoDeinitializeTextEffect();
  // The template saved below goes to a store in the scratch directory, and the path is set back at
  // the end so that later tests do not see it.
  ASSERT_TRUE(win32::CreateResourceStore((dir_ / kTextEffectStoreName).string()));
  SetTextEffectStorePath((dir_ / kTextEffectStoreName).string());

  RecordingInstance preview(Video(2, true).c_str(), nullptr, nullptr);
  QVSetExitEffectIndex(3, &preview);
  QVSaveAsEffectTemplate(u"racing", nullptr, &preview, 1);
  Durations(&preview, kSecond / 2);
  preview.Play();
  // Waiting for a first frame makes sure the player is really pulling when the edits begin.
  ASSERT_TRUE(WaitFor([&] { return !preview.Starts().empty(); }));
  tagOrvoFont font{};
  for (int i = 0; i < 200; ++i) {
    QVSetEntranceEffectIndex(i % 45, &preview);
    QVSetRemainEffectIndex(i % 32, &preview);
    // Cycles through five exit lengths, from 0.5 to 0.9 seconds, so the loop end moves while
    // frames are being pulled.
    QVSetExitEffectDuration(kSecond / 2 + (i % 5) * kStep, &preview);
    QVSetEntranceEffectCustomHPos(i / 200.0, &preview);
    QVSetTextEffectCaption(i % 2 ? u"odd" : u"even", &preview);
    QVGetTextEffectFont(&font, &preview);
    font.size = 10 + i % 20;
    QVSetTextEffectFont(&font, &preview);
    // Every tenth round the template replaces settings in bulk, in contrast to the single setters
    // around it.
    if (i % 10 == 0) QVCopyFromEffectTemplate(0, &preview);
    if (i % 40 == 0) QVPlayTextEffect(&preview);  // again while playing
    // Rounds 25, 75, 125 and 175 tear the player down and start a new one in the middle of the
    // edits.
    if (i % 50 == 25) {
      QVStopTextEffect(&preview);
      QVPlayTextEffect(&preview);
    }
  }
  // The record is never cleared in this test, so growth beyond this count proves that a player
  // still delivers frames after all the edits.
  const size_t pulled = preview.Starts().size();
  ASSERT_TRUE(WaitFor([&] { return preview.Starts().size() > pulled + 2; }));
  // The player has to be gone before the instance on the stack is destroyed and the template state
  // is shut down.
  QVStopTextEffect(&preview);
  OrvoDeinitializeTextEffect();
  SetTextEffectStorePath("");
}

}  // namespace
