// Zoom exits: the em size, the brush and the corner each draws from at
// characteristic times.
#include <gtest/gtest.h>

#include "exit_point_probe.h"

namespace {

using namespace exitprobe;

const char16_t kCaption[] = u"Zoom caption";

// The caption's corner is the point itself, whatever its width: drawn there
// at the member's em size with the member's brush.
TEST(ZoomExits, SizeBrushAndCorner) {
  constexpr uint32_t kFontColor = 0x80FFFFFFu;  // its own alpha shows where the caption brush is used
  struct Case {
    uint32_t id;
    int64_t t;
    TextDirection direction;
    TextPosition h;
    float x, y;  // the corner
    float size;
    uint32_t argb;
  };
  const Case cases[] = {
      {15, 250, TextDirection::None, TextPosition::Near, 20, 20, 35, 0xBFFFFFFFu},  // 28 x 1.25, alpha 191
      {15, 750, TextDirection::None, TextPosition::Near, 20, 20, 49, 0x3FFFFFFFu},  // alpha 63
      {15, 250, TextDirection::None, TextPosition::Center, 320, 20, 35,
       0xBFFFFFFFu},                                                               // the middle, not less half a width
      {16, 500, TextDirection::None, TextPosition::Near, 20, 20, 14, kFontColor},  // the caption brush
      {16, 500, TextDirection::Right, TextPosition::Near, 330, 20, 14, kFontColor},  // 20 + 620 x 0.5
      {16, 500, TextDirection::Left, TextPosition::Near, 10, 20, 14, kFontColor},
      {16, 500, TextDirection::Top, TextPosition::Near, 20, 10, 14, kFontColor},
      {16, 500, TextDirection::Bottom, TextPosition::Near, 20, 250, 14, kFontColor},
      {17, 250, TextDirection::None, TextPosition::Near, 20, 20, 21, 0xBFFFFFFFu},  // trunc(21), alpha 191
      {17, 500, TextDirection::None, TextPosition::Near, 20, 20, 14, 0x7FFFFFFFu},  // alpha 127
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " at " << c.t << " direction " << static_cast<int>(c.direction));
    Look look;
    look.direction = c.direction;
    look.h = c.h;
    look.color = kFontColor;
    EXPECT_TRUE(Drawn(c.id, kCaption, c.t, look).SameAs(AtPoint(kCaption, {c.x, c.y}, c.size, c.argb)));
  }
}

// Under one point the shrinking caption is gone, and the call succeeds.
TEST(ZoomExits, ShrunkBelowOnePointDrawsNothing) {
  for (uint32_t id : {16u, 17u})
    for (int64_t t : {int64_t{970}, kDur}) EXPECT_TRUE(Drawn(id, kCaption, t).Changed().empty()) << id << " at " << t;
  // Just above it a 1-point caption still leaves ink.
  EXPECT_FALSE(Drawn(16, u"WWWW", 964).Changed().empty());
}

// "Zoom Out1": doubling and opaque while it drops until its bottom lies on
// the frame's edge at half time, then below the frame and rising back to
// that line while it fades.
TEST(ZoomExits, ZoomOut1DropsThenRisesFading) {
  struct Case {
    int64_t t;
    float size;
    float q;
    uint32_t argb;
  };
  const Case cases[] = {{0, 28, 0, kWhite},
                        {250, 42, 0.5f, kWhite},
                        {500, 56, 1, kWhite},
                        {750, 56, 1.5f, 0x7FFFFFFFu},
                        {875, 56, 1.75f, 0x3FFFFFFFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const float h = MeasureAt(kCaption, c.size).h;
    const float y = c.q <= 1 ? 20 + 460 * c.q - h : 480 - (c.q - 1) * h;
    Look look;
    look.color = 0x40FFFFFFu;  // not used: the drop is opaque, the rise fades from 255
    const TestFrame drawn = Drawn(47, kCaption, c.t, look);
    const TestFrame expected = AtPoint(kCaption, {20, y}, c.size, c.argb);
    if (drawn.SameAs(expected)) continue;
    ExpectSameBox(drawn, expected);
  }
  // The caption's bottom is on the frame's bottom edge at half time.
  const PixelBox half = Drawn(47, kCaption, 500).Changed();
  EXPECT_GT(half.bottom, 470);
  // A direction slides it first: Right by 620 x 0.25 at a quarter.
  Look right;
  right.direction = TextDirection::Right;
  const float h = MeasureAt(kCaption, 42).h;
  ExpectSameBox(Drawn(47, kCaption, 250, right), AtPoint(kCaption, {175, 250 - h}, 42, kWhite));
}

TEST(ZoomExits, NoDurationDrawsNothing) { ExpectNothingWithoutDuration({15, 16, 17, 47}); }

}  // namespace
