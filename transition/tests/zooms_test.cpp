// Zooms and rotations over 480 x 270 gradients (A's blue low, B's high):
// each case gives the layers the row must draw, and the result is compared
// with them away from their edges.
#include <gtest/gtest.h>

#include "layer_checks.h"

namespace {

constexpr int kW = 480, kH = 270;
constexpr int64_t kHalf = kTestDuration / 2, kQuarter = kTestDuration / 4;

TEST(Zooms, ScaleTheOverlayAboutTheFrameCentre) {
  const TestFrame a = WavyFrame(kW, kH, 0x10), b = WavyFrame(kW, kH, 0xF0);
  const Layer baseA{&a, {}}, baseB{&b, {}};
  ExpectLayers(a, b, {
      // A at half size with its corner at (120, 67): dy = trunc(67.5).
      {228, kHalf, {baseB, {&a, ScaledMoved(0.5, 0.5, 120, 67)}}},
      {228, kQuarter, {baseB, {&a, ScaledMoved(0.75, 0.75, 60, 33)}}},
      {230, kHalf, {baseA, {&b, ScaledMoved(0.5, 0.5, 120, 67)}}},
      // The fading zooms start from twice the size; the alpha follows p.
      {229, 0, {baseB, {&a, ScaledMoved(2, 2, -240, -135)}}},
      {229, kHalf, {baseB, {&a, ScaledMoved(1.5, 1.5, -120, -67), {}, {}, 0.5}}},
      {231, kHalf, {baseA, {&b, ScaledMoved(1.5, 1.5, -120, -67), {}, {}, 0.5}}},
      {231, kQuarter, {baseA, {&b, ScaledMoved(1.75, 1.75, -180, -101), {}, {}, 0.25}}},
  });
}

TEST(Rotations, TurnAboutTheBottomLeftCornerOrSpinAboutTheCentre) {
  const TestFrame a = WavyFrame(kW, kH, 0x10), b = WavyFrame(kW, kH, 0xF0);
  const Layer baseA{&a, {}}, baseB{&b, {}};
  ExpectLayers(a, b, {
      // Negative angles turn counter-clockwise on the screen.
      {250, kHalf, {baseB, {&a, TurnedAbout(-45, 0, kH)}}},
      {251, kQuarter, {baseB, {&a, TurnedAbout(22.5, 0, kH)}}},
      {252, kQuarter, {baseA, {&b, TurnedAbout(67.5, 0, kH)}}},
      {253, kHalf, {baseA, {&b, TurnedAbout(-45, 0, kH)}}},
      // Turned about the centre, scaled by z about the origin, moved by
      // trunc(half the frame x (1 - z)).
      {260, kHalf, {baseB, {&a, TurnedAbout(180, 240, 135).Then(ScaledMoved(0.5, 0.5, 120, 67))}}},
      {260, kQuarter, {baseB, {&a, TurnedAbout(90, 240, 135).Then(ScaledMoved(0.75, 0.75, 60, 33))}}},
      {261, kQuarter, {baseA, {&b, TurnedAbout(-270, 240, 135).Then(ScaledMoved(0.25, 0.25, 180, 101))}}},
      {261, 3 * kQuarter, {baseA, {&b, TurnedAbout(-90, 240, 135).Then(ScaledMoved(0.75, 0.75, 60, 33))}}},
  });
}

// Where a row stops at its base image or its overlay stands untransformed,
// the result is that frame to the bit.
TEST(ZoomsAndRotations, EndsShowOneFrameExactly) {
  ExpectWholeFrames(CoordinateFrame(kW, kH), PictureB(kW, kH),
                    {{228, kTestDuration, false}, {229, kTestDuration, false}, {230, 0, true},
                     {231, 0, true},              {231, kTestDuration, false}, {250, 0, true},
                     {250, kTestDuration, false}, {251, kTestDuration, false}, {252, kTestDuration, false},
                     {253, kTestDuration, false}, {252, 0, true},              {253, 0, true},
                     {260, kTestDuration, false}, {260, 0, true},              {261, 0, true},
                     {261, kTestDuration, false}});
}

TEST(ZoomsAndRotations, ContactSheet) {
  WriteContactSheet("transitions-zooms.png", {228, 229, 230, 231, 250, 251, 252, 253, 260, 261});
}

}  // namespace
