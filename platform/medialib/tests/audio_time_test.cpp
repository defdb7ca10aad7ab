/*
 * Checks the library's free functions for mixing sound, writing and parsing times, and editing a
 * clip's video settings. Sound frames are built in memory from one repeated value, mixed, and read
 * back by sample index. Video settings live behind an untyped context that a test allocates,
 * passes as the last argument and frees at the end. One test shares such a context between two
 * threads, and another hands it to a clip that draws from it. Limits and refused input are checked
 * beside the ordinary cases.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstring>
#include <memory>
#include <thread>

#include "Medialib.h"
#include "media_fixtures.h"
#include "test_paths.h"

using fixtures::OwnedFrame;

namespace {

std::unique_ptr<tagAudioFrame> Constant(int16_t value, int bytes) {
  auto f = std::make_unique<tagAudioFrame>();
  // The 0x55 filler makes stale bytes visible: a mixer reading past `valid` would add 0x5555 =
  // 21845 to the sum instead of silence.
  std::memset(f->data, 0x55, sizeof f->data);
  for (int i = 0; i < bytes / 2; ++i) std::memcpy(f->data + 2 * i, &value, 2);
  f->valid = bytes;
  return f;
}

int16_t SampleAt(const tagAudioFrame& f, int i) {
  int16_t v;
  std::memcpy(&v, f.data + 2 * i, 2);
  return v;
}

}  // namespace

TEST(MuxerAudio, SumsClipsAndKeepsTheLongestInput) {
  struct Row {
    int16_t a, b;
    int16_t expected;
  };
  // Sums are clamped, not wrapped: 30000 + 30000 = 60000 becomes 32767, and -60000 becomes -32768.
  const Row rows[] = {{1000, 2000, 3000}, {30000, 30000, 32767}, {-30000, -30000, -32768}, {-5, 5, 0}};
  for (const Row& r : rows) {
    auto a = Constant(r.a, 8192), b = Constant(r.b, 8192);
    auto out = std::make_unique<tagAudioFrame>();
    tagAudioFrame* in[] = {a.get(), b.get()};
    ASSERT_TRUE(MuxerAudio(in, 2, out.get(), 16));
    EXPECT_EQ(out->valid, 8192);
    EXPECT_EQ(SampleAt(*out, 0), r.expected);
    // 8192 bytes hold 4096 samples, so 4095 is the last one.
    EXPECT_EQ(SampleAt(*out, 4095), r.expected);
  }

  // A shorter input counts as silence past its end.
  auto a = Constant(1000, 8192), b = Constant(2000, 100);
  auto out = std::make_unique<tagAudioFrame>();
  // A null entry between two inputs is skipped, and the longest input may come last.
  tagAudioFrame* in[] = {b.get(), nullptr, a.get()};
  ASSERT_TRUE(MuxerAudio(in, 3, out.get(), 16));
  EXPECT_EQ(out->valid, 8192);
  // 100 bytes are 50 samples: index 49 still gets 2000 + 1000, index 50 only the 1000 of the long
  // input.
  EXPECT_EQ(SampleAt(*out, 49), 3000);
  EXPECT_EQ(SampleAt(*out, 50), 1000);

  // The output is never empty, so a reader advancing by it moves on.
  auto empty = Constant(0, 0);
  tagAudioFrame* none[] = {empty.get()};
  ASSERT_TRUE(MuxerAudio(none, 1, out.get(), 16));
  EXPECT_EQ(out->valid, 8192);
  // `out` still held 1000 here from the mix before, so a zero proves that the buffer was cleared.
  EXPECT_EQ(SampleAt(*out, 100), 0);
  ASSERT_TRUE(MuxerAudio(nullptr, 0, out.get(), 16));
  EXPECT_EQ(out->valid, 8192);

  // 8-bit sound is unsigned around 128.
  auto u1 = std::make_unique<tagAudioFrame>(), u2 = std::make_unique<tagAudioFrame>();
  std::memset(u1->data, 200, 16);
  std::memset(u2->data, 200, 16);
  u1->valid = u2->valid = 16;
  tagAudioFrame* in8[] = {u1.get(), u2.get()};
  ASSERT_TRUE(MuxerAudio(in8, 2, out.get(), 8));
  // Each input is 200 - 128 = 72 above the middle; 144 + 128 = 272 is clamped to 255.
  EXPECT_EQ(out->data[0], 255);
  EXPECT_FALSE(MuxerAudio(in8, 2, out.get(), 24));
  EXPECT_FALSE(MuxerAudio(in8, 2, nullptr, 16));
}

TEST(TimeString, FormsAndRoundTrips) {
  struct Row {
    int64_t time;
    int accuracy;
    const char16_t* text;
  };
  // Times count 100 ns units, so 652500000 is 65.25 s. Finer digits are cut off, not rounded:
  // 36050019999 ends in .001 although 1.9999 ms are left over. Negative times become zero, and 100
  // hours are held at the largest text, 99:59:59.999.
  const Row rows[] = {
      {652500000, 2, u"00:01:05.250"}, {652500000, 1, u"00:01:05.2"},  {652500000, 0, u"00:01:05"},
      {0, 2, u"00:00:00.000"},         {-5, 2, u"00:00:00.000"},       {36050019999, 2, u"01:00:05.001"},
      {3600000000000, 2, u"99:59:59.999"},
  };
  for (const Row& r : rows) {
    WCHAR buf[26] = {};
    const int n = TimeToBCDString(r.time, buf, 26, r.accuracy);
    EXPECT_EQ(std::u16string(buf), r.text) << r.time;
    // The returned length leaves out the NUL.
    EXPECT_EQ(n, int(std::u16string(r.text).size()));
  }
  WCHAR buf[13];
  ASSERT_EQ(TimeToBCDString(652500000, buf, 13, 2), 12);
  EXPECT_EQ(BCDStringToTime(buf, 13, 2), 652500000);
  // 359999999 ms is 99:59:59.999, the largest time the text can hold.
  for (int64_t ms : {0LL, 1LL, 999LL, 61001LL, 359999999LL}) {
    ASSERT_EQ(TimeToBCDString(ms * 10000, buf, 13, 2), 12);
    EXPECT_EQ(BCDStringToTime(buf, 13, 2), ms * 10000);
  }
  EXPECT_EQ(TimeToBCDString(0, buf, 12, 2), 0);  // no room for the NUL
  EXPECT_EQ(TimeToBCDString(0, buf, 13, 3), 0);
  // Fewer digits lose time on the way back: 65.25 s written with one decimal reads as 65.2 s.
  EXPECT_EQ(BCDStringToTime(u"00:01:05.2", 11, 1), 652000000);
  EXPECT_EQ(BCDStringToTime(u"00:01:05", 9, 0), 650000000);
  // The faults are a wrong separator, a comma for the point, a letter among the digits and a
  // missing last digit.
  for (const char16_t* bad : {u"00-01:05.250", u"00:01:05,250", u"00:0a:05.250", u"00:01:05.25"})
    EXPECT_EQ(BCDStringToTime(bad, 13, 2), -1) << std::string(bad, bad + 12).c_str();
  EXPECT_EQ(BCDStringToTime(nullptr, 13, 2), -1);
  EXPECT_EQ(BCDStringToTime(u"00:01:05.250", 11, 2), -1);
}

TEST(VideoEditContext, SettingsAndEffectList) {
  EXPECT_EQ(MBGetVideoEffectCount(nullptr), 0);
  EXPECT_EQ(MBAddVideoEffect(2, 1, 2, 3, nullptr), -1);
  EXPECT_EQ(MBGetWatermark(nullptr), nullptr);
  void* ctx = MBMallocVideoEditContext();
  ASSERT_NE(ctx, nullptr);
  EXPECT_FALSE(MBGetCropValidate(ctx));
  OrvoClipRect r{};
  MBGetCropRect(&r, ctx);
  EXPECT_DOUBLE_EQ(r.width, 1.0);
  // An area is kept inside the frame.
  MBSetCropRect(-1, 0.8, -0.5, 0.5, 2.0, ctx);
  MBGetCropRect(&r, ctx);
  EXPECT_DOUBLE_EQ(r.x, 0.8);
  // The area starts at 0.8, so its width of 0.5 is cut to 1.0 - 0.8, which is not exactly 0.2 in
  // binary; hence the tolerance.
  EXPECT_NEAR(r.width, 0.2, 1e-12);
  EXPECT_DOUBLE_EQ(r.y, 0.0);
  EXPECT_DOUBLE_EQ(r.height, 1.0);

  MBSetDeinterlacedValidate(TRUE, ctx);
  MBSetDeinterlacedStart(5, ctx);
  MBSetDeinterlacedEnd(50, ctx);
  EXPECT_TRUE(MBGetDeinterlacedValidate(ctx));
  EXPECT_EQ(MBGetDeinterlacedStart(ctx), 5);
  EXPECT_EQ(MBGetDeinterlacedEnd(ctx), 50);

  // Adding returns the new entry's index, which the calls by index below rely on.
  EXPECT_EQ(MBAddVideoEffect(2, 50, 0, 0, ctx), 0);
  EXPECT_EQ(MBAddVideoEffect(3, 60, 0, 0, ctx), 1);
  EXPECT_EQ(MBAddVideoEffect(17, 1, 2, 3, ctx), 2);
  EXPECT_EQ(MBGetVideoEffectIndex(3, ctx), 1);
  EXPECT_EQ(MBGetVideoEffectIndex(99, ctx), -1);
  EXPECT_TRUE(MBUpdateVideoEffect(1, 3, 70, 0, 0, ctx));
  // Three entries have the indexes 0 to 2, so 3 is refused.
  EXPECT_FALSE(MBUpdateVideoEffect(3, 3, 70, 0, 0, ctx));
  tagVideoEffectEntry e{};
  ASSERT_TRUE(MBGetVideoEffect(1, &e, ctx));
  EXPECT_EQ(e.value1, 70);
  // This deletes by effect number, while the Ex form deletes by index. With effect 2 gone the list
  // is 3, 17, and index 1 means 17.
  EXPECT_TRUE(MBDelVideoEffect(2, ctx));
  EXPECT_FALSE(MBDelVideoEffect(2, ctx));
  EXPECT_TRUE(MBDelVideoEffectEx(1, ctx));  // effect 17
  EXPECT_FALSE(MBDelVideoEffectEx(5, ctx));
  EXPECT_EQ(MBGetVideoEffectCount(ctx), 1);
  for (int i = 0; i < 100; ++i) MBAddVideoEffect(2, i, 0, 0, ctx);
  // Adding to a full list leaves its length at the limit.
  EXPECT_EQ(MBGetVideoEffectCount(ctx), kMaxVideoEffects);
  MBFreeVideoEditContext(ctx);
  MBFreeVideoEditContext(nullptr);
}

TEST(VideoEditContext, EffectsRunWhileTheDialogEdits) {
  void* ctx = MBMallocVideoEditContext();
  OwnedFrame f(64, 48, 0xFF102030);
  // With an empty list the frame stays as it was.
  EXPECT_TRUE(MBDoVideoEffect(&f.frame, ctx));
  for (uint32_t p : f.pixels) ASSERT_EQ(p, 0xFF102030u);
  EXPECT_FALSE(MBDoVideoEffect(nullptr, ctx));
  // A player thread applies the list while the user interface changes it.
  std::thread player([&] {
    // The thread draws into its own frame, so the context is all the two threads share.
    OwnedFrame g(64, 48, 0xFF102030);
    for (int i = 0; i < 2000; ++i) MBDoVideoEffect(&g.frame, ctx);
  });
  for (int i = 0; i < 2000; ++i) {
    const int k = MBAddVideoEffect(unsigned(1000 + i), i, 0, 0, ctx);
    MBUpdateVideoEffect(k, unsigned(1000 + i), i + 1, 0, 0, ctx);
    MBDelVideoEffectEx(k, ctx);
    MBSetCropRect(-1, 0.1, 0.1, 0.5, 0.5, ctx);
  }
  // The context may be freed only after the player has stopped using it.
  player.join();
  MBFreeVideoEditContext(ctx);
}

TEST(VideoEditContext, WatermarksDrawIntoThePicture) {
  // QGuiApplication keeps references to argc and argv for its whole life, so they must outlive
  // this test. Only one instance may exist in a process.
  static int argc = 1;
  static char name[] = "medialib_tests";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  const auto dir = testsupport::ScratchDir();
  fixtures::WritePng(dir / "mark.png", 40, 40, 0xFFFF0000);

  CClipObject clip(0xFF000000u);
  void* ctx = MBMallocVideoEditContext();
  tagWatermarkInfo wm{};
  wm.kind = WatermarkImage;
  // The region is in fractions of the frame: in 100 x 80 it starts at (50, 40), so (75, 60) lies
  // inside and (10, 10) outside.
  wm.region = {0.5, 0.5, 0.5, 0.5};
  wm.transparency = 255;
  const std::u16string path = fixtures::U16(dir / "mark.png");
  // The extra unit copies the terminating NUL.
  std::memcpy(wm.text, path.c_str(), (path.size() + 1) * 2);
  MBSetWatermark(&wm, ctx);
  MBSetWatermarkValidate(TRUE, ctx);
  clip.SetEditData(ctx);

  OwnedFrame f(100, 80, 0xFF000000);
  ASSERT_TRUE(clip.DoEffect(f.frame));
  EXPECT_EQ(f.At(10, 10), 0xFF000000u);
  EXPECT_EQ(f.At(75, 60), 0xFFFF0000u);  // inside the region, away from the picture's dark corner

  wm.kind = WatermarkText;
  std::memcpy(wm.text, u"WATERMARK", 20);
  wm.region = {0.0, 0.0, 1.0, 1.0};
  wm.font = {};
  std::memcpy(wm.font.face, u"DejaVu Sans", 24);
  wm.font.size = 20;
  wm.font.color = 0xFFFFFFFF;
  MBSetWatermark(&wm, ctx);
  // The clip draws from its own copy of the context, so a changed watermark has to be handed over
  // again.
  clip.SetEditData(ctx);
  OwnedFrame g(200, 80, 0xFF000000);
  ASSERT_TRUE(clip.DoEffect(g.frame));
  int lit = 0;
  // The background's alpha is 0xFF, so only the colour bits tell text from black. The count is a
  // loose minimum because glyph shapes depend on the font found.
  for (uint32_t p : g.pixels) lit += (p & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 50);
  MBFreeVideoEditContext(ctx);
}
