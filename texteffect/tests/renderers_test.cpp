// Slide, fade, typewriter, zoom, bounce and push members, probed on the
// pixels they draw against the caption drawn at rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "catalogue.h"
#include "text_canvas.h"
#include "textframe.h"

namespace {

using texttest::PixelBox;
using texttest::TestFrame;

// A phase of 1000 makes t read as thousandths of progress, so kDur * 45 / 100 is exactly 450, or p
// = 0.45, with no rounding in the integer arithmetic.
constexpr int64_t kDur = 1000;
constexpr int kW = 640, kH = 480;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// An id means something only together with its phase: kIn and kOut are both id 1 and differ in the
// catalogue they are looked up in.
struct Effect {
  TextEffectPhase phase;
  uint32_t id;
};

constexpr Effect kIn{TextEffectPhase::Entrance, 1};
constexpr Effect kOut{TextEffectPhase::Exit, 1};
constexpr Effect kFadeIn{TextEffectPhase::Entrance, 2};
constexpr Effect kLiterallyIn{TextEffectPhase::Entrance, 3};
constexpr Effect kLiterallyIn2{TextEffectPhase::Entrance, 5};
constexpr Effect kPushIn{TextEffectPhase::Entrance, 7};
constexpr Effect kPushUpToDown{TextEffectPhase::Entrance, 9};
constexpr Effect kZoomOut{TextEffectPhase::Entrance, 15};
constexpr Effect kZoomIn{TextEffectPhase::Entrance, 17};
constexpr Effect kBounce{TextEffectPhase::Entrance, 18};
// The reference the other members are compared with: the caption at its rest position in the
// font's own colour, alpha included.
constexpr Effect kNone{TextEffectPhase::Entrance, 0};

// Tests fill this positionally, as in Look{direction, h, v}, so the order of the fields matters.
// The defaults put opaque white on grey in the near corner.
struct Look {
  TextDirection direction = TextDirection::None;
  TextPosition h = TextPosition::Near;
  TextPosition v = TextPosition::Near;
  uint32_t color = kWhite;
  int size = 28;
  uint32_t fill = texttest::kGrey;
};

// Returns the dispatcher's result instead of checking it, so the thread test can tally outcomes in
// its workers and check them after the join.
int Draw(TestFrame& frame, Effect e, const char16_t* caption, int64_t t, const Look& s = {}) {
  CTextEffectBase base;
  base.SetTextEffectID(e.id);
  base.SetTextDirection(s.direction);
  base.SetAlignment(s.h);
  base.SetLineAlignment(s.v);
  tagOrvoFont font = texttest::MakeFont(u"Arial", s.size, s.color);
  return DispatchTextEffect(TextEffectCatalogue(e.phase), &base, frame.frame(), caption, &font, t, kDur);
}

TestFrame Drawn(Effect e, const char16_t* caption, int64_t t, const Look& s = {}) {
  TestFrame frame(kW, kH, s.fill);
  EXPECT_EQ(Draw(frame, e, caption, t, s), 1);
  return frame;
}

// The caption's measured box and rest position as the renderers see them.
texteffect::CaptionPlace Measure(const char16_t* caption, const Look& s = {}) {
  // The frame only gives the stage something to measure on. The direction in the look is not
  // passed on, so the place is the rest position even for a sliding look.
  TestFrame frame(kW, kH);
  CTextEffectBase base;
  base.SetAlignment(s.h);
  base.SetLineAlignment(s.v);
  tagOrvoFont font = texttest::MakeFont(u"Arial", s.size, s.color);
  texteffect::TextStage stage(frame.frame(), &font);
  return stage.Place(base, caption, static_cast<int>(std::char_traits<char16_t>::length(caption)));
}

// The ink of the caption at rest moved by (dx, dy). An edge pushed past
// the frame is not checked: where the frame cuts the caption depends on
// the glyphs there.
void ExpectShifted(const PixelBox& box, const PixelBox& rest, float dx, float dy) {
  // A fatal failure here returns from this helper only; the calling test carries on with its next
  // case.
  ASSERT_FALSE(box.empty());
  // For example, with rest.left at 10 and dx at -60 the left edge would land at -50 and is
  // skipped, while the right edge is still checked if it fits. The tolerance of 1.01 allows one
  // pixel of rounding for a fractional shift.
  if (rest.left + dx >= 0) {
    EXPECT_NEAR(box.left, rest.left + dx, 1.01);
  }
  if (rest.right + dx <= kW) {
    EXPECT_NEAR(box.right, rest.right + dx, 1.01);
  }
  if (rest.top + dy >= 0) {
    EXPECT_NEAR(box.top, rest.top + dy, 1.01);
  }
  if (rest.bottom + dy <= kH) {
    EXPECT_NEAR(box.bottom, rest.bottom + dy, 1.01);
  }
}

// Antialiased edges carry less than the brush's alpha, so the maximum finds a fully covered pixel.
// It measures the text alone only over a frame filled with 0.
int MaxAlpha(const TestFrame& frame) {
  int best = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) best = std::max<int>(best, frame.at(x, y) >> 24);
  return best;
}

const char16_t kCaption[] = u"Sliding caption";

TEST(SlideRenderers, InMovesFromTheEdgeToRest) {
  const texteffect::CaptionPlace place = Measure(kCaption);
  const PixelBox rest = Drawn(kNone, kCaption, 0).Changed();
  struct Case {
    TextDirection direction;
    float p;
    float x, y;  // expected top-left
  };
  const float W = kW, H = kH, w = place.w, h = place.h, ax = place.ax, ay = place.ay;
  // Each path runs from just outside the named edge to rest. From the left, x is -w at p = 0 and
  // ax at p = 1; from the right it starts at W. Without a direction the caption is at rest at any
  // p, here 0.1.
  const Case cases[] = {
      {TextDirection::Left, 0.5f, -w + (ax + w) * 0.5f, ay},
      {TextDirection::Left, 1, ax, ay},
      {TextDirection::Top, 0.25f, ax, -h + (ay + h) * 0.25f},
      {TextDirection::Right, 0.5f, W - (W - ax) * 0.5f, ay},
      {TextDirection::Bottom, 0.75f, ax, H - (H - ay) * 0.75f},
      {TextDirection::None, 0.1f, ax, ay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    Look s;
    s.direction = c.direction;
    ExpectShifted(Drawn(kIn, kCaption, static_cast<int64_t>(c.p * kDur), s).Changed(), rest, c.x - ax, c.y - ay);
  }
  // At p = 0 from the left the caption stands wholly outside the frame.
  Look left;
  left.direction = TextDirection::Left;
  EXPECT_TRUE(Drawn(kIn, kCaption, 0, left).Changed().empty());
}

TEST(SlideRenderers, OutLeavesLeftUnlessAnEdgeIsNamed) {
  const texteffect::CaptionPlace place = Measure(kCaption);
  const PixelBox rest = Drawn(kNone, kCaption, 0).Changed();
  // None and the raw value 6 must take the same path as Left.
  for (TextDirection d : {TextDirection::None, TextDirection::Left, static_cast<TextDirection>(6)}) {
    Look s;
    s.direction = d;
    // The full way out is ax + w, which puts the right end of the box on the frame's left edge;
    // half the phase covers half of it.
    ExpectShifted(Drawn(kOut, kCaption, kDur / 2, s).Changed(), rest, -(place.ax + place.w) * 0.5f, 0);
  }
  Look down;
  down.direction = TextDirection::Bottom;
  ExpectShifted(Drawn(kOut, kCaption, kDur / 4, down).Changed(), rest, 0, (kH - place.ay) * 0.25f);
}

TEST(SlideRenderers, TypewriterShowsAGrowingPrefix) {
  const char16_t caption[] = u"ABCDEFGHIJ";
  struct Case {
    int64_t t;
    const char16_t* shown;
  };
  // Ten characters give one more per tenth of the phase, starting with one: p = 0 shows 1, p =
  // 0.45 shows 4 + 1 = 5, p = 0.999 shows 9 + 1 = 10, and p = 1 stays at 10.
  const Case cases[] = {{0, u"A"}, {kDur * 45 / 100, u"ABCDE"}, {kDur - 1, u"ABCDEFGHIJ"}, {kDur, u"ABCDEFGHIJ"}};
  // The expected picture is the prefix laid out as a caption of its own, so in the centred look
  // the text shifts as it grows.
  for (Look s : {Look{}, Look{TextDirection::None, TextPosition::Center, TextPosition::Far}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::u16string(c.shown).size());
      EXPECT_TRUE(Drawn(kLiterallyIn2, caption, c.t, s).SameAs(Drawn(kNone, c.shown, 0, s)));
    }
  }
}

// White captions on grey: the caret is the only black.
TEST(SlideRenderers, CaretBlinksFiveCallsInEight) {
  std::string pattern;
  // The time stays fixed, so only the number of calls can change the caret. The count may start
  // anywhere in its cycle; 24 calls suffice, since the first "10" is at index 7 at the latest and
  // the second cycle compared then ends at 7 + 9 + 8 = 24.
  for (int call = 0; call < 24; ++call) pattern += Drawn(kLiterallyIn, u"Typing", kDur / 2).Count(0xFF000000u) ? '1' : '0';
  const size_t start = pattern.find("10");  // the last call showing it
  ASSERT_NE(start, std::string::npos) << pattern;
  const std::string cycle = pattern.substr(start + 1, 8);
  EXPECT_EQ(cycle, "00011111") << pattern;
  EXPECT_EQ(pattern.substr(start + 9, 8), cycle) << pattern;
}

// Over a transparent frame the drawn alpha is the brush's.
TEST(SlideRenderers, FadeInRampsAlphaWhateverTheFontAlpha) {
  Look s;
  s.fill = 0;
  s.size = 60;
  s.color = 0x40FFFFFFu;
  // Half of 255 is 127, not half of the font's 0x40. The kNone check below shows that the font's
  // alpha does reach a plain draw.
  EXPECT_NEAR(MaxAlpha(Drawn(kFadeIn, u"III", kDur / 2, s)), 127, 1);
  EXPECT_EQ(MaxAlpha(Drawn(kFadeIn, u"III", kDur, s)), 255);
  EXPECT_EQ(MaxAlpha(Drawn(kNone, u"III", kDur, s)), 0x40);
}

TEST(ZoomRenderers, ScaleAboutTheSlidePosition) {
  EXPECT_TRUE(Drawn(kZoomOut, kCaption, kDur / 20, {}).Changed().empty());
  const texteffect::CaptionPlace place = Measure(kCaption);
  const PixelBox rest = Drawn(kNone, kCaption, 0).Changed();
  const PixelBox half = Drawn(kZoomOut, kCaption, kDur / 2).Changed();
  ASSERT_FALSE(half.empty());
  // Scaling about the box corner also halves the gap between corner and ink: ink starting 4 pixels
  // inside the box at rest starts 2 inside here.
  EXPECT_NEAR(half.left, place.ax + (rest.left - place.ax) * 0.5, 1.01);
  EXPECT_NEAR(half.top, place.ay + (rest.top - place.ay) * 0.5, 1.01);
  EXPECT_NEAR(half.width(), rest.width() * 0.5, 2);

  EXPECT_TRUE(Drawn(kZoomIn, kCaption, 0).Changed().empty());  // twice the size, alpha 0
  // One hundredth into the phase the caption is still almost invisible; over a transparent frame
  // even a faint alpha counts as a change. The scale has fallen from 2 to 1.99 by then.
  Look clear;
  clear.fill = 0;
  const PixelBox doubled = Drawn(kZoomIn, kCaption, kDur / 100, clear).Changed();
  EXPECT_NEAR(doubled.width(), rest.width() * 1.99, 3);
}

TEST(BounceRenderer, RisesThroughItsBandThenBounces) {
  const texteffect::CaptionPlace place = Measure(kCaption);
  const PixelBox rest = Drawn(kNone, kCaption, 0).Changed();
  EXPECT_TRUE(Drawn(kBounce, kCaption, kDur / 5).Changed().empty());
  // Three quarters through, the caption is still half its width left of rest and an eighth of its
  // height above it.
  ExpectShifted(Drawn(kBounce, kCaption, kDur * 3 / 4).Changed(), rest, -place.h / 2, -place.h / 8);

  // In the first half only the band above the rest line shows.
  const PixelBox rising = Drawn(kBounce, kCaption, kDur * 2 / 5).Changed();
  ASSERT_FALSE(rising.empty());
  // The limit of 0.8 box heights is twice the progress of 0.4.
  EXPECT_GE(rising.top, place.ay - 0.8 * place.h - 1);
  EXPECT_LE(rising.bottom, place.ay + 1);
}

TEST(PushRenderers, ShowThePartBetweenClipAndCaption) {
  const texteffect::CaptionPlace place = Measure(kCaption);
  const TestFrame rest = Drawn(kNone, kCaption, 0);
  EXPECT_TRUE(Drawn(kPushIn, kCaption, kDur * 4 / 10).Changed().empty());
  const PixelBox middle = Drawn(kPushIn, kCaption, kDur * 3 / 4).Changed();
  ASSERT_FALSE(middle.empty());
  // At p = 0.75 only the middle half of the box may show: for a box 200 wide, from ax + 50 to ax +
  // 150, give or take a pixel.
  EXPECT_GE(middle.left, place.ax + place.w / 4 - 1);
  EXPECT_LE(middle.right, place.ax + 3 * place.w / 4 + 1);

  // The caption's lower half in the upper half of its box.
  const TestFrame pushed = Drawn(kPushUpToDown, kCaption, kDur / 2);
  const int shift = static_cast<int>(place.h / 2);
  // The rows at both ends of the band are left out, as a clip edge at a fractional height may
  // cover them only in part; the rows between must match pixel for pixel.
  const int top = static_cast<int>(place.ay) + 1, bottom = static_cast<int>(place.ay + place.h / 2) - 1;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(pushed.at(x, y), rest.at(x, y + shift)) << x << "," << y;
  EXPECT_LE(pushed.Changed().bottom, place.ay + place.h / 2 + 1);
}

TEST(PushRenderers, DrawOpaqueWhateverTheFontAlpha) {
  Look s;
  s.fill = 0;
  s.size = 60;
  s.color = 0x40FFFFFFu;
  for (uint32_t id : {7u, 8u, 9u, 10u}) EXPECT_EQ(MaxAlpha(Drawn({TextEffectPhase::Entrance, id}, u"III", kDur, s)), 255) << id;
}

// At the end of its phase every entrance without a caret shows the caption
// exactly as it rests.
TEST(EntranceRenderers, EndAtRest) {
  // The second look slides in from the right to a far, centred place, so the end of the slide is
  // checked away from the near corner too.
  for (Look s : {Look{}, Look{TextDirection::Right, TextPosition::Far, TextPosition::Center}}) {
    const TestFrame rest = Drawn(kNone, kCaption, 0, s);
    for (uint32_t id : {1u, 2u, 5u, 6u, 7u, 8u, 9u, 10u, 15u, 16u, 17u, 18u})
      EXPECT_TRUE(Drawn({TextEffectPhase::Entrance, id}, kCaption, kDur, s).SameAs(rest)) << id;
  }
}

// Renderers share nothing but the caret counters: several threads drawing
// at once each get their own caption right.
TEST(EntranceRenderers, DrawOnSeveralThreadsAtOnce) {
  // Drawn before any thread starts and only read afterwards, so the workers can share it without a
  // lock.
  const TestFrame expected = Drawn(kBounce, kCaption, kDur * 3 / 4);
  std::vector<std::thread> threads;
  // Each thread adds to its own element and the vector is never resized while they run, so the
  // tallies need no lock either.
  std::vector<int> same(4, 0);
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 5; ++k) {
        TestFrame typed(kW, kH);
        // Advances the caret count between the bounce draws. Its picture is not compared, because
        // whether the caret shows depends on how the threads interleave.
        Draw(typed, kLiterallyIn, kCaption, kDur / 3);
        TestFrame frame(kW, kH);
        // Adds 1 only when the dispatcher returned 1 and the picture matches, so five good rounds
        // leave exactly 5.
        same[i] += Draw(frame, kBounce, kCaption, kDur * 3 / 4) == 1 && frame.SameAs(expected);
      }
    });
  for (std::thread& t : threads) t.join();
  for (int n : same) EXPECT_EQ(n, 5);
}

}  // namespace
