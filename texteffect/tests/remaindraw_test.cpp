// Remain members that zoom, fade, swing, blink, jitter or underline the
// whole caption, probed against the caption drawn at rest.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "remain_probe.h"

namespace {

using namespace remaintest;
using texttest::PixelBox;
using texttest::TestFrame;

const uint32_t kAllMembers[] = {1, 2, 3, 4, 5, 6, 7, 11, 12, 14, 15, 18, 20, 21};

Options Sized(int size, TextPosition h = TextPosition::Center, TextPosition v = TextPosition::Center) {
  Options s;
  s.size = size;
  s.h = h;
  s.v = v;
  return s;
}

// Drawn at the row's size, a centred caption stays centred as it grows.
TEST(RemainDrawRenderers, ZoomMembersDrawAtTheRowsSize) {
  struct Case {
    uint32_t id;
    int64_t t;
    int size;  // points, from a 14-point caption
  };
  const Case cases[] = {
      {1, 0, 14},    {1, 250, 21},  {1, 500, 28}, {1, 501, 20},  // just past the middle: 14 x 1.499
      {1, 750, 17},  {1, kDur, 14}, {20, 0, 14},  {20, 500, 21}, {20, kDur, 28},
  };
  const char16_t caption[] = u"Zooming";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " t " << c.t);
    EXPECT_TRUE(Remain(c.id, caption, c.t, Sized(14)).SameAs(AtRest(caption, Sized(c.size))));
  }
}

// Over a transparent frame a fully covered pixel takes the brush's alpha.
TEST(RemainDrawRenderers, BrushAlphaOverThePhase) {
  struct Case {
    uint32_t id;
    int64_t t;
    int alpha;
  };
  const Case cases[] = {
      {1, 500, 0x40},  {11, 500, 0x40}, {4, 500, 0x40},                   // the caption brush, own alpha
      {2, 0, 0},       {2, 500, 127},   {2, kDur, 255},                   // alpha ramp
      {5, 0, 0},       {5, 500, 127},                                     // caption and line
      {3, 0, 255},     {3, kDur, 127},                                    // "Translucent"
      {6, 0, 255},     {6, 250, 127},   {6, 500, 0},    {6, kDur, 255},  // "spangle"
      {12, 0, 127},    {12, kDur, 255}, {21, 0, 127},   {21, kDur, 255},
  };
  Options s = Sized(40, TextPosition::Near, TextPosition::Near);
  s.fill = 0;
  s.color = 0x40FFFFFFu;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " t " << c.t);
    EXPECT_NEAR(remaintest::MaxAlpha(Remain(c.id, u"IIII", c.t, s)), c.alpha, 1);
  }
}

// The swing loops below the caption's place: its bottom edge on the
// frame's bottom at the middle, out to the lower left before, back from
// the lower right after.
TEST(RemainDrawRenderers, SpinBackSwingsDownToTheFramesBottom) {
  const char16_t caption[] = u"Swinging";
  const Options s = Sized(28, TextPosition::Center, TextPosition::Near);
  const TestFrame rest = AtRest(caption, s);
  const texteffect::CaptionPlace place = remaintest::Measure(caption, s);
  EXPECT_TRUE(Remain(11, caption, 0, s).SameAs(rest));
  EXPECT_TRUE(Remain(11, caption, kDur, s).SameAs(rest));
  const float drop = kH - place.ay - place.h;
  remaintest::ExpectMoved(Remain(11, caption, 500, s).Changed(), rest.Changed(), 0, drop);
  const float d = std::sin(3.1415926f / 4) * 0.5f * drop;
  remaintest::ExpectMoved(Remain(11, caption, 250, s).Changed(), rest.Changed(), -d, d);
  remaintest::ExpectMoved(Remain(11, caption, 750, s).Changed(), rest.Changed(), d, d);
}

// The ink below the caption's own: the underline.
PixelBox InkBelow(const TestFrame& frame, int top) {
  PixelBox box{kW, kH, 0, 0};
  for (int y = top; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (frame.at(x, y) != texttest::kGrey) {
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
      }
  return box;
}

TEST(RemainDrawRenderers, UnderlineGrowsOnTheBoxBottom) {
  const char16_t caption[] = u"HHHHHH";  // no descender: the line stands apart
  const Options s = Sized(28, TextPosition::Near, TextPosition::Near);
  const TestFrame rest = AtRest(caption, s);
  const texteffect::CaptionPlace place = remaintest::Measure(caption, s);
  const PixelBox ink = rest.Changed();
  const float x = place.ax, w = place.w, lineY = place.ay + place.by + place.h;
  ASSERT_LT(ink.bottom + 1, lineY);
  struct Case {
    int64_t t;
    float from, to;
  };
  const Case cases[] = {
      {500, x + w / 30, x + 0.5f * w - w / 30},
      {kDur, x + w / 30, x + w - w / 30},
      {20, x + 0.02f * w - w / 30, x + w / 30},  // the ends cross early on: a short line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const TestFrame drawn = Remain(4, caption, c.t, s);
    for (int y = 0; y < ink.bottom; ++y)
      for (int xx = 0; xx < kW; ++xx) ASSERT_EQ(drawn.at(xx, y), rest.at(xx, y)) << xx << "," << y;
    const PixelBox line = InkBelow(drawn, ink.bottom);
    ASSERT_FALSE(line.empty());
    EXPECT_NEAR(line.left, c.from, 1.01);
    EXPECT_NEAR(line.right, c.to, 1.01);
    EXPECT_GE(line.top, lineY - 1.01);
    EXPECT_LE(line.bottom, lineY + 1.01);
  }
}

// The caption drawn at its rest position moved down and right by its
// height: the jitter of "Dithering".
TestFrame Jittered(const char16_t* caption, const Options& s) {
  TestFrame frame(kW, kH, s.fill);
  const CTextEffectBase base = s.Base(0);
  const tagOrvoFont font = s.Font();
  texteffect::TextStage stage(frame.frame(), &font);
  const int n = static_cast<int>(std::char_traits<char16_t>::length(caption));
  const texteffect::CaptionPlace place = stage.Place(base, caption, n);
  stage.Draw(caption, n, {place.ax + place.h, place.ay + place.h}, Gdiplus::SolidBrush(font.color));
  return frame;
}

// The members that alternate their look count calls, process-wide: three
// calls plain, three calls alternate, over and over, whichever caption or
// thread is drawing. Calls that draw nothing do not count.
TEST(RemainDrawRenderers, AlternatingMembersCountCalls) {
  const char16_t caption[] = u"Counting";
  Options italicUnderlined;
  italicUnderlined.style = 2 | 4;
  Options bold, boldItalic;
  bold.style = 1;
  boldItalic.style = 3;
  struct Case {
    uint32_t id;
    Options setup;
    TestFrame plain, alternate;
  };
  const Case cases[] = {
      {7, Options{}, TestFrame(kW, kH), AtRest(caption)},                                 // "Flash"
      {14, italicUnderlined, AtRest(caption), AtRest(caption, bold)},                   // "Strike Out"
      {15, italicUnderlined, AtRest(caption), AtRest(caption, boldItalic)},             // "Lean"
      {18, Options{}, AtRest(caption), Jittered(caption, Options{})},                       // "Dithering"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto call = [&] {
      const TestFrame f = Remain(c.id, caption, 500, c.setup);
      return f.SameAs(c.alternate) ? '1' : f.SameAs(c.plain) ? '0' : '?';
    };
    std::string pattern;
    for (int i = 0; i < 13; ++i) pattern += call();
    const size_t start = pattern.find("01") + 1;  // where a run of the alternate look begins
    ASSERT_LE(start, 6u) << pattern;
    ASSERT_EQ(pattern.substr(start, 6), "111000") << pattern;
    for (size_t i = 0; i + 6 < pattern.size(); ++i) ASSERT_EQ(pattern[i], pattern[i + 6]) << pattern;
    const std::string cycle = "111000";
    size_t next = (pattern.size() - start) % 6;

    // An empty caption or a duration of 0 or less draws nothing and keeps
    // the count.
    TestFrame untouched(kW, kH);
    EXPECT_EQ(DrawRemain(untouched, c.id, u"", 500, c.setup), 1);
    EXPECT_EQ(DrawRemain(untouched, c.id, nullptr, 500, c.setup), 1);
    EXPECT_EQ(DrawRemain(untouched, c.id, caption, 0, c.setup, 0), 1);
    EXPECT_EQ(DrawRemain(untouched, c.id, caption, 0, c.setup, -5), 1);
    EXPECT_TRUE(untouched.SameAs(TestFrame(kW, kH)));
    for (int i = 0; i < 6; ++i, next = (next + 1) % 6) EXPECT_EQ(call(), cycle[next]) << i;

    // 4 threads x 9 calls: a whole number of cycles, one step per call.
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([&] {
        for (int k = 0; k < 9; ++k) {
          TestFrame f(kW, kH);
          DrawRemain(f, c.id, caption, 500, c.setup);
        }
      });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 6; ++i, next = (next + 1) % 6) EXPECT_EQ(call(), cycle[next]) << i;
  }
}

// The remain phase slides the caption in from the edge its direction
// names while the member plays; the box is the member font's.
TEST(RemainDrawRenderers, SlideInFromTheNamedEdge) {
  struct Case {
    uint32_t id;
    TextDirection direction;
    int64_t t;
    int size;  // the member font's, from a 28-point caption
  };
  const Case cases[] = {
      {3, TextDirection::Left, 500, 28},
      {20, TextDirection::Top, 500, 42},
      {1, TextDirection::Right, 750, 35},
      {6, TextDirection::Bottom, 750, 28},
  };
  const char16_t caption[] = u"Sliding";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Options s = Sized(28, TextPosition::Center, TextPosition::Far);
    s.direction = c.direction;
    Options member = s;
    member.size = c.size;
    const texteffect::CaptionPlace place = remaintest::Measure(caption, member);
    const float p = static_cast<float>(c.t) / kDur;
    const Gdiplus::PointF at = place.EntranceSlide(c.direction, p);
    remaintest::ExpectMoved(Remain(c.id, caption, c.t, s).Changed(), AtRest(caption, member).Changed(),
                            at.X - place.ax, at.Y - place.ay);
  }
}

TEST(RemainDrawRenderers, NothingToDrawLeavesTheFrame) {
  for (uint32_t id : kAllMembers) remaintest::ExpectNothingDrawn(id);
}

}  // namespace
