// Zoom exits: the em size, the brush and the corner each draws from at
// characteristic times.
#include <gtest/gtest.h>

#include "exit_point_probe.h"

namespace {

using namespace exitprobe;

const char16_t kCaption[] = u"Zoom caption";

// Drawn at the member's em size with the member's brush, from the corner
// that keeps the caption's near edge (Near), middle (Center) or far edge in
// place, then moved by the exit slide of the resting caption's box.
TEST(ZoomExits, SizeBrushAndCorner) {
  constexpr uint32_t kFontColor = 0x80FFFFFFu;  // its own alpha shows where the caption brush is used
  const texteffect::CaptionPlace rest = MeasureAt(kCaption, kSize);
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
      {15, 250, TextDirection::None, TextPosition::Center, 320 - MeasureAt(kCaption, 35).w / 2, 20, 35,
       0xBFFFFFFFu},                                                               // about the frame's middle
      {16, 500, TextDirection::None, TextPosition::Near, 20, 20, 14, kFontColor},  // the caption brush
      {16, 500, TextDirection::Right, TextPosition::Near, 330, 20, 14, kFontColor},  // 20 + 620 x 0.5
      {16, 500, TextDirection::Left, TextPosition::Near, 20 - (20 + rest.w) / 2, 20, 14, kFontColor},
      {16, 500, TextDirection::Top, TextPosition::Near, 20, 20 - (20 + rest.h) / 2, 14, kFontColor},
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
    const TestFrame drawn = Drawn(c.id, kCaption, c.t, look);
    const TestFrame expected = AtPoint(kCaption, {c.x, c.y}, c.size, c.argb);
    if (!drawn.SameAs(expected)) ExpectSameBox(drawn, expected);
  }
}

// The exit takes over the caption where the remain phase left it, and a
// caption that fits the frame at rest keeps all its ink inside the frame
// while it grows or shrinks, at the frame's middle or in its far corner.
TEST(ZoomExits, StartAtRestAndStayInTheFrame) {
  for (TextPosition at : {TextPosition::Center, TextPosition::Far, TextPosition::Near}) {
    Look look;
    look.h = look.v = at;
    const TestFrame resting = Slid(kCaption, 0, look);
    for (uint32_t id : {15u, 16u, 17u}) {
      SCOPED_TRACE(testing::Message() << id << " aligned " << static_cast<int>(at));
      EXPECT_TRUE(Drawn(id, kCaption, 0, look).SameAs(resting));
      // One frame in at 25 frames a second the size has changed by a point;
      // the edge or middle the alignment names has stayed.
      const PixelBox before = resting.Changed(), after = Drawn(id, kCaption, 40, look).Changed();
      if (at == TextPosition::Near) {
        EXPECT_NEAR(after.left, before.left, 2);
        EXPECT_NEAR(after.top, before.top, 2);
      } else if (at == TextPosition::Far) {
        EXPECT_NEAR(after.right, before.right, 2);
        EXPECT_NEAR(after.bottom, before.bottom, 2);
      } else {
        EXPECT_NEAR(after.left + after.right, before.left + before.right, 4);
        EXPECT_NEAR(after.top + after.bottom, before.top + before.bottom, 4);
      }
      for (int64_t t = 0; t < kDur; t += 50) {
        const PixelBox ink = Drawn(id, kCaption, t, look).Changed();
        if (ink.empty()) continue;
        EXPECT_TRUE(ink.left > 0 && ink.top > 0 && ink.right < kW && ink.bottom < kH) << "cut at " << t;
      }
    }
  }
}

// Under one point the shrinking caption is gone, and the call succeeds.
TEST(ZoomExits, ShrunkBelowOnePointDrawsNothing) {
  for (uint32_t id : {16u, 17u})
    for (int64_t t : {int64_t{970}, kDur}) EXPECT_TRUE(Drawn(id, kCaption, t).Changed().empty()) << id << " at " << t;
  // Just above it a 1-point caption still leaves ink.
  EXPECT_FALSE(Drawn(16, u"WWWW", 964).Changed().empty());
}

// "Zoom Out1": doubling and opaque while it drops from its resting place
// until its bottom lies on the frame's edge at half time, then below the
// frame and rising back to that line while it fades.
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
    const float y = c.q <= 1 ? 20 + (460 - h) * c.q : 480 - (c.q - 1) * h;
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
  ExpectSameBox(Drawn(47, kCaption, 250, right), AtPoint(kCaption, {175, 20 + (460 - h) / 2}, 42, kWhite));
  // It leaves from where it rests, wherever that is.
  for (TextPosition at : {TextPosition::Near, TextPosition::Center, TextPosition::Far}) {
    Look look;
    look.h = look.v = at;
    EXPECT_TRUE(Drawn(47, kCaption, 0, look).SameAs(Slid(kCaption, 0, look))) << static_cast<int>(at);
  }
}

TEST(ZoomExits, NoDurationDrawsNothing) { ExpectNothingWithoutDuration({15, 16, 17, 47}); }

}  // namespace
