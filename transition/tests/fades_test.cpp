// Fades, gradient wipes and interlace over white A and transparent black B,
// so that every pixel of the result tells the mix it was blended with; and
// over coordinate-coded frames where the pictures themselves matter.
#include <gtest/gtest.h>

#include <vector>

#include "render_checks.h"

namespace {

constexpr int64_t kHalf = kTestDuration / 2, kQuarter = kTestDuration / 4, kThreeQuarters = 3 * kTestDuration / 4;

TEST(Fades, MixesAtCharacteristicPositions) {
  const MixProbeCase cases[] = {
      {1, kQuarter, {{0, 0, FastMix(191)}, {719, 479, FastMix(191)}}},  // "Fade": trunc(0.75 x 255)
      // "alpha Interlace" at the start: the last column of each even band is B.
      {85, 0, {{719, 0, FastMix(0)}, {718, 0, FastMix(255)}, {719, 7, FastMix(0)}, {719, 8, FastMix(255)}, {719, 16, FastMix(0)}}},
      // ... and at the end the last column of each odd band is A.
      {85, kTestDuration, {{719, 8, FastMix(255)}, {718, 8, FastMix(0)}, {0, 0, FastMix(0)}, {719, 0, FastMix(0)}}},
      // "Fade Interlace" at 0.25: g = 191, B from the left to 180, from the right to 540.
      {86, kQuarter, {{179, 8, FastMix(191)}, {180, 8, FastMix(255)}, {539, 0, FastMix(255)}, {540, 0, FastMix(191)}}},
      // "Wipe Left to Right": the ramp covers the frame at 0.5 and withdraws.
      {87, kHalf, {{0, 0, FastMix(0)}, {360, 0, FastMix(127)}, {719, 479, FastMix(254)}}},
      {87, kQuarter, {{359, 0, FastMix(127)}, {360, 0, FastMix(255)}}},
      {87, kThreeQuarters, {{0, 0, FastMix(0)}, {359, 0, FastMix(127)}, {360, 0, FastMix(0)}, {719, 0, FastMix(0)}}},
      {88, kQuarter, {{359, 0, FastMix(255)}, {360, 0, FastMix(127)}, {719, 0, FastMix(0)}}},  // "Wipe Right to Left"
      {88, kThreeQuarters, {{359, 0, FastMix(0)}, {360, 0, FastMix(127)}}},
      {89, kQuarter, {{0, 120, FastMix(63)}, {0, 239, FastMix(126)}, {0, 240, FastMix(255)}}},  // "Wipe Top to Bottom"
      {89, kThreeQuarters, {{0, 239, FastMix(126)}, {0, 240, FastMix(0)}}},
      {90, kQuarter, {{0, 239, FastMix(255)}, {0, 240, FastMix(127)}, {0, 479, FastMix(0)}}},  // "Wipe Bottom to Top"
      {90, kThreeQuarters, {{0, 239, FastMix(0)}, {0, 240, FastMix(127)}}},
      // "Dbl Wipe Left to Right": row 240 takes the lower half's rule.
      {91, kQuarter, {{0, 239, FastMix(0)}, {400, 239, FastMix(255)}, {0, 240, FastMix(255)}, {400, 240, FastMix(113)}}},
      {92, kQuarter, {{0, 239, FastMix(255)}, {400, 239, FastMix(113)}, {0, 240, FastMix(0)}, {400, 240, FastMix(255)}}},
      // "Dbl Wipe Top to Bottom": column 360 takes the right half's rule.
      {93, kQuarter, {{359, 0, FastMix(0)}, {360, 0, FastMix(255)}, {360, 240, FastMix(127)}}},
      // "Doors Close" at 0.25: ramps of 180 columns at both sides.
      {95, kQuarter, {{90, 0, FastMix(63)}, {179, 0, FastMix(126)}, {180, 0, FastMix(255)}, {539, 0, FastMix(255)}, {540, 0, FastMix(127)}, {719, 0, FastMix(0)}}},
      {95, kHalf, {{0, 0, FastMix(0)}, {359, 0, FastMix(254)}, {360, 0, FastMix(255)}, {719, 0, FastMix(0)}}},
      // "Doors Open" at 0.25: B at the centre line, ramps out to 180 and 540.
      {96, kQuarter, {{179, 0, FastMix(255)}, {180, 0, FastMix(127)}, {359, 0, FastMix(0)}, {360, 0, FastMix(0)}, {539, 0, FastMix(126)}, {540, 0, FastMix(255)}}},
      {96, kThreeQuarters, {{179, 0, FastMix(0)}, {180, 0, FastMix(127)}, {540, 0, FastMix(0)}}},
  };
  for (const MixProbeCase& c : cases) ExpectProbes(c, 720, 480);
  // 484 rows: the top 4 follow the odd bands (B from the left).
  const MixProbeCase remainder[] = {
      {85, kHalf, {{359, 0, FastMix(0)}, {360, 0, FastMix(255)}, {359, 4, FastMix(255)}, {360, 4, FastMix(0)}, {359, 12, FastMix(0)}, {360, 12, FastMix(255)}}}};
  for (const MixProbeCase& c : remainder) ExpectProbes(c, 720, 484);
}

TEST(Fades, FadeOutFadeInDipsThroughOpaqueBlack) {
  const struct {
    int64_t position;
    uint32_t pixel;
  } cases[] = {
      {kQuarter, 0xFE7F7F7F},        // white at mix 128 with black
      {kHalf, 0xFE000000},           // black, alpha 254
      {kThreeQuarters, 0x7F000000},  // clear at mix 127 with black
  };
  for (const auto& c : cases) {
    const TestFrame out = MixResult(2, 64, 48, c.position);
    EXPECT_EQ(out.at(0, 0), c.pixel) << c.position;
    EXPECT_EQ(out.at(63, 47), c.pixel) << c.position;
  }
}

TEST(Fades, FadeShowsEachPictureThroughTheFastRuleAtItsEnd) {
  TestFrame a = CoordinateFrame(97, 31), b = PictureB(97, 31), out(97, 31);
  for (int64_t position : {int64_t{0}, kTestDuration}) {
    ASSERT_TRUE(RenderRow(1, a, b, out, position));
    const TestFrame& shown = position == 0 ? a : b;
    for (int y = 0; y < 31; ++y)
      for (int x = 0; x < 97; ++x)
        ASSERT_EQ(out.at(x, y), FastPixel(255, shown.at(x, y), 0)) << position << " at " << x << ", " << y;
  }
}

TEST(Fades, DoubleWipesAreTheirTwoGradientsHalfEach) {
  // id, the gradient of the first half, of the second; split by rows or by columns.
  const struct {
    int32_t id, first, second;
    bool byRows;
  } cases[] = {{91, 87, 88, true}, {92, 88, 87, true}, {93, 89, 90, false}, {94, 90, 89, false}};
  const int w = 81, h = 47;
  TestFrame a = CoordinateFrame(w, h), b = PictureB(w, h), out(w, h), first(w, h), second(w, h);
  for (const auto& c : cases)
    for (int64_t position : {kTestDuration / 5, kHalf, kTestDuration * 7 / 10}) {
      ASSERT_TRUE(RenderRow(c.id, a, b, out, position));
      ASSERT_TRUE(RenderRow(c.first, a, b, first, position));
      ASSERT_TRUE(RenderRow(c.second, a, b, second, position));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const bool inFirst = c.byRows ? y < h / 2 : x < w / 2;
          ASSERT_EQ(out.at(x, y), (inFirst ? first : second).at(x, y)) << c.id << " at " << x << ", " << y;
        }
    }
}

TEST(Fades, ContactSheet) {
  WriteContactSheet("transitions-fades.png", {1, 2, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96});
}

}  // namespace
