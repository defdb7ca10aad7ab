// Exits that split the caption: each drawing is checked against the
// leading part and the released characters composed by hand at the places
// the member gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "exit_probe.h"
#include "remain_probe.h"

namespace {

using namespace exitprobe;

constexpr uint32_t kFallingOff = 45, kFlyOut = 48, kUnfold = 49;

// One piece of text at a point, with its brush colour (the font colour
// when 0).
struct Piece {
  std::u16string text;
  float x, y;
  uint32_t color = 0;
};

TestFrame Composed(const std::vector<Piece>& pieces, const Look& look) {
  TestFrame frame(kW, kH, look.fill);
  tagOrvoFont font = texttest::MakeFont(u"Arial", 28, look.color);
  texteffect::TextStage stage(frame.frame(), &font);
  for (const Piece& piece : pieces)
    stage.Draw(piece.text.c_str(), static_cast<int>(piece.text.size()), {piece.x, piece.y},
               Gdiplus::SolidBrush(piece.color ? piece.color : look.color));
  EXPECT_EQ(stage.Result(), 1);
  return frame;
}

// M(k): the measured width of the caption's first k units.
float M(const char16_t* caption, int k) { return Measure(caption, {}, k).w; }

// Where the leading part of `kept` units stands at p when the member places
// it by its own box.
Gdiplus::PointF LeadingAt(const char16_t* caption, int kept, float p, const Look& look) {
  return Measure(caption, look, kept).ExitSlide(look.direction, p);
}

TEST(SplittingExits, PiecesByMemberAndProgress) {
  Look centred;
  centred.h = centred.v = TextPosition::Center;
  Look leftward = centred;
  leftward.direction = TextDirection::Left;
  Look downward;
  downward.direction = TextDirection::Bottom;
  Look translucent;  // the fading brush ignores the font colour's own alpha
  translucent.color = 0x40FFFFFFu;
  translucent.fill = 0;

  // Fly Out places the whole caption; a released character flies from its
  // own place, (flown)^2 of the way to the right edge, flown growing by 4
  // over the phase from its release.
  const Gdiplus::PointF fly = LeadingAt(u"Flying", 6, 0.5f, centred);
  const Gdiplus::PointF flyLeft = LeadingAt(u"Flying", 6, 0.5f, leftward);
  auto flight = [](float from, float flown) { return from + (kW - from) * flown * flown; };
  const float xyFrom = 20 + M(u"XY", 1);
  const Gdiplus::PointF unfold = LeadingAt(u"Unfolds", 4, 0.5f, centred);
  const float unfoldStep = 2 * M(u"Unfolds", 7) / 7;
  const float unfoldFrom = unfold.X + M(u"Unfolds", 4);
  // Slid down by the whole caption's box: 20 + 460 x 0.5.
  const float fallLine = 20 + std::fabs(kH - 20.0f) * 0.5f;

  struct Case {
    const char* what;
    uint32_t id;
    const char16_t* caption;
    int64_t t;
    Look look;
    std::vector<Piece> pieces;
  };
  const Case cases[] = {
      {"nothing released yet", kFallingOff, u"XY", 250, {}, {{u"XY", 20, 20}}},
      {"Y dropped by half the way down, past the whole width", kFallingOff, u"XY", 500, {},
       {{u"X", 20, 20}, {u"Y", 20 + M(u"XY", 1), 250}}},
      {"Y dropped by three quarters", kFallingOff, u"XY", 750, {}, {{u"X", 20, 20}, {u"Y", 20 + M(u"XY", 1), 365}}},
      {"the fourth would fall below the frame", kFallingOff, u"ABCD", 500, {},
       {{u"AB", 20, 20}, {u"C", 20 + M(u"ABCD", 2), 250}}},
      {"the leading part slides down; the fall starts from its line", kFallingOff, u"ABCD", 500, downward,
       {{u"AB", 20, fallLine}, {u"C", 20 + M(u"ABCD", 2), fallLine + std::fabs(kH - fallLine) * 0.5f}}},
      {"Y at its own place when released", kFlyOut, u"XY", 500, {}, {{u"X", 20, 20}, {u"Y", xyFrom, 20}}},
      {"Y a quarter of the way to the right edge", kFlyOut, u"XY", 625, {},
       {{u"X", 20, 20}, {u"Y", flight(xyFrom, 0.5f), 20}}},
      {"i just released, n two thirds flown, g past the edge; centred by the whole box", kFlyOut, u"Flying", 500,
       centred,
       {{u"Fly", fly.X, fly.Y},
        {u"i", fly.X + M(u"Flying", 3), fly.Y},
        {u"n", flight(fly.X + M(u"Flying", 4), 2 / 3.0f), fly.Y}}},
      {"the flight starts from the slid caption", kFlyOut, u"Flying", 500, leftward,
       {{u"Fly", flyLeft.X, flyLeft.Y},
        {u"i", flyLeft.X + M(u"Flying", 3), flyLeft.Y},
        {u"n", flight(flyLeft.X + M(u"Flying", 4), 2 / 3.0f), flyLeft.Y}}},
      {"Y one step after the leading part, half faded", kUnfold, u"XY", 500, {},
       {{u"X", 20, 20}, {u"Y", 20 + M(u"XY", 1) + M(u"XY", 2), 20, kHalfWhite}}},
      {"every released character, no bound", kUnfold, u"Unfolds", 500, centred,
       {{u"Unfo", unfold.X, unfold.Y},
        {u"l", unfoldFrom + unfoldStep, unfold.Y, kHalfWhite},
        {u"d", unfoldFrom + 2 * unfoldStep, unfold.Y, kHalfWhite},
        {u"s", unfoldFrom + 3 * unfoldStep, unfold.Y, kHalfWhite}}},
      {"the leading part keeps the font alpha, the rest fades from opaque", kUnfold, u"XY", 500, translucent,
       {{u"X", 20, 20}, {u"Y", 20 + M(u"XY", 1) + M(u"XY", 2), 20, kHalfWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << ": " << c.what);
    const TestFrame drawn = Drawn(c.id, c.caption, c.t, c.look);
    EXPECT_FALSE(drawn.Changed().empty());
    EXPECT_TRUE(remaintest::Alike(drawn, Composed(c.pieces, c.look)));
  }
}

// As the first characters are released they leave from where they stood:
// the falling ones straight down, the flying ones without landing on the
// characters still shown. Until then the exit draws the caption at rest.
TEST(SplittingExits, ReleasedCharactersLeaveFromTheirOwnPlaces) {
  const char16_t kCaption[] = u"Splitting apart";  // 15 units
  Look centred;
  centred.h = centred.v = TextPosition::Center;
  for (const Look& look : {Look{}, centred}) {
    const TestFrame resting = Slid(kCaption, 0, look);
    const PixelBox rest = resting.Changed();
    const int restInk = kW * kH - resting.Count(texttest::kGrey);
    for (uint32_t id : {kFallingOff, kFlyOut}) {
      SCOPED_TRACE(testing::Message() << "id " << id << (look.h == TextPosition::Center ? " centred" : ""));
      EXPECT_TRUE(Drawn(id, kCaption, 0, look).SameAs(resting));
      // Just past the release of the first, then the second character.
      for (int64_t t : {int64_t{67}, int64_t{134}}) {
        const TestFrame drawn = Drawn(id, kCaption, t, look);
        const PixelBox ink = drawn.Changed();
        EXPECT_NEAR(ink.left, rest.left, 2) << t;
        EXPECT_NEAR(ink.top, rest.top, 2) << t;
        // The one flying since the first release has moved on by now.
        if (id == kFallingOff || t == 67) {
          EXPECT_NEAR(ink.right, rest.right, 2) << t;
        }
        if (id == kFlyOut) {
          EXPECT_NEAR(ink.bottom, rest.bottom, 2) << t;
          // Nothing drawn over anything else: as much ink as at rest.
          EXPECT_NEAR(kW * kH - drawn.Count(texttest::kGrey), restInk, restInk / 50) << t;
        }
      }
    }
  }
}

// Once every character is released nothing is drawn; a time before the
// phase releases none, one after it all of them.
TEST(SplittingExits, EndsAndTimesOutsideThePhase) {
  for (uint32_t id : {kFallingOff, kFlyOut, kUnfold}) {
    SCOPED_TRACE(id);
    for (int64_t t : {kDur, 3 * kDur}) EXPECT_TRUE(Drawn(id, u"XY", t).Changed().empty());
    EXPECT_TRUE(Drawn(id, u"XY", -kDur).SameAs(Slid(u"XY", 0)));
  }
}

TEST(SplittingExits, NothingToDrawLeavesTheFrame) {
  const TestFrame clean(kW, kH);
  for (uint32_t id : {kFallingOff, kFlyOut, kUnfold}) {
    SCOPED_TRACE(id);
    for (const char16_t* caption : {static_cast<const char16_t*>(nullptr), u""}) {
      TestFrame frame(kW, kH);
      EXPECT_EQ(Draw(frame, id, caption, kDur / 2), 1);
      EXPECT_TRUE(frame.SameAs(clean));
    }
    for (int64_t dur : {int64_t{0}, int64_t{-5}}) {
      TestFrame frame(kW, kH);
      EXPECT_EQ(Draw(frame, id, u"XY", 0, {}, dur), 1);
      EXPECT_TRUE(frame.SameAs(clean));
    }
  }
}

}  // namespace
