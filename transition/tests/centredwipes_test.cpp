// Rectangle, diamond and cross wipes over white A and transparent black B,
// so that every pixel tells the mix and the rule it was blended with.
#include <gtest/gtest.h>

#include <vector>

#include "render_checks.h"

namespace {

constexpr int64_t kHalf = kTestDuration / 2, kQuarter = kTestDuration / 4;

TEST(CentredWipes, MixesAtCharacteristicPositions) {
  const MixProbeCase cases[] = {
      // "Rect In" at 0.5: B as a frame 120 rows and 180 columns deep.
      {27, kHalf, {{0, 119, FastMix(0)}, {179, 120, FastMix(0)}, {180, 120, FastMix(255)}, {539, 359, FastMix(255)}, {540, 359, FastMix(0)}, {180, 360, FastMix(0)}}},
      // "Rect Out" at 0.5: B in rows 120 to 359, columns 180 to 539.
      {30, kHalf, {{180, 119, FastMix(255)}, {179, 120, FastMix(255)}, {180, 120, FastMix(0)}, {539, 359, FastMix(0)}, {540, 359, FastMix(255)}, {539, 360, FastMix(255)}}},
      // "Fade Rect In" at 0.25: the frame of B crossfades at 191.
      {28, kQuarter, {{0, 59, FastMix(191)}, {89, 60, FastMix(191)}, {90, 60, FastMix(255)}}},
      // "Smooth Rect Out" at 0.5: rows 80 to 120 and 359 to 399, columns 119
      // to 180 and their mirrors, exact; the hard pass around them fast.
      {32, kHalf, {{360, 80, ExactMix(255)}, {360, 100, ExactMix(127)}, {360, 120, ExactMix(0)}, {360, 379, ExactMix(127)},
                   {360, 399, ExactMix(255)}, {360, 79, FastMix(255)}, {119, 240, ExactMix(255)}, {150, 240, ExactMix(127)},
                   {569, 240, ExactMix(127)}, {118, 240, FastMix(255)}, {200, 240, FastMix(0)}}},
      // "Smooth Rect In" at 0.5: B copied outside the outer rectangle, A inside
      // the inner one, the fast ramp between (columns 144 to 216, rows 96 to 144).
      {29, kHalf, {{0, 0, ExactMix(0)}, {100, 240, ExactMix(0)}, {360, 240, ExactMix(255)}, {180, 240, FastMix(127)}, {216, 240, FastMix(255)},
                   {360, 120, FastMix(127)}, {360, 96, FastMix(0)}}},
      // "Diamond In" at 0.5: A inside |x/W - 1/2| + |y/H - 1/2| < 1/2.
      {57, kHalf, {{360, 0, FastMix(0)}, {179, 120, FastMix(0)}, {180, 120, FastMix(255)}, {0, 240, FastMix(255)}, {179, 360, FastMix(0)}, {180, 360, FastMix(255)}}},
      {60, kHalf, {{360, 0, FastMix(255)}, {179, 120, FastMix(255)}, {180, 120, FastMix(0)}, {179, 360, FastMix(255)}, {180, 360, FastMix(0)}}},  // "Diamond Out"
      // "Fade Diamond Out" at 0.25: q = 0.75, B's diamond crossfades at trunc(q x 255).
      {61, kQuarter, {{360, 240, FastMix(191)}, {0, 0, FastMix(255)}}},
      // "Smooth Diamond In" at 0.5: lines 180 to 240 below the lower left edge.
      {59, kHalf, {{90, 271, ExactMix(127)}, {629, 271, ExactMix(127)}, {630, 210, ExactMix(127)}, {89, 210, ExactMix(127)},
                   {90, 241, ExactMix(255)}, {90, 301, ExactMix(0)}}},
      // "Smooth Diamond Out" at 0.5: lines 240 to 300 outside B's diamond.
      {62, kHalf, {{90, 330, ExactMix(127)}, {629, 330, ExactMix(127)}, {90, 360, ExactMix(255)}, {200, 330, FastMix(0)}}},
      // "Cross In" at 0.5: four B corners of 180 x 120.
      {72, kHalf, {{179, 119, FastMix(0)}, {180, 119, FastMix(255)}, {179, 120, FastMix(255)}, {540, 360, FastMix(0)}, {539, 360, FastMix(255)}}},
      {75, kHalf, {{179, 119, FastMix(255)}, {180, 119, FastMix(0)}, {179, 120, FastMix(0)}, {540, 360, FastMix(255)}}},  // "Cross Out"
      {73, kQuarter, {{0, 0, FastMix(191)}, {90, 0, FastMix(255)}, {0, 60, FastMix(255)}}},                       // "Fade Cross In"
      // "Smooth Cross In" at 0.5: the band inside the A arms, at four mirrors.
      {74, kHalf, {{100, 140, ExactMix(127)}, {619, 140, ExactMix(127)}, {100, 339, ExactMix(127)}, {619, 339, ExactMix(127)},
                   {210, 60, ExactMix(127)}, {0, 0, FastMix(0)}}},
      // "Smooth Cross Out" at 0.5: the band inside the A corners.
      {77, kHalf, {{50, 100, ExactMix(127)}, {669, 379, ExactMix(127)}, {150, 50, ExactMix(127)}, {569, 429, ExactMix(127)},
                   {0, 0, FastMix(255)}, {360, 240, FastMix(0)}}},
  };
  for (const MixProbeCase& c : cases) ExpectProbes(c, 720, 480);
}

TEST(CentredWipes, TheHardShapesAreSymmetric) {
  // Every row of the hard pass mirrors about the vertical centre line; the
  // rectangle and the cross also about the horizontal one.
  const int w = 98, h = 61;
  for (int64_t position : {kTestDuration / 5, kHalf, kTestDuration * 7 / 10})
    for (int32_t id : {27, 28, 30, 31, 57, 58, 60, 61, 72, 73, 75, 76}) {
      const TestFrame out = MixResult(id, w, h, position);
      const bool bothWays = id < 57 || id > 62;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          ASSERT_EQ(out.at(x, y), out.at(w - 1 - x, y)) << id << " at " << x << ", " << y;
          if (bothWays) {
            ASSERT_EQ(out.at(x, y), out.at(x, h - 1 - y)) << id << " at " << x << ", " << y;
          }
        }
    }
}

TEST(CentredWipes, InAndOutEndOnTheRightPictureAtOddSizes) {
  // The shapes are halved from the real half size, so that no middle line
  // of A stays behind at the end.
  for (int32_t id : {27, 28, 30, 31, 57, 58, 60, 61, 72, 73, 75, 76}) {
    EXPECT_EQ(MixResult(id, 721, 481, 0).Pixels(), SolidFrame(721, 481, FastMix(255)).Pixels())
        << id;
    EXPECT_EQ(MixResult(id, 721, 481, kTestDuration).Pixels(), SolidFrame(721, 481, kMixB).Pixels()) << id;
  }
}

TEST(CentredWipes, SmoothRectInWritesEveryPixelAndPureBytesOutsideItsBand) {
  const int w = 720, h = 480;
  TestFrame a = PictureA(w, h), b = PictureB(w, h), out(w, h);
  for (int step = 0; step <= 20; ++step) {
    ASSERT_TRUE(RenderRow(29, a, b, out, kTestDuration * step / 20));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_NE(out.at(x, y) >> 24, 0u) << "unwritten at step " << step << ": " << x << ", " << y;
  }
  ASSERT_TRUE(RenderRow(29, a, b, out, 0));
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) ASSERT_EQ(out.at(x, y), a.at(x, y)) << x << ", " << y;
}

TEST(CentredWipes, TinyFramesAreDrawnWithinThemselves) {
  const int sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {3, 3}, {5, 7}, {41, 9}, {9, 41}};
  const std::vector<int32_t> ids = {27, 28, 29, 30, 31, 32, 57, 58, 59, 60, 61, 62, 72, 73, 74, 75, 76, 77,
                                    1,  2,  85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96};
  for (const auto& size : sizes) {
    TestFrame a = PictureA(size[0], size[1]), b = PictureB(size[0], size[1]);
    for (int32_t id : ids)
      for (int step = 0; step <= 4; ++step) {
        TestFrame out(size[0], size[1]);
        EXPECT_TRUE(RenderRow(id, a, b, out, kTestDuration * step / 4)) << id;
      }
  }
}

TEST(CentredWipes, ContactSheet) {
  WriteContactSheet("transitions-centredwipes.png",
                    {27, 28, 29, 30, 31, 32, 57, 58, 59, 60, 61, 62, 72, 73, 74, 75, 76, 77});
}

}  // namespace
