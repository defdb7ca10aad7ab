// Shape wipes over coordinate-coded frames. Shapes with real or rotated
// edges are probed at pixels clear of their edges; the grids of whole
// pixels are compared over the whole frame.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "render_checks.h"

namespace {

constexpr int kW = 480, kH = 270;
constexpr int64_t kHalf = kTestDuration / 2, kQuarter = kTestDuration / 4;

// What a pixel shows.
enum Shows { kA, kB, kClear };

uint32_t Expected(Shows shows, const TestFrame& a, const TestFrame& b, int x, int y) {
  return shows == kA ? a.at(x, y) : shows == kB ? b.at(x, y) : 0u;
}

struct Pixel {
  int x, y;
  Shows shows;
};

struct ProbeCase {
  int32_t id;
  int64_t position;
  std::vector<Pixel> pixels;
};

// A point at a distance from the centre, the angle in degrees clockwise
// from straight up (the stars' own convention).
Pixel FromCentre(double angle, double distance, Shows shows) {
  const double r = angle * M_PI / 180;
  return {static_cast<int>(std::lround(kW / 2.0 + distance * std::sin(r))),
          static_cast<int>(std::lround(kH / 2.0 - distance * std::cos(r))), shows};
}

TEST(ShapeWipes, ShapesStandWhereTheirGeometryPutsThem) {
  const ProbeCase cases[] = {
      // Half a turn and half grown: B in (120, 67.5)-(360, 202.5).
      {254, kHalf, {{122, 70, kB}, {357, 200, kB}, {240, 135, kB}, {117, 135, kA}, {362, 135, kA}, {240, 65, kA}, {240, 205, kA}}},
      // A quarter turn, three quarters of the size: A stands on end,
      // 202.5 wide and 360 tall.
      {255, kQuarter, {{145, 10, kA}, {335, 260, kA}, {240, 135, kA}, {135, 135, kB}, {345, 135, kB}}},
      // A wide frame's star is sized from the diagonal: at the middle its
      // outer radius is 367.65 and its inner 140.43, a point up.
      {259, kHalf,
       {FromCentre(0, 0, kB), FromCentre(72, 250, kB), FromCentre(288, 250, kB), FromCentre(36, 130, kB),
        FromCentre(108, 130, kB), FromCentre(36, 152, kA), FromCentre(324, 152, kA), FromCentre(108, 152, kA)}},
      {257, kHalf, {FromCentre(72, 250, kA), FromCentre(36, 130, kA), FromCentre(36, 152, kB), FromCentre(108, 152, kB)}},
      // Rolled back a quarter turn: the points at 90, 162, 234, 306 and 18.
      {258, kHalf, {FromCentre(90, 230, kB), FromCentre(18, 130, kB), FromCentre(54, 152, kA), FromCentre(270, 152, kA)}},
      {256, kHalf, {FromCentre(90, 230, kA), FromCentre(54, 152, kB)}},
      // The ellipse in (60, 34, 360, 202).
      {298, kHalf, {{240, 135, kB}, {62, 135, kB}, {417, 135, kB}, {240, 36, kB}, {240, 233, kB}, {57, 135, kA},
                    {422, 135, kA}, {240, 31, kA}, {240, 238, kA}, {70, 45, kA}}},
      {299, kHalf, {{240, 135, kA}, {62, 135, kA}, {57, 135, kB}, {70, 45, kB}}},
      // The rects at half size, one pixel wider: A in (14, 8, 31, 17) and
      // its neighbours, transparent black around.
      {302, kQuarter, {{14, 8, kA}, {44, 24, kA}, {74, 42, kA}, {45, 8, kClear}, {13, 8, kClear}, {14, 25, kClear}}},
      {302, 3 * kQuarter, {{14, 8, kB}, {44, 24, kB}, {45, 8, kClear}}},
      // The circle of diameter 275, then nothing at the middle.
      {307, kQuarter, {{240, 135, kA}, {370, 135, kA}, {240, 10, kA}, {385, 135, kClear}, {0, 0, kClear}}},
      {307, 3 * kQuarter, {{240, 135, kB}, {240, 260, kB}, {100, 20, kClear}}},
  };
  for (const ProbeCase& c : cases) {
    TestFrame a = CoordinateFrame(kW, kH), b = CodedB(kW, kH), out(kW, kH);
    ASSERT_TRUE(RenderRow(c.id, a, b, out, c.position)) << c.id;
    for (const Pixel& px : c.pixels)
      EXPECT_EQ(out.at(px.x, px.y), Expected(px.shows, a, b, px.x, px.y))
          << "id " << c.id << " at " << c.position << ", pixel " << px.x << ", " << px.y;
  }
}

// Cell (r, c) of a stepped grid is shown by its centre.
struct CellCase {
  int32_t id;
  int64_t position;
  bool (*showsB)(int r, int c);
};

TEST(ShapeWipes, SteppedGridsOpenLineByLine) {
  const CellCase cases[] = {
      // At the start: the first line's cells of the first parity, and cell
      // (0, 0) always.
      {303, 0, [](int r, int c) { return r == 0 && c % 2 == 0; }},
      {304, 0, [](int r, int c) { return (r == 7 && c % 2 == 0) || (r == 0 && c == 0); }},
      // u = 8: every even cell; 306 at u = 4: the odd cells of columns 7-4.
      {305, kHalf, [](int r, int c) { return (r + c) % 2 == 0; }},
      {306, kQuarter, [](int r, int c) { return ((r + c) % 2 == 1 && c >= 4) || (r == 0 && c == 0); }},
      // u = 12: the even cells, and the odd ones of rows 7-4 on the way back.
      {303, 3 * kQuarter, [](int r, int c) { return (r + c) % 2 == 0 || r >= 4; }},
      {305, kTestDuration, [](int, int) { return true; }},
  };
  for (const CellCase& c : cases) {
    TestFrame a = CoordinateFrame(kW, kH), b = CodedB(kW, kH), out(kW, kH);
    ASSERT_TRUE(RenderRow(c.id, a, b, out, c.position)) << c.id;
    for (int r = 0; r < 8; ++r)
      for (int col = 0; col < 8; ++col) {
        const int x = col * 60 + 30, y = r * 34 + 17;
        EXPECT_EQ(out.at(x, y), (c.showsB(r, col) ? b : a).at(x, y))
            << "id " << c.id << " at " << c.position << ", cell " << r << ", " << col;
      }
  }
}

TEST(ShapeWipes, RectGridsAreWholePixelRectangles) {
  // 300 at the middle: A in the 64 rectangles 30 x 17 at (14 + 60 c,
  // 8 + 34 r), B around; 301 the other way round.
  for (int32_t id : {300, 301}) {
    TestFrame a = CoordinateFrame(kW, kH), b = CodedB(kW, kH), out(kW, kH);
    ASSERT_TRUE(RenderRow(id, a, b, out, kHalf)) << id;
    const TestFrame& inside = id == 300 ? a : b;
    const TestFrame& around = id == 300 ? b : a;
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool in = (x - 14) % 60 < 30 && x >= 14 && (y - 8) % 34 < 17 && y >= 8;
        wrong += out.at(x, y) != (in ? inside : around).at(x, y);
      }
    EXPECT_EQ(wrong, 0) << id;
  }
  // Whole, the rectangles start at columns 0, 59, ... 419 and are 60 wide:
  // 300 opens with B in column 479.
  TestFrame a = CoordinateFrame(kW, kH), b = CodedB(kW, kH), out(kW, kH);
  ASSERT_TRUE(RenderRow(300, a, b, out, 0));
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) wrong += out.at(x, y) != (x == kW - 1 ? b : a).at(x, y);
  EXPECT_EQ(wrong, 0);
}

struct WholeCase {
  int32_t id;
  int w, h;
  int64_t position;
  Shows shows;
};

TEST(ShapeWipes, WholeFramesAtTheEndsAndTheMiddle) {
  const WholeCase cases[] = {
      {302, kW, kH, 0, kA},
      {302, kW, kH, kHalf, kClear},
      {302, kW, kH, kTestDuration, kB},
      {307, kW, kH, kHalf, kClear},
      // Cells of a height that is a multiple of 8 would leave the bottom row
      // out; the grids that fill the frame reach its edges.
      {302, 720, 576, 0, kA},
      {302, 720, 576, kTestDuration, kB},
      {303, 720, 576, kTestDuration, kB},
      {306, 720, 576, kTestDuration, kB},
      {305, 491, 267, kTestDuration, kB},
  };
  for (const WholeCase& c : cases) {
    TestFrame a = CoordinateFrame(c.w, c.h), b = CodedB(c.w, c.h), out(c.w, c.h);
    out.Fill(0x12345678);  // nothing of an earlier frame may survive
    ASSERT_TRUE(RenderRow(c.id, a, b, out, c.position)) << c.id;
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) wrong += out.at(x, y) != Expected(c.shows, a, b, x, y);
    EXPECT_EQ(wrong, 0) << "id " << c.id << " at " << c.position << " (" << c.w << " x " << c.h << ")";
  }
}

// The stars in cover the frame at their first frame and the stars out at
// their last, whatever the aspect; a 4:3 frame keeps the star measured from
// its height (outer radius 535.9 and inner 204.7 at the middle of 640 x 480).
TEST(ShapeWipes, StarsCoverTheFrameAtTheirEnds) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{641, 361}, std::pair{640, 480}, std::pair{480, 640}}) {
    TestFrame a = PictureA(w, h), b = PictureB(w, h);
    ExpectWholeFrames(a, b, {{256, 0, true}, {257, 0, true}, {258, kTestDuration, false}, {259, kTestDuration, false}});
  }
  TestFrame a = CoordinateFrame(640, 480), b = CodedB(640, 480), out(640, 480);
  ASSERT_TRUE(RenderRow(259, a, b, out, kHalf));
  for (auto [angle, distance, inside] : {std::tuple{36.0, 200.0, true}, {36.0, 209.0, false}, {0.0, 235.0, true}}) {
    const double r = angle * M_PI / 180;
    const int x = static_cast<int>(std::lround(320 + distance * std::sin(r)));
    const int y = static_cast<int>(std::lround(240 - distance * std::cos(r)));
    EXPECT_EQ(out.at(x, y), (inside ? b : a).at(x, y)) << angle << " degrees, " << distance;
  }
}

TEST(ShapeWipes, ContactSheet) {
  std::vector<int32_t> ids = BuiltRows(254, 259);
  for (int32_t id : BuiltRows(298, 307)) ids.push_back(id);
  WriteContactSheet("transitions-shapewipes.png", ids);
  // The stars that cover wide frames and the bottom two-pass fans, together.
  WriteContactSheet("transitions-stars-fans.png", {256, 257, 258, 259, 312, 313});
}

}  // namespace
