// Doors and page turns over 480 x 270 pictures (A's blue low, B's high):
// each case gives the layers the row must draw, and the result is compared
// with them away from their edges.
#include <gtest/gtest.h>

#include <cmath>

#include "layer_checks.h"

namespace {

constexpr int kW = 480, kH = 270;
constexpr int64_t kHalf = kTestDuration / 2, kQuarter = kTestDuration / 4;
// Positions where the page turns fold at whole pixels: p x (W + H) is 150,
// 300 and 375.
constexpr int64_t kFold150 = kTestDuration / 5, kFold300 = kTestDuration * 2 / 5;

// A door of width factor s turned by (1 - s) x 90 degrees, in floats.
struct DoorTurn {
  double s, c, n;
};
DoorTurn Turn(double s) {
  const float theta = static_cast<float>((1.0 - s) * M_PI / 2);
  return {s, std::cos(theta), std::sin(theta)};
}

// Hinged on the left edge: (x, y) to (s x c, y - s x n).
Affine LeftHinge(DoorTurn t) { return {t.s * t.c, -t.s * t.n, 0, 1, 0, 0}; }

// Hinged on the right edge: the part [x, x + w) of the picture onto the
// parallelogram that reaches w x s x c from the right edge, raised there
// by w x s x n.
Affine RightHinge(DoorTurn t, double x, double w) {
  const double reach = w * t.s * t.c, rise = w * t.s * t.n;
  return OntoParallelogram(x, 0, w, kH, {kW - reach, -rise}, {double(kW), 0}, {kW - reach, kH - rise});
}

TEST(Doors, SwingAboutTheirHinges) {
  const TestFrame a = WavyFrame(kW, kH, 0x10), b = WavyFrame(kW, kH, 0xF0);
  const Layer baseA{&a}, baseB{&b};
  const DoorTurn half = Turn(0.5), quarter = Turn(0.25), threeQuarters = Turn(0.75);
  const std::array<double, 4> leftHalf = {0, 0, 240, kH}, rightHalf = {240, 0, 240, kH};
  ExpectLayers(a, b, {
      // A narrowed to 169.7 pixels, its right edge raised by as much.
      {262, kHalf, {baseB, {&a, LeftHinge(half)}}},
      {262, kQuarter, {baseB, {&a, LeftHinge(threeQuarters)}}},
      {263, kQuarter, {baseA, {&b, LeftHinge(quarter)}}},
      // A in the parallelogram (310.3, -169.7), (480, 0), (310.3, 100.3).
      {264, kHalf, {baseB, {&a, RightHinge(half, 0, kW)}}},
      {265, 3 * kQuarter, {baseA, {&b, RightHinge(threeQuarters, 0, kW)}}},
      // Each half a door of half the width.
      {266, kHalf, {baseB, {&a, LeftHinge(half), leftHalf}, {&a, RightHinge(half, 240, 240), rightHalf}}},
      {267, kQuarter, {baseA, {&b, LeftHinge(quarter), leftHalf}, {&b, RightHinge(quarter, 240, 240), rightHalf}}},
  });
}

// A mirror across the fold line.
Affine Reflection(double m11, double m12, double m21, double m22, double dx, double dy) {
  return {m11, m12, m21, m22, dx, dy};
}

TEST(PageTurns, FoldACornerBackAlongTheDiagonal) {
  const TestFrame a = WavyFrame(kW, kH, 0x10), b = WavyFrame(kW, kH, 0xF0);
  const Layer baseB{&b};
  auto inTriangle = [](bool (*side)(double, double)) { return std::function<bool(double, double)>(side); };
  ExpectLayers(a, b, {
      // m = 150: A but its top-left square, the square mirrored across
      // x + y = 150, B on the corner's side of that line.
      {246,
       kFold150,
       {{&a, {}, {150, 0, 330, kH}},
        {&a, {}, {0, 150, 150, 120}},
        {&a, Reflection(0, -1, -1, 0, 150, 150), {0, 0, 150, 150}},
        {&b, {}, {}, inTriangle([](double x, double y) { return x + y < 150; })}}},
      // m = 187.5: the parts start between pixels.
      {246,
       kQuarter,
       {{&a, {}, {187.5, 0, 292.5, kH}},
        {&a, {}, {0, 187.5, 187.5, 82.5}},
        {&a, Reflection(0, -1, -1, 0, 187.5, 187.5), {0, 0, 187.5, 187.5}},
        {&b, {}, {}, inTriangle([](double x, double y) { return x + y < 187.5; })}}},
      // m = 562.5 is beyond W and H: no part of A but the flap.
      {246,
       3 * kQuarter,
       {{&a, Reflection(0, -1, -1, 0, 562.5, 562.5), {0, 0, 562.5, 562.5}},
        {&b, {}, {}, inTriangle([](double x, double y) { return x + y < 562.5; })}}},
      // B first; the flap is A's top-left square put at the top-right
      // corner and mirrored there.
      {247,
       kFold150,
       {baseB,
        {&a, {}, {0, 0, 330, kH}},
        {&a, {}, {330, 150, 150, 120}},
        {&a, Moved(330, 0).Then(Reflection(0, 1, 1, 0, 330, -330)), {0, 0, 150, 150}},
        {&b, {}, {}, inTriangle([](double x, double y) { return x - y > 330; })}}},
      // m = 300 is beyond H: only the part of A right of the square.
      {248,
       kFold300,
       {{&a, {}, {300, 0, 180, kH}},
        {&a, Reflection(0, 1, 1, 0, 30, -30), {0, -30, 300, 300}},
        {&b, {}, {}, inTriangle([](double x, double y) { return x - y < 30; })}}},
      {248,
       kFold150,
       {{&a, {}, {150, 0, 330, kH}},
        {&a, {}, {0, 0, 150, 120}},
        {&a, Reflection(0, 1, 1, 0, -120, 120), {0, 120, 150, 150}},
        {&b, {}, {}, inTriangle([](double x, double y) { return x - y < -120; })}}},
      // m = 375.
      {249,
       kHalf,
       {{&a, {}, {0, 0, 105, kH}},
        {&a, Reflection(0, -1, -1, 0, 375, 375), {105, -105, 375, 375}},
        {&b, {}, {}, inTriangle([](double x, double y) { return x + y > 375; })}}},
      {249,
       kFold150,
       {{&a, {}, {0, 0, 330, kH}},
        {&a, {}, {330, 0, 150, 120}},
        {&a, Reflection(0, -1, -1, 0, 600, 600), {330, 120, 150, 150}},
        {&b, {}, {}, inTriangle([](double x, double y) { return x + y > 600; })}}},
  });
}

// Where a row stops at one frame, or draws its overlay untransformed, the
// result is that frame to the bit; a door closing from the right draws B
// at width 0 at the start.
TEST(DoorsAndPageTurns, EndsShowOneFrameExactly) {
  std::vector<WholeFrameCase> cases;
  for (int32_t id : {246, 247, 248, 249, 262, 263, 264, 265, 266, 267})
    for (const bool start : {true, false}) cases.push_back({id, start ? 0 : kTestDuration, start});
  ExpectWholeFrames(CoordinateFrame(kW, kH), PictureB(kW, kH), cases);
}

TEST(DoorsAndPageTurns, ContactSheet) {
  WriteContactSheet("transitions-doors.png", {246, 247, 248, 249, 262, 263, 264, 265, 266, 267});
}

}  // namespace
