// Fade, erase, push-off and closing-window exits: what each shows at
// characteristic times, and the times outside a phase.
#include <gtest/gtest.h>

#include "exit_probe.h"

namespace {

using namespace exitprobe;

const char16_t kTen[] = u"ABCDEFGHIJ";

// At the start every member shows the whole caption where the slide puts
// it, opaque: the fade at 255, nothing erased or dropped, the window over
// the whole box (left on whole pixels here: a window edge inside a pixel
// would cut the antialiased rim of the first glyph).
TEST(FadeErasePushExits, WholeCaptionAtTheStart) {
  for (Look look : {Look{}, Look{TextDirection::Bottom, TextPosition::Near, TextPosition::Far}}) {
    const TestFrame rest = Slid(kTen, 0, look);
    for (uint32_t id = 2; id <= 10; ++id) EXPECT_TRUE(Drawn(id, kTen, 0, look).SameAs(rest)) << id;
  }
}

TEST(FadeErasePushExits, FadeOutRampsDownWhateverTheFontAlpha) {
  EXPECT_EQ(AlphaDrawn(2, 0), 255);
  EXPECT_NEAR(AlphaDrawn(2, kDur / 2), 127, 1);
  EXPECT_EQ(AlphaDrawn(2, kDur), 0);
}

// The erased characters leave the others where they stood: with a Near
// position the drawing is the shorter caption's at rest.
TEST(FadeErasePushExits, ErasingTakesCharactersFromTheEnd) {
  struct Case {
    int64_t t;
    const char16_t* left;
  };
  const Case cases[] = {{1, kTen}, {kDur * 35 / 100, u"ABCDEFG"}, {kDur * 99 / 100, u"A"}};
  for (uint32_t id : {3u, 5u}) {
    for (const Case& c : cases) EXPECT_TRUE(Drawn(id, kTen, c.t).SameAs(Slid(c.left, 0))) << id << " at " << c.t;
    EXPECT_TRUE(Drawn(id, kTen, kDur).Changed().empty()) << id;
  }
  // The fading twins erase alike with the brush at 255 x (1 - p).
  Look faded;
  faded.color = texteffect::AlphaRamp(kWhite, 0.65f);
  for (uint32_t id : {4u, 6u}) EXPECT_TRUE(Drawn(id, kTen, kDur * 35 / 100).SameAs(Slid(u"ABCDEFG", 0, faded))) << id;
}

// Called outside its phase a member erases nothing or everything, never
// past the caption.
TEST(FadeErasePushExits, TimesOutsideThePhase) {
  EXPECT_TRUE(Drawn(3, kTen, -kDur).SameAs(Slid(kTen, 0)));
  EXPECT_TRUE(Drawn(3, kTen, 3 * kDur).Changed().empty());
  EXPECT_TRUE(Drawn(7, kTen, -kDur).SameAs(Slid(kTen, 0)));
  EXPECT_TRUE(Drawn(7, kTen, 3 * kDur).Changed().empty());
}

// The first m characters remain; for a Near position their right end stays
// on the whole caption's, for a centred one the head itself is centred
// before it moves right by the whole caption's width less its own.
TEST(FadeErasePushExits, PushOffDropsCharactersBehindTheRightEnd) {
  const float wf = Measure(kTen).w;
  for (TextPosition h : {TextPosition::Near, TextPosition::Center}) {
    Look look;
    look.h = h;
    const PixelBox head = Slid(u"ABCDEFG", 0, look).Changed();
    const PixelBox pushed = Drawn(7, kTen, kDur * 35 / 100, look).Changed();
    const float shift = wf - Measure(kTen, look, 7).w;
    ASSERT_FALSE(pushed.empty());
    EXPECT_NEAR(pushed.left, head.left + shift, 1.01) << static_cast<int>(h);
    EXPECT_NEAR(pushed.right, head.right + shift, 1.01) << static_cast<int>(h);
    EXPECT_EQ(pushed.top, head.top);
  }
  TestFrame frame(kW, kH);
  EXPECT_EQ(Draw(frame, 7, kTen, kDur), 1);
  EXPECT_TRUE(frame.Changed().empty());
}

// The window and the caption close on each other: at p = 0.25 the part
// seen is half the caption, moved by a quarter of its size; from p = 0.5
// nothing is seen.
TEST(FadeErasePushExits, ClosingWindows) {
  const char16_t caption[] = u"Window caption";
  struct Case {
    uint32_t id;
    TextDirection direction;
    // The part seen at p = 0.25 in fractions of the slid caption's box.
    float left, right, top, bottom;
  };
  const Case cases[] = {
      {8, TextDirection::None, 0.25f, 0.75f, 0, 1},    // caption moved left, seen from its second quarter
      {9, TextDirection::None, 0, 1, 0.25f, 0.75f},    // top half, a quarter lower
      {10, TextDirection::None, 0, 1, 0.25f, 0.75f},   // bottom half, a quarter higher
      {10, TextDirection::Bottom, 0, 1, 0.25f, 0.75f}, // the same while both travel down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Look look;
    look.direction = c.direction;
    const CaptionRect r = RectAt(caption, 0.25f, look);
    const PixelBox seen = Drawn(c.id, caption, kDur / 4, look).Changed();
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.left, r.x + c.left * r.w - 1);
    EXPECT_LE(seen.right, r.x + c.right * r.w + 1);
    EXPECT_GE(seen.top, r.y + c.top * r.h - 1);
    EXPECT_LE(seen.bottom, r.y + c.bottom * r.h + 1);
    for (int64_t t : {kDur / 2, kDur * 3 / 4, kDur}) EXPECT_TRUE(Drawn(c.id, caption, t, look).Changed().empty());
  }
  // The part seen is the caption's own, moved: its top half a quarter lower.
  const TestFrame rest = Slid(caption, 0);
  const PixelBox whole = rest.Changed();
  const PixelBox lowered = Drawn(9, caption, kDur / 4).Changed();
  EXPECT_NEAR(lowered.top, whole.top + Measure(caption).h / 4, 1.01);
}

// Without a duration the progress has nothing to divide by: every exit
// member drawn through the shared exit steps draws nothing and succeeds.
TEST(FadeErasePushExits, NoDurationDrawsNothing) {
  const uint32_t ids[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 18, 19, 21, 22, 23, 24, 25,
                          26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 40, 41, 42, 43, 44, 55, 100};
  for (uint32_t id : ids)
    for (int64_t dur : {int64_t{0}, int64_t{-5}}) {
      TestFrame frame(kW, kH);
      EXPECT_EQ(Draw(frame, id, kTen, 0, {}, dur), 1) << id;
      EXPECT_TRUE(frame.Changed().empty()) << id;
    }
}

}  // namespace
