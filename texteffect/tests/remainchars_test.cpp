// Remain members that run a mark along the caption, checked against the
// caption composed by hand from its runs: the head placed by its own box,
// each further run right after the one before it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "remain_probe.h"

namespace {

using namespace remaintest;
using texttest::TestFrame;

constexpr uint32_t kStrike = 8, kStrikeFade = 9, kSizeOut = 13, kLiterally = 16, kLiterallySpeed = 17,
                   kLiterallyTransparent = 19;
// The local kWhite hides the one that the using-directive brings in from remaintest. Half white
// has alpha 0x7F because 0.5 * 255 = 127.5 is cut, not rounded.
constexpr uint32_t kWhite = 0xFFFFFFFFu, kHalfWhite = 0x7FFFFFFFu;

// One piece of the caption with its font and brush colour.
struct Piece {
  std::u16string text;
  // The default size and style match those of Options, so a case names only what its member
  // changes in a run.
  int size = 28;
  int style = 0;
  uint32_t color = kWhite;
};

// The runs drawn side by side, the whole line placed (and slid at p) by
// the head's box.
TestFrame Composed(const std::vector<Piece>& runs, const Options& s, float p) {
  TestFrame frame(kW, kH, s.fill);
  // The record supplies the face; each run gets its own size and style on top of it through
  // MemberFont.
  const tagOrvoFont record = s.Font();
  texteffect::TextStage stage(frame.frame(), &record);
  const CTextEffectBase base = s.Base(0);
  // The list must not be empty, but the head's text may be: the speed member starts with an empty
  // head, and the line is then placed by that empty box.
  const Piece& head = runs.front();
  const auto headFont = texteffect::MemberFont(&record, static_cast<float>(head.size), head.style);
  const texteffect::CaptionPlace place =
      stage.Place(base, head.text.c_str(), static_cast<int>(head.text.size()), *headFont);
  // The slide is worked out once, from the head's box, and the further runs follow from there.
  // Sliding each run by its own box would pull the line apart.
  Gdiplus::PointF at = place.EntranceSlide(s.direction, p);
  for (const Piece& piece : runs) {
    const auto font = texteffect::MemberFont(&record, static_cast<float>(piece.size), piece.style);
    const int n = static_cast<int>(piece.text.size());
    stage.Draw(piece.text.c_str(), n, at, Gdiplus::SolidBrush(piece.color), *font);
    // Only X moves on, by the width measured in the run's own font. Y stays, so a run of size 56
    // shares its top with its smaller neighbours and not its baseline.
    at.X += stage.Measure(piece.text.c_str(), n, *font).Width;
  }
  EXPECT_EQ(stage.Result(), 1);
  return frame;
}

TEST(RemainCharRenderers, RunsByMemberAndProgress) {
  Options bold;
  bold.style = 1;
  Options translucent;
  translucent.color = 0xC0FFFFFFu;
  struct Case {
    const char* what;
    uint32_t id;
    const char16_t* caption;
    int64_t t;
    Options options;
    std::vector<Piece> runs;
  };
  const char16_t* ten = u"ABCDEFGHIJ";
  // With n characters at progress p, the strike and size members mark trunc(p * n) + 1 of them:
  // 0.55 * 10 gives 6, and 0.3 * 10 gives 4. The kLiterally member has a head of that same length
  // and marks the one character after it, so G at 0.55. The speed and transparent members have a
  // head of trunc(p * n), hence ABCDE with F marked. At the full duration the caption is one run.
  // Styles are bits: 1 bold, 2 italic, 3 both.
  const Case cases[] = {
      {"six passed in the contrasting weight", kStrike, ten, 550, {}, {{u"ABCDEF", 28, 1}, {u"GHIJ"}}},
      {"on a bold caption the passed ones regular", kStrike, ten, 550, bold, {{u"ABCDEF"}, {u"GHIJ", 28, 1}}},
      {"one character: contrasting from the start", kStrike, u"A", 0, {}, {{u"A", 28, 1}}},
      {"whole caption at the end", kStrike, ten, kDur, {}, {{ten, 28, 1}}},
      {"both runs on the alpha ramp", kStrikeFade, ten, 500, {},
       {{u"ABCDEF", 28, 1, kHalfWhite}, {u"GHIJ", 28, 0, kHalfWhite}}},
      {"passed ones at twice the size", kSizeOut, ten, 300, {}, {{u"ABCD", 56}, {u"EFGHIJ"}}},
      {"whole caption doubled at the end", kSizeOut, ten, kDur, {}, {{ten, 56}}},
      {"the seventh at twice the size", kLiterally, ten, 550, {}, {{u"ABCDEF"}, {u"G", 56}, {u"HIJ"}}},
      {"the second marked from the start", kLiterally, ten, 0, {}, {{u"A"}, {u"B", 56}, {u"CDEFGHIJ"}}},
      {"one character: plain", kLiterally, u"A", 500, {}, {{u"A"}}},
      {"plain at the end", kLiterally, ten, kDur, {}, {{ten}}},
      {"no head at the start", kLiterallySpeed, ten, 0, {}, {{u""}, {u"A", 28, 3}, {u"BCDEFGHIJ"}}},
      {"one character: bold italic", kLiterallySpeed, u"A", 999, {}, {{u""}, {u"A", 28, 3}}},
      {"one character: plain at the end", kLiterallySpeed, u"A", kDur, {}, {{u"A"}}},
      {"the caption's style is replaced", kLiterallySpeed, ten, 550, bold,
       {{u"ABCDE", 28, 1}, {u"F", 28, 3}, {u"GHIJ", 28, 1}}},
      {"the rest at half opacity", kLiterallyTransparent, ten, 250, translucent,
       {{u"AB", 28, 0, 0xC0FFFFFFu}, {u"C", 28, 3, 0xC0FFFFFFu}, {u"DEFGHIJ", 28, 0, kHalfWhite}}},
      {"plain at the end", kLiterallyTransparent, ten, kDur, {}, {{ten}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << ": " << c.what);
    // Both sides get the same options, and p is the case's time over the phase length. The
    // comparison allows for small antialiasing differences.
    EXPECT_TRUE(remaintest::Alike(Remain(c.id, c.caption, c.t, c.options),
                                  Composed(c.runs, c.options, c.t / float(kDur))));
  }
}

// The head's box places the line: a centred caption keeps its head
// centred, and the slide moves the whole line by the head's box.
TEST(RemainCharRenderers, TheHeadPlacesTheLine) {
  struct Case {
    uint32_t id;
    TextDirection direction;
    TextPosition h, v;
    int64_t t;
    std::vector<Piece> runs;
  };
  // The caption has 11 characters. At 500, trunc(5.5) + 1 = 6 covers "Marked"; at 450, trunc(4.95)
  // + 1 = 5 leaves the d marked; at 700, trunc(7.7) + 1 = 8 covers "Marked l". Far and Center line
  // up the head's box, so the runs after it may pass the margin or the middle.
  const Case cases[] = {
      {kSizeOut, TextDirection::None, TextPosition::Center, TextPosition::Center, 500,
       {{u"Marked", 56}, {u" line"}}},
      {kSizeOut, TextDirection::Left, TextPosition::Center, TextPosition::Center, 500,
       {{u"Marked", 56}, {u" line"}}},
      {kLiterally, TextDirection::Bottom, TextPosition::Far, TextPosition::Far, 450,
       {{u"Marke"}, {u"d", 56}, {u" line"}}},
      {kStrike, TextDirection::Top, TextPosition::Custom, TextPosition::Custom, 700,
       {{u"Marked l", 28, 1}, {u"ine"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " direction " << static_cast<int>(c.direction));
    Options s;
    s.direction = c.direction;
    s.h = c.h;
    s.v = c.v;
    const TestFrame drawn = Remain(c.id, u"Marked line", c.t, s);
    // Without this check, two frames with nothing drawn on them would count as alike and the case
    // would pass.
    EXPECT_FALSE(drawn.Changed().empty());
    EXPECT_TRUE(remaintest::Alike(drawn, Composed(c.runs, s, c.t / float(kDur))));
  }
}

TEST(RemainCharRenderers, NothingToDrawLeavesTheFrame) {
  // The helper tries a null and an empty caption and durations of 0 and -1000, where there is no
  // character to mark and no progress to divide by.
  for (uint32_t id : {kStrike, kStrikeFade, kSizeOut, kLiterally, kLiterallySpeed, kLiterallyTransparent})
    remaintest::ExpectNothingDrawn(id);
}

}  // namespace
