// Band wipes over white A and transparent black B, so that every pixel of
// the result tells the mix it was blended with; and over coordinate-coded
// frames where the pictures themselves matter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_checks.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF, kClear = 0x00000000;

// The result of a row at a position (1/4 steps) over white A and clear B.
TestFrame Wipe(int32_t id, int w, int h, int64_t position) {
  TestFrame a = SolidFrame(w, h, kWhite), b = SolidFrame(w, h, kClear), out(w, h);
  EXPECT_TRUE(RenderRow(id, a, b, out, position)) << id;
  return out;
}

uint32_t Mixed(int m) { return FastPixel(m, kWhite, kClear); }

struct Probe {
  int x, y;
  int mix;
};

struct ProbeCase {
  int32_t id;
  int64_t position;
  std::vector<Probe> probes;
};

TEST(BandWipes, MixesAtTheEdgesAndInTheSoftBands) {
  const int64_t half = kTestDuration / 2, quarter = kTestDuration / 4;
  const ProbeCase cases[] = {
      // "Left" at 0.5: m = 1440 bytes, the edge at column 360.
      {9, half, {{0, 0, 0}, {359, 479, 0}, {360, 0, 255}, {719, 479, 255}}},
      // "Smooth Down" at 0: the soft band already stands at the top.
      {5, 0, {{5, 0, 0}, {5, 1, 2}, {5, 2, 5}, {5, 99, 252}, {5, 100, 255}}},
      // "Fade Down" at 0.5: the top half crossfades at 127.
      {4, half, {{0, 0, 127}, {0, 239, 127}, {0, 240, 255}}},
      // "Fade Up" at 0.25: e = 360 rows of A, below them 255 - trunc(0.25 x 255).
      {7, quarter, {{0, 359, 255}, {0, 360, 192}}},
      // "Smooth Right" at 0.5: A to column 259, then the band falling to the edge.
      {14, half, {{259, 0, 255}, {260, 0, 255}, {261, 0, 252}, {359, 0, 2}, {360, 0, 0}}},
      // "Smooth Left" at 0.25: B to column 179, the band rising after it.
      {11, quarter, {{179, 0, 0}, {180, 0, 0}, {181, 0, 2}, {279, 0, 252}, {280, 0, 255}}},
      // "In" at 0.5: e = 120 rows of B at the top and the bottom.
      {15, half, {{0, 119, 0}, {0, 120, 255}, {0, 359, 255}, {0, 360, 0}}},
      // "Smooth Out" at 0.5: e = 120.
      {20, half, {{0, 69, 255}, {0, 70, 255}, {0, 119, 5}, {0, 120, 0}, {0, 359, 0}, {0, 360, 0}, {0, 361, 5}, {0, 410, 255}}},
      // "Door Open Alpha Smooth" at 0.5: each door 720 bytes, its band inside.
      {23, half, {{79, 0, 255}, {81, 0, 252}, {179, 0, 2}, {180, 0, 0}, {539, 0, 0}, {541, 0, 2}, {639, 0, 252}, {640, 0, 255}}},
      // "Door Close Alpha" at 0.25: 90 columns of B each side.
      {24, quarter, {{89, 0, 0}, {90, 0, 255}, {629, 0, 255}, {630, 0, 0}}},
      // "Door Close Alpha Smooth" at 0.25: bands inside both edges.
      {26, quarter, {{89, 0, 0}, {90, 0, 0}, {91, 0, 2}, {189, 0, 252}, {190, 0, 255}, {529, 0, 255}, {530, 0, 255}, {629, 0, 2}, {630, 0, 0}}},
  };
  for (const ProbeCase& c : cases) {
    const TestFrame out = Wipe(c.id, 720, 480, c.position);
    for (const Probe& p : c.probes)
      EXPECT_EQ(out.at(p.x, p.y), Mixed(p.mix)) << "id " << c.id << " at (" << p.x << ", " << p.y << ")";
  }
}

TEST(BandWipes, DownAtTheStartIsAThroughTheFastRule) {
  TestFrame a = CoordinateFrame(720, 480), b = PictureB(720, 480), out(720, 480);
  ASSERT_TRUE(RenderRow(3, a, b, out, 0));
  for (int y : {0, 239, 479})
    for (int x : {0, 1, 400, 719}) EXPECT_EQ(out.at(x, y), FastPixel(255, a.at(x, y), 0)) << x << ", " << y;
}

TEST(BandWipes, EachWipeIsSymmetricWhereItsEdgesAre) {
  // The plain and fade two-edge wipes mirror about the centre line (the
  // soft bands are one line off their mirror image, as their ramps run).
  const int w = 720, h = 480;
  for (int64_t position : {kTestDuration / 5, kTestDuration / 2, kTestDuration * 4 / 5}) {
    for (int32_t id : {15, 16, 18, 19}) {
      const TestFrame out = Wipe(id, w, h, position);
      for (int y = 0; y < h / 2; ++y)
        ASSERT_EQ(out.at(0, y), out.at(0, h - 1 - y)) << id << " row " << y << " at " << position;
    }
    for (int32_t id : {21, 22, 24, 25}) {
      const TestFrame out = Wipe(id, w, h, position);
      for (int x = 0; x < w / 2; ++x)
        ASSERT_EQ(out.at(x, 0), out.at(w - 1 - x, 0)) << id << " column " << x << " at " << position;
    }
  }
}

TEST(BandWipes, OddSizesEndOnB) {
  for (int32_t id = 3; id <= 26; ++id) {
    const TestFrame out = Wipe(id, 721, 481, kTestDuration);
    EXPECT_EQ(out.Pixels(), SolidFrame(721, 481, Mixed(0)).Pixels()) << id;
  }
}

}  // namespace
