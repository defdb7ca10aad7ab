// The 2D-drawn frame and the slides, pushes and crushes, over 480 x 270
// frames. Moved frames are copied pixel for pixel, so they are compared
// exactly with coordinate-coded pictures; scaled ones are sampled, so they
// are compared with smooth gradients within a small tolerance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render_checks.h"

namespace {

constexpr int kW = 480, kH = 270;
constexpr int64_t kHalf = kTestDuration / 2, kQuarter = kTestDuration / 4;

TestFrame Gradient(bool forB) { return GradientFrame(kW, kH, forB ? 0xF0 : 0x10); }

// Pixels of the rectangle [x0, x1) x [y0, y1) of out that differ from
// src moved by (dx, dy).
int Mismatches(const TestFrame& out, const TestFrame& src, int x0, int y0, int x1, int y1, int dx, int dy) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += out.at(x, y) != src.at(x - dx, y - dy);
  return n;
}

struct MoveCase {
  int32_t id;
  int64_t position;
  // Where B and A stand (their top-left corners), and which is drawn last.
  int bx, by, ax, ay;
  bool aOnTop;
};

TEST(Slides, MovedFramesArePlacedPixelForPixel) {
  const MoveCase cases[] = {
      {200, kHalf, -240, 0, 0, 0, false},   // B's right half on the left
      {201, kHalf, 240, 0, 0, 0, false},    // B's left half on the right
      {202, kQuarter, 0, -202, 0, 0, false},
      {203, kHalf, 0, 135, 0, 0, false},
      {232, kHalf, -240, 0, 240, 0, true},  // push: B's right half, A's left half
      {232, kQuarter, -360, 0, 120, 0, true},
      {233, kQuarter, 360, 0, -120, 0, true},
      {235, kHalf, 0, 135, 0, -135, true},
      {220, kHalf, -240, -135, 0, 0, false},  // corner slides
      {223, kHalf, 240, 135, 0, 0, false},
      {224, kHalf, 0, 0, -240, -135, true},  // A slides out over B
      {227, kQuarter, 0, 0, 120, 67, true},
  };
  const TestFrame a = CoordinateFrame(kW, kH), b = CodedB(kW, kH);
  for (const MoveCase& c : cases) {
    TestFrame ca = a, cb = b, out(kW, kH);
    ASSERT_TRUE(RenderRow(c.id, ca, cb, out, c.position)) << c.id;
    const TestFrame& top = c.aOnTop ? a : b;
    const TestFrame& under = c.aOnTop ? b : a;
    const int tx = c.aOnTop ? c.ax : c.bx, ty = c.aOnTop ? c.ay : c.by;
    const int ux = c.aOnTop ? c.bx : c.ax, uy = c.aOnTop ? c.by : c.ay;
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool onTop = x >= tx && x < tx + kW && y >= ty && y < ty + kH;
        wrong += onTop ? out.at(x, y) != top.at(x - tx, y - ty) : out.at(x, y) != under.at(x - ux, y - uy);
      }
    EXPECT_EQ(wrong, 0) << "id " << c.id << " at " << c.position;
  }
}

TEST(Slides, CrushesSqueezeAFrameAgainstItsEdge) {
  const TestFrame a = Gradient(false), b = Gradient(true);
  TestFrame ca = a, cb = b, out(kW, kH);
  // 204 at 1/4: B in columns 0-119, four of its columns to one.
  ASSERT_TRUE(RenderRow(204, ca, cb, out, kQuarter));
  EXPECT_EQ(Mismatches(out, a, 120, 0, kW, kH, 0, 0), 0);
  for (int x : {0, 60, 119}) EXPECT_TRUE(Near(out.at(x, 100), b.at(4 * x + 1, 100), 2)) << x;
  // 206 at 1/4: A squeezed into columns 120-479 over B.
  ASSERT_TRUE(RenderRow(206, ca, cb, out, kQuarter));
  EXPECT_EQ(Mismatches(out, b, 0, 0, 120, kH, 0, 0), 0);
  for (int x : {120, 300, 479}) EXPECT_TRUE(Near(out.at(x, 10), a.at((x - 120) * 4 / 3, 10), 2)) << x;
  // 209 at 1/2: B in the lower half, two of its rows to one.
  ASSERT_TRUE(RenderRow(209, ca, cb, out, kHalf));
  EXPECT_EQ(Mismatches(out, a, 0, 0, kW, 135, 0, 0), 0);
  for (int y : {135, 200, 269}) EXPECT_TRUE(Near(out.at(50, y), b.at(50, 2 * (y - 135)), 2)) << y;
}

TEST(Slides, CornerCrushesScaleTowardTheirCorner) {
  const TestFrame a = Gradient(false), b = Gradient(true);
  TestFrame ca = a, cb = b, out(kW, kH);
  // 213 at 1/2: B at half size with its top-right corner at (480, 0).
  ASSERT_TRUE(RenderRow(213, ca, cb, out, kHalf));
  EXPECT_EQ(Mismatches(out, a, 0, 0, 240, kH, 0, 0), 0);
  EXPECT_EQ(Mismatches(out, a, 240, 135, kW, kH, 0, 0), 0);
  for (int x : {240, 360, 479})
    for (int y : {0, 70, 134}) EXPECT_TRUE(Near(out.at(x, y), b.at(2 * (x - 240), 2 * y), 2)) << x << ", " << y;
  // 219 at 1/4: A at three quarters toward the bottom-right, over B.
  ASSERT_TRUE(RenderRow(219, ca, cb, out, kQuarter));
  EXPECT_EQ(Mismatches(out, b, 0, 0, 120, kH, 0, 0), 0);
  EXPECT_TRUE(Near(out.at(479, 269), a.at(479, 269), 2));
  EXPECT_TRUE(Near(out.at(120, 68), a.at(0, 0), 2));
}

TEST(Slides, EarlyOutsShowTheBaseFrame) {
  ExpectWholeFrames(CoordinateFrame(kW, kH), CodedB(kW, kH),
                    {{204, 0, true}, {205, kTestDuration, false}, {204, kTestDuration, false},
                     {212, kTestDuration, false}, {216, kTestDuration, false}, {212, 0, true}});
}

// The band wipes, slides, pushes and corner slides write every pixel
// without clearing the result first: an old result, over pictures with
// translucent and fully transparent pixels, must leave no trace.
TEST(GdiFrame, MembersThatSkipTheClearLeaveNothingOfTheOldResult) {
  std::vector<int32_t> ids = BuiltRows(3, 26);
  for (const int32_t id : BuiltRows(200, 203)) ids.push_back(id);
  for (const int32_t id : BuiltRows(220, 227)) ids.push_back(id);
  for (const int32_t id : BuiltRows(232, 235)) ids.push_back(id);
  ASSERT_EQ(ids.size(), 40u);
  TestFrame a = CoordinateFrame(kW, kH, 8), b = CodedB(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      a.at(x, y) = (a.at(x, y) & 0x00FFFFFFu) | static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) << 24;
      if ((x + y) % 5 == 0) b.at(x, y) &= 0x00FFFFFFu | static_cast<uint32_t>(x & 0xFF) << 24;
    }
  for (const int32_t id : ids)
    for (const int64_t position : {int64_t{0}, kQuarter, kHalf, kTestDuration - 1, kTestDuration}) {
      TestFrame cleared(kW, kH, 8), old(kW, kH, 8);
      old.Fill(0x5AA55AA5);
      ASSERT_TRUE(RenderRow(id, a, b, cleared, position)) << id;
      ASSERT_TRUE(RenderRow(id, a, b, old, position)) << id;
      EXPECT_EQ(old.Pixels(), cleared.Pixels()) << "id " << id << " at " << position;
    }
}

TEST(GdiFrame, EveryMemberChecksItsFramesBeforeDrawing) {
  const std::vector<int32_t> ids = BuiltRows(200, 315);
  ASSERT_GE(ids.size(), 32u);  // the slides and every other 2D family built
  TestFrame a = CoordinateFrame(64, 36), b = PictureB(64, 36);
  TestFrame noA = a, noB = b;
  noA.get()->bits = nullptr;
  noB.get()->bits = nullptr;
  for (int32_t id : ids) {
    // An empty transition shows B, also without A's pixels.
    TestFrame out(64, 36);
    EXPECT_TRUE(RenderRow(id, noA, b, out, 0, 0)) << id;
    EXPECT_EQ(out.Pixels(), b.Pixels()) << id;
    // A result smaller than A, or a frame without pixels: false, untouched.
    TestFrame small(63, 36);
    small.Fill(0x0A0B0C0D);
    out.Fill(0x0A0B0C0D);
    for (int64_t duration : {int64_t{0}, kTestDuration}) {
      EXPECT_FALSE(RenderRow(id, a, b, small, kHalf, duration)) << id;
      EXPECT_FALSE(RenderRow(id, a, noB, out, kHalf, duration)) << id;
    }
    EXPECT_FALSE(RenderRow(id, noA, b, out, kHalf)) << id;
    EXPECT_EQ(small.Pixels(), SolidFrame(63, 36, 0x0A0B0C0D).Pixels()) << id;
    EXPECT_EQ(out.Pixels(), SolidFrame(64, 36, 0x0A0B0C0D).Pixels()) << id;
  }
}

}  // namespace
