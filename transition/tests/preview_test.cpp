#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "MultiClipObject.h"
#include "TransitionPreview.h"
#include "media_fixtures.h"
#include "test_paths.h"
#include "test_support.h"
#include "win32/uiharness.h"

namespace {

constexpr uint32_t kColorA = 0xFFC02020;
constexpr uint32_t kColorB = 0xFF2040C0;
constexpr int kFadeId = 1;

uint32_t Centre(const fixtures::OwnedFrame& f) { return f.At(f.frame.width / 2, f.frame.height / 2); }

// The crossfade blends with a shift, so a whole A or B may come out one
// below in each byte; the panel's drawing adds a little more.
constexpr int kPanelTolerance = 3;
bool Near(uint32_t got, uint32_t want, int tolerance = 1) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF);
    if (std::abs(d) > tolerance) return false;
  }
  return true;
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDir();
    pathA_ = fixtures::U16(dir_ / "A.png");
    pathB_ = fixtures::U16(dir_ / "B.png");
    fixtures::WritePng(dir_ / "A.png", 64, 48, kColorA);
    fixtures::WritePng(dir_ / "B.png", 64, 48, kColorB);
  }
  // Sets the transition without leaving a player pulling: Stop keeps the id
  // and duration and puts the clocks back to the start.
  static void Arm(CTransitionPreview& preview, int id, int64_t duration) {
    preview.Play(id, duration);
    preview.Stop();
  }

  // A 64 x 48 video at 10 frames a second, with a tone when audio is set.
  std::u16string WriteClip(const char* name, double seconds, bool audio) {
    fixtures::VideoSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.fps = 10;
    spec.seconds = seconds;
    spec.audio = audio;
    fixtures::WriteVideo(dir_ / name, spec);
    return fixtures::U16(dir_ / name);
  }

  std::filesystem::path dir_;
  std::u16string pathA_, pathB_;
};

TEST_F(PreviewTest, PullsEveryTenthOfASecondFromAToBThenEnds) {
  CTransitionPreview preview(nullptr, pathA_.c_str(), pathB_.c_str());
  Arm(preview, kFadeId, 20000000);
  for (int i = 0; i <= 20; ++i) {
    // The work frames follow the player's frame size (a resized panel).
    fixtures::OwnedFrame out(i < 10 ? 64 : 32, i < 10 ? 48 : 24);
    ASSERT_TRUE(preview.GetNextVideoFrame(out.frame)) << i;
    EXPECT_EQ(out.frame.start, i * kPreviewFrameStep);
    EXPECT_EQ(out.frame.end, (i + 1) * kPreviewFrameStep);
    if (i == 0) {
      EXPECT_TRUE(Near(Centre(out), kColorA)) << std::hex << Centre(out);
    } else if (i == 10) {
      EXPECT_FALSE(Near(Centre(out), kColorA));
    } else if (i == 20) {
      EXPECT_TRUE(Near(Centre(out), kColorB)) << std::hex << Centre(out);
    }
  }
  fixtures::OwnedFrame after(32, 24, 0x12345678);
  EXPECT_FALSE(preview.GetNextVideoFrame(after.frame));
  EXPECT_EQ(Centre(after), 0xFF000000u);
}

TEST_F(PreviewTest, UnreadableFilesPlayRedToGreen) {
  LogLines log;
  const std::u16string missing = fixtures::U16(dir_ / "none.png");
  std::filesystem::path junk = dir_ / "junk.png";
  { std::ofstream(junk) << "not a picture"; }
  const std::u16string junkPath = fixtures::U16(junk);
  for (const WCHAR* b : {missing.c_str(), junkPath.c_str()}) {
    CTransitionPreview preview(nullptr, pathA_.c_str(), b);
    Arm(preview, kFadeId, 10000000);
    fixtures::OwnedFrame first(40, 30), last(40, 30);
    ASSERT_TRUE(preview.GetNextVideoFrame(first.frame));
    for (int i = 1; i <= 10; ++i) ASSERT_TRUE(preview.GetNextVideoFrame(last.frame));
    EXPECT_TRUE(Near(Centre(first), kPreviewFallbackColorA)) << std::hex << Centre(first);
    EXPECT_TRUE(Near(Centre(last), kPreviewFallbackColorB)) << std::hex << Centre(last);
  }
  EXPECT_EQ(log.Count("File A("), 2);
}

TEST_F(PreviewTest, AClipShorterThanTheTransitionStartsOver) {
  const std::u16string shortPath = WriteClip("short.mkv", 0.5, false);
  // The same clip on both sides, so every frame shows the clip at the
  // preview's own position in it.
  CTransitionPreview preview(nullptr, shortPath.c_str(), shortPath.c_str());
  Arm(preview, kFadeId, 20000000);
  std::vector<int> grey;
  for (int i = 0; i <= 20; ++i) {
    fixtures::OwnedFrame out(64, 48);
    ASSERT_TRUE(preview.GetNextVideoFrame(out.frame)) << i;
    grey.push_back(int(Centre(out) & 0xFF));
  }
  // The clip's grey level rises with time; each time it runs out it starts
  // over, so the frames repeat with the clip's length.
  CMultiClipObject probe(shortPath.c_str());
  ASSERT_TRUE(probe.Initialize());
  const int period = int((probe.GetActualLength() + kPreviewFrameStep - 1) / kPreviewFrameStep);
  ASSERT_GT(period, 1);
  ASSERT_LT(period, 10);
  EXPECT_GT(grey[1], grey[0] + 4);
  for (int i = period; i <= 20; ++i) EXPECT_LE(std::abs(grey[i] - grey[i % period]), 2) << i;
}

TEST_F(PreviewTest, UnknownIdDeliversNothing) {
  CTransitionPreview preview(nullptr, pathA_.c_str(), pathB_.c_str());
  Arm(preview, 0x7FFF0000, 20000000);
  fixtures::OwnedFrame out(64, 48);
  EXPECT_FALSE(preview.GetNextVideoFrame(out.frame));
  EXPECT_FALSE(preview.GetNextVideoFrame(out.frame));
}

TEST_F(PreviewTest, BorrowedClipsStayWithTheCallerAndNullOnesMakeItInert) {
  LogLines log;
  auto a = std::make_unique<CMultiClipObject>(0xFF0000FFu);
  auto b = std::make_unique<CMultiClipObject>(0xFFFFFF00u);
  {
    CTransitionPreview preview(nullptr, a.get(), b.get());
    Arm(preview, kFadeId, 0);
    fixtures::OwnedFrame out(16, 12);
    ASSERT_TRUE(preview.GetNextVideoFrame(out.frame));
    EXPECT_FALSE(preview.GetNextVideoFrame(out.frame));
  }
  fixtures::OwnedFrame still(16, 12);
  EXPECT_TRUE(a->GetNextVideoFrame(still.frame, 0, 0));  // the clip outlives the preview
  EXPECT_EQ(Centre(still), 0xFF0000FFu);

  CTransitionPreview inert(nullptr, a.get(), nullptr);
  EXPECT_EQ(log.Count("Error Multi Clip Object Pointer."), 1);
  EXPECT_FALSE(inert.VideoValidate());
  inert.Play(kFadeId, 20000000);
  EXPECT_FALSE(inert.HasPlayer());
  fixtures::OwnedFrame out(16, 12);
  EXPECT_FALSE(inert.GetNextVideoFrame(out.frame));
  tagAudioFrame* sound = new tagAudioFrame();
  EXPECT_FALSE(inert.GetNextAudioFrame(*sound));
  delete sound;
}

TEST_F(PreviewTest, SoundOfTheClipsRunsToTheEndOfTheTransition) {
  const std::u16string tone = WriteClip("tone.mkv", 1.0, true);
  CTransitionPreview preview(nullptr, tone.c_str(), pathB_.c_str());
  EXPECT_TRUE(preview.AudioValidate());
  Arm(preview, kFadeId, 2000000);
  auto frame = std::make_unique<tagAudioFrame>();
  int64_t expectedStart = 0, bytes = 0;
  bool heard = false;
  for (int pulls = 0; pulls < 1000; ++pulls) {
    frame->valid = 8192;
    if (!preview.GetNextAudioFrame(*frame)) break;
    EXPECT_EQ(frame->start, expectedStart);
    ASSERT_GT(frame->valid, 0);
    for (int i = 0; i < frame->valid && !heard; ++i) heard = frame->data[i] != 0;
    bytes += frame->valid;
    expectedStart += int64_t(frame->valid) * 10000000 / kPreviewByteRate;
  }
  EXPECT_TRUE(heard);
  // 0.2 s of sound, give or take the last block.
  EXPECT_GE(bytes, kPreviewByteRate / 5);
  EXPECT_LE(bytes, kPreviewByteRate / 5 + 8192);
}

TEST_F(PreviewTest, PlaysPausesAndStopsInItsPanel) {
  win32::testing::UiHarness ui;
  HWND panel = ui.Host(160, 120);
  fixtures::WritePng(dir_ / "A.png", 160, 120, kColorA);
  fixtures::WritePng(dir_ / "B.png", 160, 120, kColorB);
  CTransitionPreview preview(panel, pathA_.c_str(), pathB_.c_str());
  preview.Stop();  // nothing to stop yet
  EXPECT_FALSE(preview.HasPlayer());

  preview.Play(kFadeId, 5000000);
  ASSERT_TRUE(preview.HasPlayer());
  EXPECT_TRUE(ui.PumpUntil([&] { return Near(ui.Grab(panel).At(80, 60), kColorB, kPanelTolerance); }, 10000));

  // A long crossfade changes every frame; paused, the panel holds still.
  preview.Play(kFadeId, 200000000);
  ASSERT_TRUE(ui.PumpUntil([&] { return !Near(ui.Grab(panel).At(80, 60), kColorB, kPanelTolerance); }, 10000));
  preview.Pause();
  ui.PumpUntil([] { return false; }, 400);
  const uint32_t held = ui.Grab(panel).At(80, 60);
  ui.PumpUntil([] { return false; }, 600);
  EXPECT_EQ(ui.Grab(panel).At(80, 60), held);

  preview.Stop();
  EXPECT_FALSE(preview.HasPlayer());
  preview.Play(kFadeId, 3000000);  // a new player
  EXPECT_TRUE(preview.HasPlayer());
  EXPECT_TRUE(ui.PumpUntil([&] { return Near(ui.Grab(panel).At(80, 60), kColorB, kPanelTolerance); }, 10000));
}

}  // namespace
