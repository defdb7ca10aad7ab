// The clip player without a window: media information, playback events,
// the settings' getters, null handles and destruction while playing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "media_fixtures.h"
#include "player_events.h"
#include "test_paths.h"

namespace {

// The two media files are written once for the whole suite and kept in static members, so the
// tests must only read them. The clip is 2 s of picture, the tone 1.5 s of sound alone.
struct PlayerTest : ::testing::Test {
  static void SetUpTestSuite() {
    dir = testsupport::ScratchDir();
    clip = dir / "pattern.mkv";
    fixtures::VideoSpec spec;
    spec.seconds = 2.0;
    fixtures::WriteVideo(clip, spec);
    tone = dir / "tone.wav";
    // 44100 * 3 / 2 is 66150 sample frames, or 1.5 s. The samples climb from 0 to 9900 and start
    // again every 100 frames, the same in both channels.
    fixtures::WriteWav(tone, 44100, 2, 44100 * 3 / 2, [](int i, int) { return int16_t((i % 100) * 100); });
  }
  static inline std::filesystem::path dir, clip, tone;
};

// Reads the size the way the dialogs do: the count at byte 0, stream
// pointers from byte 8, kind at 0, width at 156, height at 160.
std::pair<int, int> FirstVideoSizeOf(const tagPlayerMediaInfo& info) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
  int32_t count;
  // Copying the bytes out avoids reading an int through a pointer of another type.
  std::memcpy(&count, bytes, 4);
  for (int i = 0; i < count; ++i) {
    const unsigned char* stream;
    // The pointers lie side by side from byte 8, so with 8-byte pointers stream 1 is read at byte
    // 16.
    std::memcpy(&stream, bytes + 8 + i * sizeof(void*), sizeof(void*));
    int32_t kind, w, h;
    std::memcpy(&kind, stream, 4);
    std::memcpy(&w, stream + 156, 4);
    std::memcpy(&h, stream + 160, 4);
    if (kind == 0) return {w, h};
  }
  // Reached when there are no streams or none is of kind 0, which is how a sound-only file shows
  // up.
  return {0, 0};
}

TEST_F(PlayerTest, MediaInformationGivesTheVideoSizeAndSoundOnlyFilesHaveNone) {
  PlayerEvents ev;
  const tagPlayerCreateInfo rec = ev.Record();
  for (int mode : {0, 1}) {
    PlayerHandle p = OrvoCreatePlayerInstance(&rec, mode);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(OrvoInitFile(fixtures::U16(clip).c_str(), p));
    tagPlayerMediaInfo info{};
    ASSERT_TRUE(OrvoGetMediaInfo(&info, p));
    EXPECT_EQ(FirstVideoSizeOf(info), std::make_pair(320, 240)) << "mode " << mode;
    EXPECT_EQ(info.count, 2);
    // The same player opens a second file without being destroyed in between.
    ASSERT_TRUE(OrvoInitFile(fixtures::U16(tone).c_str(), p));
    // info still holds the clip's data here, so the 0 x 0 below also proves that the call replaces
    // the old streams.
    ASSERT_TRUE(OrvoGetMediaInfo(&info, p));
    EXPECT_EQ(FirstVideoSizeOf(info), std::make_pair(0, 0));
    EXPECT_FALSE(OrvoInitFile(fixtures::U16(dir / "missing.mkv").c_str(), p));
    OrvoDestroyPlayerInstance(p);
  }
}

TEST_F(PlayerTest, PlayReportsRisingPositionsThenOneEndAndFramesAtTheCroppedSourceSize) {
  PlayerEvents ev;
  const tagPlayerCreateInfo rec = ev.Record();
  PlayerHandle p = OrvoCreatePlayerInstance(&rec, 1);
  const OrvoClipRect half{0.25, 0.25, 0.5, 0.5};
  // The crop is set before a file is open and must still apply to the clip opened afterwards: half
  // of 320 x 240 is 160 x 120.
  OrvoSetCrop(&half, p);
  OrvoEnableCrop(TRUE, p);
  ASSERT_TRUE(OrvoInitFile(fixtures::U16(clip).c_str(), p));
  OrvoSetPlayerVolume(50, p);
  ASSERT_TRUE(OrvoPlay(p));
  ASSERT_TRUE(ev.WaitFor(PlayerEventEnd));
  // The player goes before the events are read, because the reads below don't take the lock that
  // its callbacks use.
  OrvoDestroyPlayerInstance(p);

  // Starting below zero lets a first position of 0 count as rising.
  int64_t last = -1;
  int positions = 0;
  for (size_t i = 0; i < ev.events.size(); ++i) {
    const auto [code, value] = ev.events[i];
    if (code == PlayerEventPosition) {
      EXPECT_GT(value, last);
      last = value;
      ++positions;
    } else {
      EXPECT_EQ(code, unsigned(PlayerEventEnd));
      EXPECT_EQ(i, ev.events.size() - 1) << "the end comes last";
    }
  }
  EXPECT_GE(positions, 40);  // 25 frames a second for 2 s
  // Positions count 100 ns units, so 20000000 is the clip's full 2 s. The last of its 50 frames
  // starts at 49 * 400000 = 19600000.
  EXPECT_LT(last, 20000000);
  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(ev.frameSizes.empty());
  for (const auto& s : ev.frameSizes) EXPECT_EQ(s, std::make_pair(160, 120));
}

TEST_F(PlayerTest, SoundOnlyPlayTellsPositionsAndEnd) {
  PlayerEvents ev;
  const tagPlayerCreateInfo rec = ev.Record();
  PlayerHandle p = OrvoCreatePlayerInstance(&rec, 0);
  ASSERT_TRUE(OrvoInitFile(fixtures::U16(tone).c_str(), p));
  // Seeking 1 s into the 1.5 s tone leaves half a second to play, and the first event must not lie
  // before that point.
  OrvoSeek(10000000, p);
  OrvoPlay(p);
  ASSERT_TRUE(ev.WaitFor(PlayerEventEnd));
  OrvoDestroyPlayerInstance(p);
  EXPECT_GE(ev.Count(PlayerEventPosition), 3);
  EXPECT_GE(ev.events.front().second, 10000000);
  EXPECT_TRUE(ev.frameSizes.empty()) << "sound only draws nothing";
}

TEST_F(PlayerTest, NextFrameReportsThePositionOneFrameOn) {
  PlayerEvents ev;
  const tagPlayerCreateInfo rec = ev.Record();
  PlayerHandle p = OrvoCreatePlayerInstance(&rec, 1);
  ASSERT_TRUE(OrvoInitFile(fixtures::U16(clip).c_str(), p));
  // 4000000 is 0.4 s, the start of frame 10 at 25 frames a second. Each step adds 400000, giving
  // 4400000 and then 4800000.
  OrvoSeek(4000000, p);
  OrvoNextFrame(p);
  // The first step has to be reported before the second is asked for, so that each gets its own
  // event.
  ASSERT_TRUE(ev.WaitFor(PlayerEventPosition));
  OrvoNextFrame(p);
  // The events pile up, so the second step is awaited as a count of 2.
  ASSERT_TRUE(ev.WaitFor(PlayerEventPosition, 2));
  OrvoDestroyPlayerInstance(p);
  EXPECT_EQ(ev.events[0].second, 4400000);
  EXPECT_EQ(ev.events[1].second, 4800000);
}

TEST_F(PlayerTest, GettersReturnWhatSettersSetAndTheCropKeepsItsShapeAndAPixel) {
  PlayerEvents ev;
  const tagPlayerCreateInfo rec = ev.Record();
  PlayerHandle p = OrvoCreatePlayerInstance(&rec, 1);
  ASSERT_TRUE(OrvoInitFile(fixtures::U16(clip).c_str(), p));  // 320 x 240
  OrvoEnableCrop(TRUE, p);

  // A forced shape shrinks the side that is too long, about the crop's centre. For 4:3 the set
  // area is 320 x 120 pixels, so the width drops to 160 and x becomes 80 / 320 = 0.25.
  struct Case {
    int aspect;
    OrvoClipRect set, expected;
  } cases[] = {
      {PlayerAspectFree, {0.25, 0.5, 0.5, 0.25}, {0.25, 0.5, 0.5, 0.25}},
      {PlayerAspect16x9, {0, 0, 1, 1}, {0, 0.125, 1, 0.75}},           // 320 x 180, centred
      {PlayerAspect4x3, {0, 0, 1, 0.5}, {0.25, 0, 0.5, 0.5}},          // 160 x 120
      {PlayerAspectSource, {0, 0, 0.5, 1}, {0, 0.25, 0.5, 0.5}},       // 160 x 120 about the centre
      {PlayerAspectFree, {0.5, 0.5, 0, 0}, {0.5, 0.5, 1 / 320.0, 1 / 240.0}},  // never empty
  };
  for (const auto& c : cases) {
    // The shape is set before the crop, and it stays in force until the next case replaces it.
    OrvoForceClipAspect(c.aspect, p);
    OrvoSetCrop(&c.set, p);
    OrvoClipRect got{};
    ASSERT_TRUE(OrvoGetCrop(&got, p));
    // The results come from divisions, so they are compared with a small tolerance.
    EXPECT_NEAR(got.x, c.expected.x, 1e-9) << c.aspect;
    EXPECT_NEAR(got.y, c.expected.y, 1e-9) << c.aspect;
    EXPECT_NEAR(got.width, c.expected.width, 1e-9) << c.aspect;
    EXPECT_NEAR(got.height, c.expected.height, 1e-9) << c.aspect;
  }

  tagWatermarkInfo mark{};
  mark.kind = WatermarkText;
  // This region and the transparency below are replaced by the single setters further on, which
  // must leave the kind and the text alone.
  mark.region = {0.1, 0.2, 1, 1};
  mark.transparency = 200;
  // Four UTF-16 units and the terminator make 10 bytes.
  std::memcpy(mark.text, u"Mark", 10);
  ASSERT_TRUE(OrvoSetWatermark(&mark, p));
  const OrvoClipRect region{0.3, 0.4, 0.2, 0.1};
  OrvoSetWatermarkRegion(&region, p);
  OrvoSetWatermarkTransparent(90, p);
  tagOrvoFont font{};
  // Eleven units and the terminator make 24 bytes.
  std::memcpy(font.face, u"DejaVu Sans", 24);
  font.size = 18;
  font.color = 0xFF00FF00;
  OrvoSetWatermarkFont(&font, p);
  tagWatermarkInfo got{};
  ASSERT_TRUE(OrvoGetWatermark(&got, p));
  EXPECT_EQ(got.kind, WatermarkText);
  EXPECT_EQ(std::u16string(got.text), u"Mark");
  EXPECT_EQ(got.transparency, 90);
  EXPECT_EQ(got.font.size, 18);
  EXPECT_EQ(got.font.color, 0xFF00FF00u);
  OrvoClipRect r{};
  ASSERT_TRUE(OrvoGetWatermarkRegion(&r, p));
  // The region comes back exactly as given, so no tolerance is needed.
  EXPECT_EQ(r.x, 0.3);
  EXPECT_EQ(r.height, 0.1);
  // A null watermark removes the current one. got still says WatermarkText from the earlier call,
  // so the check below also proves that it is overwritten.
  OrvoSetWatermark(nullptr, p);
  OrvoGetWatermark(&got, p);
  EXPECT_EQ(got.kind, WatermarkNone);
  OrvoDestroyPlayerInstance(p);
}

TEST(PlayerNullHandle, EveryCallIsANoOp) {
  OrvoClipRect area{};
  tagWatermarkInfo mark{};
  tagOrvoFont font{};
  tagPlayerMediaInfo info{};
  // A stale count shows that the failing call below still clears it to 0, so a caller who ignores
  // the result finds no streams to walk.
  info.count = 5;
  EXPECT_EQ(OrvoCreatePlayerInstance(nullptr, 1), nullptr);
  OrvoDestroyPlayerInstance(nullptr);
  EXPECT_FALSE(OrvoInitFile(u"x.mkv", nullptr));
  EXPECT_FALSE(OrvoPlay(nullptr));
  EXPECT_FALSE(OrvoPause(nullptr));
  EXPECT_FALSE(OrvoStop(nullptr));
  EXPECT_FALSE(OrvoNextFrame(nullptr));
  EXPECT_FALSE(OrvoSeek(5, nullptr));
  EXPECT_FALSE(OrvoSetPlayerVolume(5, nullptr));
  EXPECT_FALSE(OrvoGetMediaInfo(&info, nullptr));
  EXPECT_EQ(info.count, 0);
  EXPECT_FALSE(OrvoEnableCrop(TRUE, nullptr));
  EXPECT_FALSE(OrvoSetCrop(&area, nullptr));
  EXPECT_FALSE(OrvoGetCrop(&area, nullptr));
  EXPECT_FALSE(OrvoForceClipAspect(1, nullptr));
  EXPECT_FALSE(OrvoEnableDeinterlaced(TRUE, nullptr));
  EXPECT_FALSE(OrvoSetDeinterlaced(0, 1, nullptr));
  EXPECT_FALSE(OrvoSetWatermark(&mark, nullptr));
  EXPECT_FALSE(OrvoGetWatermark(&mark, nullptr));
  EXPECT_FALSE(OrvoSetWatermarkRegion(&area, nullptr));
  EXPECT_FALSE(OrvoGetWatermarkRegion(&area, nullptr));
  EXPECT_FALSE(OrvoSetWatermarkTransparent(5, nullptr));
  EXPECT_FALSE(OrvoSetWatermarkFont(&font, nullptr));
}

TEST_F(PlayerTest, DestroyingWhilePlayingNeverCallsBackAfterward) {
  for (int i = 0; i < 50; ++i) {
    PlayerEvents ev;
    const tagPlayerCreateInfo rec = ev.Record();
    // Every fourth run uses mode 0. Those runs have even numbers, so they are among the ones
    // destroyed right after the start.
    PlayerHandle p = OrvoCreatePlayerInstance(&rec, i % 4 ? 1 : 0);
    ASSERT_TRUE(OrvoInitFile(fixtures::U16(clip).c_str(), p));
    OrvoPlay(p);
    // Odd runs wait until playback has reported a position; even runs destroy the player while it
    // may still be starting.
    if (i % 2) ASSERT_TRUE(ev.WaitFor(PlayerEventPosition));
    OrvoDestroyPlayerInstance(p);
    // Closing after the destroy call allows callbacks while it runs and counts only those that
    // come later. ev ends with this round, so a later callback would reach a dead object.
    ev.Close();
    EXPECT_EQ(ev.lateCallbacks, 0);
  }
}

}  // namespace
