// Circle and rotate wipes over white A and clear B (each pixel tells its
// mix), with edges worked out by hand for 720 x 480 frames: the diagonal
// D = 865.33, half of it L = 432.67.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "render_checks.h"

namespace {

constexpr int64_t kHalf = kTestDuration / 2, kQuarter = kTestDuration / 4;
const uint32_t A = FastMix(255), B = FastMix(0);

TEST(CircleWipes, EdgesStandWhereTheyAreWorkedOut) {
  const MixProbeCase cases[] = {
      // "Circle" at 0.5: R = round(432.67) = 433 about the bottom-left
      // corner; row 479 is B to 432, row 200 to 329, rows above 47 are A.
      {63, kHalf, {{0, 46, A}, {0, 47, A}, {432, 479, B}, {433, 479, A}, {329, 200, B}, {330, 200, A}}},
      // "Fade Circle" at 0.5: the quarter disc crossfades at 127.
      {64, kHalf, {{329, 200, FastMix(127)}, {330, 200, A}}},
      // "Circle Out" at 0.5: a B disc of radius round(216.33) = 216 about
      // (360, 240); its top row 24 is empty, row 25 spans 340 to 379.
      {69, kHalf, {{143, 240, A}, {144, 240, B}, {575, 240, B}, {576, 240, A}, {360, 23, A}, {360, 24, A},
                   {339, 25, A}, {340, 25, B}, {379, 25, B}, {380, 25, A}, {338, 455, A}, {339, 455, B},
                   {380, 455, B}, {381, 455, A}, {360, 456, A}}},
      // "Circle In" at 0.5: the same disc holds A.
      {66, kHalf, {{143, 240, B}, {144, 240, A}, {575, 240, A}, {576, 240, B}, {360, 23, B}}},
      // "Fade Circle Out" at 0.5.
      {70, kHalf, {{144, 240, FastMix(127)}, {143, 240, A}}},
      // "Rotate" at 0.5: tan(pi / 4) = 1, row i is A up to 480 - i.
      {78, kHalf, {{479, 0, A}, {480, 0, B}, {0, 479, A}, {1, 479, B}, {99, 380, A}, {100, 380, B}}},
      // "Rotate" at 0.25: tan(3 pi / 8) = 2.4142, row 400 is A up to 193.
      {78, kQuarter, {{1, 479, A}, {2, 479, B}, {192, 400, A}, {193, 400, B}, {719, 0, A}}},
      // "Fade Rotate" at 0.25: B's side crossfades at 191.
      {79, kQuarter, {{193, 400, FastMix(191)}}},
  };
  for (const MixProbeCase& c : cases) ExpectProbes(c, 720, 480);
}

// The exact mix a soft band leaves along a run of pixels, against the ramp
// the band's geometry asks for there: its points are sampled, so a pixel
// may take a neighbouring ring's or ray's mix.
void ExpectRamp(int32_t id, int64_t position, const std::vector<std::pair<int, int>>& pixels,
                const std::function<double(int, int)>& mixAt, const char* what) {
  const TestFrame out = MixResult(id, 720, 480, position);
  for (const auto& [x, y] : pixels) {
    const uint32_t pixel = out.at(x, y);
    const int mix = static_cast<int>(pixel & 0xFF);
    EXPECT_EQ(pixel, ExactMix(mix)) << what << ": (" << x << ", " << y << ") not written by the band";
    EXPECT_NEAR(mix, mixAt(x, y), 9.0) << what << ": (" << x << ", " << y << ")";
  }
}

std::vector<std::pair<int, int>> RowRun(int y, int x0, int x1) {
  std::vector<std::pair<int, int>> pixels;
  for (int x = x0; x <= x1; ++x) pixels.emplace_back(x, y);
  return pixels;
}

TEST(CircleWipes, SoftBandsRampFromBAtTheEdgeIntoA) {
  // Rings 4.25 mix values apart, the band on A's side of the edge.
  ExpectRamp(65, kHalf, RowRun(460, 434, 485),
             [](int x, int y) { return (std::hypot(x, 480 - y) - 433) / 60 * 255; }, "Smooth Circle");
  ExpectRamp(71, kHalf, RowRun(240, 576, 634), [](int x, int) { return (x - 576) / 60.0 * 255; },
             "Smooth Circle Out");
  // Smooth In runs out of points after 34 rings (60 fewer a ring); A
  // stands inside them.
  ExpectRamp(68, kHalf, RowRun(240, 544, 576), [](int x, int) { return (576 - x) / 60.0 * 255; },
             "Smooth Circle In");
  EXPECT_EQ(MixResult(68, 720, 480, kHalf).at(540, 240), A);
  // The fan at 0.5 turns from 45 degrees (B) to 75 degrees (A) above the
  // bottom edge: along row 380, from column 100 back to 27.
  ExpectRamp(80, kHalf, RowRun(380, 30, 99),
             [](int x, int y) { return (std::atan2(480.0 - y, x) - M_PI / 4) / (M_PI / 6) * 255; }, "Smooth Rotate");
}

TEST(CircleWipes, EveryRowRunsFromAToB) {
  // Odd sizes too: the discs reach the last row and the last column, and
  // the corners where round(D) falls short of the diagonal (96 x 54:
  // D = 110.14, L = 55.07).
  for (int32_t id : BuiltRows(63, 80)) {
    if (id >= 72 && id <= 77) continue;  // the cross wipes, a family of their own
    const bool smooth = id == 65 || id == 68 || id == 71 || id == 80;
    for (const auto& [w, h] : {std::pair{720, 480}, std::pair{721, 481}, std::pair{97, 203}, std::pair{96, 54}}) {
      // A Smooth row's band is already in view at the start.
      if (!smooth) {
        EXPECT_EQ(MixResult(id, w, h, 0).Pixels(), SolidFrame(w, h, A).Pixels()) << id << " " << w << "x" << h;
      }
      EXPECT_EQ(MixResult(id, w, h, kTestDuration).Pixels(), SolidFrame(w, h, B).Pixels()) << id << " " << w << "x" << h;
    }
  }
}

TEST(CircleWipes, RotateShowsAWhileItsAngleRoundsOntoTheVertical) {
  // One tick into a 100-second transition the angle rounds to pi / 2 in
  // single precision: still A, not a frame of B.
  for (int32_t id : {78, 79}) {
    TestFrame a = SolidFrame(64, 48, kMixA), b = SolidFrame(64, 48, kMixB), out(64, 48);
    ASSERT_TRUE(RenderRow(id, a, b, out, 1, 1'000'000'000));
    EXPECT_EQ(out.Pixels(), SolidFrame(64, 48, A).Pixels()) << id;
  }
}

TEST(CircleWipes, ContactSheet) {
  std::vector<int32_t> ids = BuiltRows(63, 71);
  for (int32_t id : BuiltRows(78, 80)) ids.push_back(id);
  WriteContactSheet("transitions-circles.png", ids);
}

}  // namespace
