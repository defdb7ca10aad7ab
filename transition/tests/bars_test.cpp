// Bars, fly-ins and split slides over coordinate-coded frames. Every part
// here lands on whole pixels, so the result is compared pixel for pixel:
// each pixel must come from the frame and the place the row puts there.
#include <gtest/gtest.h>

#include <vector>

#include "render_checks.h"

namespace {

constexpr int64_t kHalf = kTestDuration / 2, kQuarter = kTestDuration / 4;

// A row of a bar: the overlay in columns 0..edge-1, the base image after.
struct RowEdge {
  int y, edge;
};

struct BarCase {
  int32_t id;
  int w, h;
  int64_t position;
  bool overlayIsA;
  std::vector<RowEdge> rows;
};

TEST(Bars, EachBandShowsTheOverlayUpToItsStep) {
  // 480 x 270: bands of 26 rows after the first 10, the front X = 740 p.
  // 480 x 576: bands of 56 rows; six rows are left to the base image.
  const BarCase cases[] = {
      // X = 370: band 0 to column 110, each band below 26 further.
      {270, 480, 270, kHalf, true, {{0, 110}, {9, 110}, {10, 136}, {35, 136}, {36, 162}, {244, 370}, {269, 370}}},
      {270, 480, 270, 0, true, {{0, 480}, {135, 480}, {269, 480}}},
      {271, 480, 270, kHalf, false, {{0, 370}, {9, 370}, {10, 344}, {269, 110}}},
      {271, 480, 270, 0, false, {{0, 0}, {269, 0}}},
      // Positions outside the transition are taken as its ends.
      {270, 480, 270, -kHalf, true, {{0, 480}, {269, 480}}},
      {272, 480, 270, 3 * kTestDuration, false, {{0, 480}, {269, 480}}},
      // From the bottom: band 0 is rows 244-269, the 10-row band rows 0-9.
      {272, 480, 270, kHalf, false, {{269, 370}, {244, 370}, {243, 344}, {10, 136}, {9, 110}, {0, 110}}},
      {273, 480, 270, kHalf, true, {{269, 110}, {244, 110}, {243, 136}, {0, 370}}},
      // X = 92.5 at 1/8: 270 truncates W - X, 273 truncates X first.
      {270, 480, 270, kTestDuration / 8, true, {{0, 387}, {10, 413}}},
      {273, 480, 270, kTestDuration / 8, true, {{269, 388}, {243, 414}}},
      {270, 480, 576, 0, true, {{0, 480}, {569, 480}, {570, 0}, {575, 0}}},
      // X = 520: the bottom band is whole, the 10-row band (rows 6-15) not
      // yet begun, rows 0-5 keep A.
      {272, 480, 576, kHalf, false, {{575, 480}, {520, 480}, {519, 464}, {16, 16}, {15, 0}, {6, 0}, {0, 0}}},
      // Just before the end the 10-row band still shows one column of A.
      {273, 480, 576, kTestDuration - 1, true, {{0, 0}, {5, 0}, {6, 1}, {15, 1}, {16, 0}, {575, 0}}},
  };
  for (const BarCase& c : cases) {
    TestFrame a = CoordinateFrame(c.w, c.h), b = CodedB(c.w, c.h), out(c.w, c.h);
    ASSERT_TRUE(RenderRow(c.id, a, b, out, c.position)) << c.id;
    const TestFrame& overlay = c.overlayIsA ? a : b;
    const TestFrame& base = c.overlayIsA ? b : a;
    for (const RowEdge& row : c.rows) {
      int wrong = 0;
      for (int x = 0; x < c.w; ++x) wrong += out.at(x, row.y) != (x < row.edge ? overlay : base).at(x, row.y);
      EXPECT_EQ(wrong, 0) << "id " << c.id << " at " << c.position << " (" << c.w << " x " << c.h << "), row "
                          << row.y;
    }
  }
}

// A rectangle [x0, x1) x [y0, y1) of the result showing A or B moved by
// (dx, dy); later rectangles lie over earlier ones.
struct Placed {
  bool fromA;
  int x0, y0, x1, y1;
  int dx, dy;
};

struct PartsCase {
  int32_t id;
  int w, h;
  int64_t position, duration;
  bool baseIsA;
  std::vector<Placed> parts;
};

TEST(FlyInsAndSplitSlides, PartsLandWhereTheRowPutsThem) {
  const PartsCase cases[] = {
      // t = 1.5: rows 0-19 of B landed, rows 20-69 half way in from the right.
      {274, 480, 270, kQuarter, kTestDuration, true, {{false, 0, 0, 480, 20, 0, 0}, {false, 240, 20, 480, 70, 240, 0}}},
      {275, 480, 270, kQuarter, kTestDuration, true, {{false, 0, 0, 480, 20, 0, 0}, {false, 0, 20, 240, 70, -240, 0}}},
      // Bands of 50 rows: at t = 3.75 the landed part ends at 20 + 2 x 50.
      {274, 480, 270, 5, 8, true, {{false, 0, 0, 480, 120, 0, 0}, {false, 120, 120, 480, 170, 120, 0}}},
      {274, 480, 270, 0, kTestDuration, true, {}},
      // Bands of 40 columns: at 9p = 2.25 columns 0-59 have landed and the
      // third band stands a quarter of its way up (or down).
      {276, 340, 272, 2, 8, true, {{false, 0, 0, 60, 272, 0, 0}, {false, 60, 204, 100, 272, 0, 204}}},
      {277, 340, 272, 2, 8, true, {{false, 0, 0, 60, 272, 0, 0}, {false, 60, 0, 100, 68, 0, -204}}},
      {276, 480, 270, kTestDuration, kTestDuration, true, {{false, 0, 0, 480, 270, 0, 0}}},
      // Halves that travel a whole frame.
      {278, 480, 270, kHalf, kTestDuration, false, {{true, 240, 0, 480, 135, 240, 0}, {true, 0, 135, 240, 270, -240, 0}}},
      {279, 480, 270, kHalf, kTestDuration, false, {{true, 0, 0, 240, 135, 0, -135}, {true, 240, 135, 480, 270, 0, 135}}},
      {280, 480, 270, kHalf, kTestDuration, false, {{true, 0, 135, 240, 270, 0, 135}, {true, 240, 0, 480, 135, 0, -135}}},
      // Halves and quarters that travel half a frame.
      {281, 480, 270, kHalf, kTestDuration, false, {{true, 0, 0, 120, 270, -120, 0}, {true, 360, 0, 480, 270, 120, 0}}},
      {282, 480, 272, kHalf, kTestDuration, false, {{true, 0, 0, 480, 68, 0, -68}, {true, 0, 204, 480, 272, 0, 68}}},
      {283, 480, 272, kHalf, kTestDuration, false,
       {{true, 0, 0, 120, 68, -120, -68},
        {true, 360, 0, 480, 68, 120, -68},
        {true, 0, 204, 120, 272, -120, 68},
        {true, 360, 204, 480, 272, 120, 68}}},
      {283, 480, 270, kTestDuration, kTestDuration, false, {}},
  };
  for (const PartsCase& c : cases) {
    TestFrame a = CoordinateFrame(c.w, c.h), b = CodedB(c.w, c.h), out(c.w, c.h);
    ASSERT_TRUE(RenderRow(c.id, a, b, out, c.position, c.duration)) << c.id;
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        uint32_t expected = (c.baseIsA ? a : b).at(x, y);
        for (const Placed& part : c.parts)
          if (x >= part.x0 && x < part.x1 && y >= part.y0 && y < part.y1)
            expected = (part.fromA ? a : b).at(x - part.dx, y - part.dy);
        wrong += out.at(x, y) != expected;
      }
    EXPECT_EQ(wrong, 0) << "id " << c.id << " at " << c.position << "/" << c.duration;
  }
}

TEST(Bars, ContactSheet) { WriteContactSheet("transitions-bars.png", BuiltRows(270, 283)); }

}  // namespace
