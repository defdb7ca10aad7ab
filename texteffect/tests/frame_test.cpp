// The renderer frame: rest positions, slides, ramps, conversions, the
// caption font and the None renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "text_canvas.h"
#include "textframe.h"

namespace {

using texteffect::CaptionPlace;

// The two fractions matter for an axis set to Custom, so the Near, Far and Center cases leave them
// at 0.
CTextEffectBase Positioned(TextPosition h, TextPosition v, double cx = 0, double cy = 0) {
  CTextEffectBase base;
  base.SetAlignment(h);
  base.SetLineAlignment(v);
  base.SetCustomHPos(cx);
  base.SetCustomVPos(cy);
  return base;
}

// 640 x 480 with a 100 x 20 text box.
TEST(TextFrame, RestPositions) {
  struct Case {
    TextPosition h, v;
    double cx, cy;
    float ax, ay;
  };
  // Near and Far keep a margin of 20: 640 - 100 - 20 gives 520 and 480 - 20 - 20 gives 440. Center
  // halves the free space, (640 - 100) / 2 = 270. Custom multiplies the whole frame, not the free
  // space, so 0.5 puts the left edge at 320. Values outside the enum must give 0, even with
  // fractions set.
  const Case cases[] = {
      {TextPosition::Near, TextPosition::Near, 0, 0, 20, 20},
      {TextPosition::Far, TextPosition::Far, 0, 0, 520, 440},
      {TextPosition::Center, TextPosition::Center, 0, 0, 270, 230},
      {TextPosition::Custom, TextPosition::Custom, 0.5, 0.25, 320, 120},
      {static_cast<TextPosition>(4), static_cast<TextPosition>(-1), 0.5, 0.5, 0, 0},
  };
  for (const Case& c : cases) {
    const Gdiplus::PointF rest = texteffect::RestPosition(Positioned(c.h, c.v, c.cx, c.cy), 640, 480, 100, 20);
    EXPECT_FLOAT_EQ(rest.X, c.ax);
    EXPECT_FLOAT_EQ(rest.Y, c.ay);
  }
}

TEST(TextFrame, Slides) {
  CaptionPlace place;
  place.W = 640;
  place.H = 480;
  place.w = 100;
  place.h = 20;
  place.ax = 20;
  place.ay = 20;
  struct Case {
    bool entrance;
    TextDirection direction;
    float p, x, y;
  };
  // A slide is linear between the rest position and the place just outside one edge, and leaves
  // the other axis alone. Entering from the left runs from -w to ax: at p 0.5 that is -100 + 0.5 *
  // 120 = -40. Leaving to the right at 0.5 gives 20 + 0.5 * 620 = 330. None and an unknown
  // direction stay at rest.
  const Case cases[] = {
      {true, TextDirection::Left, 0, -100, 20},    {true, TextDirection::Left, 0.5f, -40, 20},
      {true, TextDirection::Left, 1, 20, 20},      {true, TextDirection::Top, 0, 20, -20},
      {true, TextDirection::Right, 0, 640, 20},    {true, TextDirection::Right, 1, 20, 20},
      {true, TextDirection::Bottom, 0, 20, 480},   {true, TextDirection::Bottom, 0.5f, 20, 250},
      {true, TextDirection::None, 0, 20, 20},      {true, static_cast<TextDirection>(9), 0.3f, 20, 20},
      {false, TextDirection::Left, 1, -100, 20},   {false, TextDirection::Top, 1, 20, -20},
      {false, TextDirection::Right, 0.5f, 330, 20}, {false, TextDirection::Bottom, 1, 20, 480},
      {false, TextDirection::None, 0.7f, 20, 20},
  };
  for (const Case& c : cases) {
    const Gdiplus::PointF at = c.entrance ? place.EntranceSlide(c.direction, c.p) : place.ExitSlide(c.direction, c.p);
    EXPECT_FLOAT_EQ(at.X, c.x) << static_cast<int>(c.direction) << " p " << c.p;
    EXPECT_FLOAT_EQ(at.Y, c.y) << static_cast<int>(c.direction) << " p " << c.p;
  }
  // A caption resting left of its own width still enters from the edge.
  place.ax = -150;
  // With w at 100, the expected X is -50 and not the rest value of -150, so None does not simply
  // hand back ax for such a caption.
  EXPECT_FLOAT_EQ(place.EntranceSlide(TextDirection::None, 0).X, -50);
}

TEST(TextFrame, RampsAndConversions) {
  // The ramp replaces the colour's own alpha instead of scaling it: 0.5 * 255 = 127.5 is cut to
  // 0x7F, whatever the 0x40 was.
  EXPECT_EQ(texteffect::AlphaRamp(0x40123456u, 0.5f), 0x7F123456u);
  EXPECT_EQ(texteffect::AlphaRamp(0x40123456u, 1.0f), 0xFF123456u);
  EXPECT_EQ(texteffect::AlphaRamp(0xFF123456u, 0.0f), 0x00123456u);
  EXPECT_EQ(texteffect::AlphaRamp(0xFF123456u, 1.5f), 0x7E123456u);  // 382: low 8 bits
  EXPECT_EQ(texteffect::WithAlpha(0x01ABCDEFu, 255), 0xFFABCDEFu);
  EXPECT_EQ(texteffect::Trunc(-2.9), -2);
  // NaN and values beyond int have no defined result in a plain C++ cast, so Trunc has to give
  // fixed ones: 0 for NaN, the nearest limit for the rest.
  EXPECT_EQ(texteffect::Trunc(std::nan("")), 0);
  EXPECT_EQ(texteffect::Trunc(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(texteffect::Trunc(-1e300), std::numeric_limits<int>::min());
  EXPECT_FLOAT_EQ(texteffect::Progress(5, 10), 0.5f);
}

// Draws at time 0 with a default placement. The font is taken by value so that a temporary from
// MakeFont can be passed on by address.
int DrawAtRest(const texttest::TestFrame& frame, const char16_t* caption, tagOrvoFont font, int64_t dur = 10) {
  CTextEffectBase base;
  return texteffect::DrawAtRest(frame.frame(), &base, caption, &font, 0, dur);
}

TEST(TextFrame, NoneDrawsAtRestEvenWithoutDuration) {
  texttest::TestFrame frame(320, 100);
  ASSERT_EQ(DrawAtRest(frame, u"Rest", texttest::MakeFont(u"Arial", 20, 0xFFFFFFFFu), 0), 1);
  const texttest::PixelBox ink = frame.Changed();
  ASSERT_FALSE(ink.empty());
  // The default placement rests at 20, 20. The vertical tolerance is wider because a glyph's ink
  // can start well below the top of its text box.
  EXPECT_NEAR(ink.left, 20, 3);
  EXPECT_NEAR(ink.top, 20, 10);
}

TEST(TextFrame, UnknownFaceFallsBackToTheGenericFamily) {
  WCHAR generic[32] = {};
  ASSERT_EQ(Gdiplus::FontFamily::GenericSansSerif()->GetFamilyName(generic), Gdiplus::Ok);
  // The generic family's own drawing is the reference; both bad face names must reproduce it
  // exactly, which also shows that size, style and colour survive the fallback.
  texttest::TestFrame expected(320, 100), missing(320, 100), unterminated(320, 100);
  ASSERT_EQ(DrawAtRest(expected, u"Fallback", texttest::MakeFont(generic, 20, 0xFF000000u, 1)), 1);
  ASSERT_EQ(DrawAtRest(missing, u"Fallback", texttest::MakeFont(u"No Such Face Anywhere", 20, 0xFF000000u, 1)), 1);
  EXPECT_TRUE(missing.SameAs(expected));

  // A face filling all 32 units without its NUL is read no further.
  tagOrvoFont font = texttest::MakeFont(u"", 20, 0xFF000000u, 1);
  // This overwrites the terminator too, so a reader that looked for a NUL would run on into the
  // fields behind the face.
  for (WCHAR& c : font.face) c = u'Q';
  ASSERT_EQ(DrawAtRest(unterminated, u"Fallback", font), 1);
  EXPECT_TRUE(unterminated.SameAs(expected));
}

TEST(TextFrame, FrameWithoutPixelsFails) {
  tagVideoFrame frame{};
  frame.width = 64;
  frame.height = 32;
  // The size and pitch are consistent (64 * 4 = 256), so the null pixel pointer left by the zeroed
  // record is what makes the draw return 0.
  frame.pitch = 256;
  CTextEffectBase base;
  tagOrvoFont font = texttest::MakeFont(u"Arial", 12, 0xFF000000u);
  EXPECT_EQ(texteffect::DrawAtRest(frame, &base, u"Text", &font, 0, 1), 0);
  texttest::TestFrame good(64, 32);
  EXPECT_EQ(texteffect::DrawAtRest(good.frame(), &base, u"Text", nullptr, 0, 1), 0);
}

}  // namespace
