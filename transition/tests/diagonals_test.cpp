// Diagonal wipes over white A and clear B (each pixel tells its mix), with
// probes worked out by hand for 720 x 480 frames.
#include <gtest/gtest.h>

#include <vector>

#include "render_checks.h"

namespace {

constexpr int64_t kHalf = kTestDuration / 2, kQuarter = kTestDuration / 4, kThreeQuarters = kTestDuration * 3 / 4;
const uint32_t A = FastMix(255), B = FastMix(0);

TEST(DiagonalWipes, EdgesAndSoftBandsStandWhereTheyAreWorkedOut) {
  const MixProbeCase cases[] = {
      // "Diagonal" at 0.5: the edge x / W + y / H = 1 from the top-right to
      // the bottom-left corner; row 240 splits at 360, row 479 at 1.
      {33, kHalf, {{719, 0, B}, {359, 240, B}, {360, 240, A}, {0, 479, B}, {1, 479, A}}},
      // "Diagonal 2" at 0.25: s = 1.5, row 479 splits at 361.
      {36, kQuarter, {{719, 0, A}, {360, 479, A}, {361, 479, B}, {719, 479, B}}},
      // "Fade Diagonal" at 0.5: B's side crossfades at 127.
      {34, kHalf, {{359, 240, FastMix(127)}, {360, 240, A}}},
      // "Smooth Diagonal" at 0.25: w = 240; 50 lines rising from B to 249.
      {35, kQuarter, {{0, 239, B}, {0, 240, ExactMix(0)}, {0, 241, ExactMix(5)}, {0, 289, ExactMix(249)}, {0, 290, A},
                      {3, 238, ExactMix(0)}}},
      // "Smooth Diagonal 2" at 0.75: w = 240; lines 192 (255) to 241 (5).
      {38, kThreeQuarters, {{0, 191, A}, {0, 192, ExactMix(255)}, {0, 241, ExactMix(5)}, {0, 242, B}}},
      // "Back Diagonal" at 0.75: g = 720, rows 0 to 240 are B; row 300
      // splits at 90 with A on the left.
      {39, kThreeQuarters, {{719, 0, B}, {0, 239, B}, {0, 240, B}, {89, 300, A}, {90, 300, B}}},
      // "Back Diagonal 2" at 0.25: the same edge with the sides swapped.
      {42, kQuarter, {{0, 239, A}, {89, 300, B}, {90, 300, A}}},
      // "Smooth Back Diagonal" at 0.25: g = 240; line j meets column 0 at
      // row j - 480, column 719 at row j - 1.
      {41, kQuarter, {{719, 239, ExactMix(0)}, {719, 240, ExactMix(5)}, {719, 288, ExactMix(249)}, {719, 289, A}}},
      // "Diagonal In" at 0.5: c = 240; row 0 is A up to 359, row 479 B up
      // to 357 and A to the last column.
      {45, kHalf, {{359, 0, A}, {360, 0, B}, {357, 479, B}, {358, 479, A}, {719, 479, A}, {719, 240, A}}},
      // "Diagonal Out" at 0.5: the B strip between the same edges.
      {48, kHalf, {{359, 0, B}, {360, 0, A}, {357, 479, A}, {358, 479, B}, {719, 479, B}}},
      // "Smooth Diagonal Out" at 0.5: lines 240 to 300 outside the strip.
      {50, kHalf, {{0, 239, B}, {0, 240, ExactMix(0)}, {0, 241, ExactMix(4)}, {0, 300, ExactMix(255)}, {0, 301, A}}},
      // "Smooth Diagonal In" at 0.5: lines 240 down to 180, one row below
      // the lower edge's line, inside the strip.
      {47, kHalf, {{0, 242, B}, {0, 241, ExactMix(0)}, {0, 240, ExactMix(4)}, {0, 181, ExactMix(255)}, {0, 180, A}}},
      // "Back Diagonal In" at 0.999: c = 479 is truncated, so the A strip
      // is still there, three pixels wide.
      {51, 9'990'000, {{357, 240, B}, {358, 240, A}, {360, 240, A}, {361, 240, B}, {717, 0, B}, {718, 0, A}}},
      // "Back Diagonal Smooth In" at 0.5: lines 240 to 289 inside the strip.
      {53, kHalf, {{0, 239, B}, {0, 240, ExactMix(0)}, {0, 241, ExactMix(5)}, {0, 289, ExactMix(249)}, {0, 290, A},
                   {719, 240, ExactMix(0)}}},
      // "Back Diagonal Smooth Out" at 0.5: lines 191 (255) to 240 (5).
      {56, kHalf, {{0, 190, A}, {0, 191, ExactMix(255)}, {0, 240, ExactMix(5)}, {0, 241, B}}},
  };
  for (const MixProbeCase& c : cases) ExpectProbes(c, 720, 480);
}

TEST(DiagonalWipes, SecondDirectionIsTheFirstRunBackwards) {
  // A plain sweep from the far corner at p is the complement of the sweep
  // from the near corner at 1 - p, pixel for pixel.
  const struct {
    int32_t first, second;
  } pairs[] = {{33, 36}, {39, 42}, {45, 48}, {51, 54}};
  for (const auto& pair : pairs)
    for (int64_t position : {kTestDuration / 8, kQuarter, kHalf, kThreeQuarters}) {
      const TestFrame x = MixResult(pair.first, 720, 480, kTestDuration - position);
      const TestFrame y = MixResult(pair.second, 720, 480, position);
      for (int row = 0; row < 480; ++row)
        for (int col = 0; col < 720; ++col)
          ASSERT_EQ(y.at(col, row), x.at(col, row) == A ? B : A)
              << pair.second << " at " << position << ", pixel (" << col << ", " << row << ")";
    }
}

TEST(DiagonalWipes, BackDiagonalsMirrorTheMainOnes) {
  // The two diagonals' formulas round differently, so the mirror image
  // agrees but for pixels along the edges.
  const struct {
    int32_t main, back;
  } pairs[] = {{33, 39}, {36, 42}, {45, 51}, {48, 54}};
  for (const auto& pair : pairs)
    for (int64_t position : {kQuarter, kHalf, kThreeQuarters}) {
      const TestFrame main = MixResult(pair.main, 720, 480, position), back = MixResult(pair.back, 720, 480, position);
      TestFrame mirrored(720, 480);
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 720; ++x) mirrored.at(x, y) = back.at(719 - x, y);
      EXPECT_LT(DifferingPixels(main, mirrored), 3 * 480) << pair.back << " at " << position;
    }
}

TEST(DiagonalWipes, PlainAndFadeRowsRunFromAToB) {
  // Odd sizes too; the strips reach the last column at both ends.
  for (int32_t id : BuiltRows(33, 56)) {
    if ((id - 33) % 3 == 2) continue;  // Smooth: its band shows at the ends
    for (const auto& [w, h] : {std::pair{720, 480}, std::pair{721, 481}, std::pair{97, 203}}) {
      EXPECT_EQ(MixResult(id, w, h, 0).Pixels(), SolidFrame(w, h, A).Pixels()) << id << " " << w << "x" << h;
      EXPECT_EQ(MixResult(id, w, h, kTestDuration).Pixels(), SolidFrame(w, h, B).Pixels()) << id << " " << w << "x" << h;
    }
  }
}

TEST(DiagonalWipes, SmoothRowsEndOnBButForTheirBandsLastLines) {
  // The band rides on the A side of the edge; at the ends only the lines
  // that overhang the frame's corner stay in view.
  for (int32_t id : {35, 38, 41, 44, 47, 50, 53, 56}) {
    const TestFrame out = MixResult(id, 720, 480, kTestDuration);
    EXPECT_LT(DifferingPixels(out, SolidFrame(720, 480, B)), 720) << id;
  }
}

TEST(DiagonalWipes, ContactSheet) { WriteContactSheet("transitions-diagonals.png", BuiltRows(33, 56)); }

}  // namespace
