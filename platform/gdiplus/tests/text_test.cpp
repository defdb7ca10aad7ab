// Font selection, measuring and drawing text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "RowSlices.h"
#include "test_canvas.h"

using namespace Gdiplus;
using gdiplus_test::Frame;

namespace {

// Checks text by measuring strings and by drawing them into in-memory frames whose pixels are then
// read back. The fixture makes sure a GUI application exists before a test body runs, and its
// helper turns a string into its measured box. Two free helpers reduce a frame to the bounds of
// its inked pixels and hold those against such a box. The later tests draw the same string on
// several threads, or with splitting on and off, and demand identical pixels.
class Text : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body.
  void SetUp() override { ASSERT_EQ(EnsureGuiApplication(), Ok); }

  // The default layout is an empty rectangle at the origin, which places the text at a point
  // instead of in a box. A failed call is recorded but does not stop the test.
  static RectF Measure(Graphics& g, const WCHAR* s, const Font& font, const RectF& layout = RectF(),
                       const StringFormat* format = nullptr, INT* lines = nullptr) {
    RectF box;
    EXPECT_EQ(g.MeasureString(s, -1, &font, layout, format, &box, nullptr, lines), Ok);
    return box;
  }
};

// The bounding box of the pixels that differ from the background.
struct Ink {
  // The bounds start inside out, so the first inked pixel replaces all four. Without ink, right
  // stays -1, which is what empty() looks for.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};

// Compares whole ARGB values, so a pixel that differs from the background in alpha alone counts as
// ink. The default of 0 matches a frame made without a fill.
Ink InkOf(const Frame& f, uint32_t background = 0) {
  Ink ink;
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x)
      if (f.at(x, y) != background) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

// The box is rounded outwards to whole pixels, while right and bottom are the last inked indexes,
// hence the strict comparison. A box from 17.5 to 117.5 admits columns 17 to 117. A frame without
// ink fails, so drawing nothing cannot pass.
bool InkInside(const Ink& ink, const RectF& box) {
  return !ink.empty() && ink.left >= int(std::floor(box.X)) && ink.top >= int(std::floor(box.Y)) &&
         ink.right < int(std::ceil(box.X + box.Width)) && ink.bottom < int(std::ceil(box.Y + box.Height));
}

TEST_F(Text, MissingFamilyIsReportedAndFontsFallBackToSansSerif) {
  FontFamily missing(u"NoSuchFace");
  EXPECT_EQ(missing.GetLastStatus(), FontFamilyNotFound);
  EXPECT_FALSE(missing.IsAvailable());
  // Arial is served by its metric-compatible substitute.
  FontFamily arial(u"Arial");
  EXPECT_EQ(arial.GetLastStatus(), Ok);
  // Zeroed, so the comparison below reads a terminated string even if the call writes nothing.
  WCHAR name[32] = {};
  arial.GetFamilyName(name);
  EXPECT_EQ(std::u16string(name), u"Liberation Sans");

  Frame f(10, 10);
  Graphics g = f.graphics();
  Font fallback(u"NoSuchFace", 20, FontStyleBold);
  Font generic(FontFamily::GenericSansSerif(), 20, FontStyleBold);
  ASSERT_EQ(fallback.GetLastStatus(), Ok);
  const RectF a = Measure(g, u"Hamburgefonstiv 123", fallback), b = Measure(g, u"Hamburgefonstiv 123", generic);
  EXPECT_FLOAT_EQ(a.Width, b.Width);
  EXPECT_FLOAT_EQ(a.Height, b.Height);
  // Rules out two boxes that agree because both are empty.
  EXPECT_GT(a.Width, 100);
}

TEST_F(Text, PointsAreAt96DpiAndStylesChangeMetrics) {
  Frame f(10, 10);
  Graphics g = f.graphics();
  // 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels, the size of the next font.
  const RectF pt = Measure(g, u"Sizing", Font(u"Arial", 12, FontStyleRegular, UnitPoint));
  const RectF px = Measure(g, u"Sizing", Font(u"Arial", 16, FontStyleRegular, UnitPixel));
  EXPECT_FLOAT_EQ(pt.Width, px.Width);
  EXPECT_FLOAT_EQ(pt.Height, px.Height);
  const RectF bold = Measure(g, u"Sizing", Font(u"Arial", 16, FontStyleBold, UnitPixel));
  EXPECT_GT(bold.Width, px.Width);
  // A second line doubles the height.
  INT lines = 0;
  // The carriage return and line feed together make one break: two lines, not three.
  const RectF two = Measure(g, u"Sizing\r\nmore", Font(u"Arial", 16, FontStyleRegular, UnitPixel), RectF(), nullptr, &lines);
  EXPECT_EQ(lines, 2);
  EXPECT_FLOAT_EQ(two.Height, 2 * px.Height);
  // An empty string measures nothing.
  const RectF none = Measure(g, u"", Font(u"Arial", 16), RectF(5, 6, 0, 0));
  EXPECT_EQ(none.Width, 0);
  EXPECT_EQ(none.X, 5);
}

TEST_F(Text, DrawingFillsTheMeasuredBox) {
  // The cast gives both entries the type int, as the list in a range-for needs a single type.
  for (INT style : {INT(FontStyleRegular), FontStyleItalic | FontStyleBold}) {
    Frame f(300, 80);
    Graphics g = f.graphics();
    Font font(u"Arial", 24, style, UnitPixel);
    SolidBrush brush(Color(0xFF000000));
    // Fractions show that measuring keeps the origin unrounded, while the ink may start in the
    // pixel that holds it, column 17 and row 11.
    const PointF at(17.5f, 11.25f);
    RectF box;
    ASSERT_EQ(g.MeasureString(u"Quick jigs", -1, &font, at, &box), Ok);
    EXPECT_FLOAT_EQ(box.X, at.X);
    EXPECT_FLOAT_EQ(box.Y, at.Y);
    ASSERT_EQ(g.DrawString(u"Quick jigs", -1, &font, at, &brush), Ok);
    EXPECT_TRUE(InkInside(InkOf(f), box)) << "style " << style;
  }
}

TEST_F(Text, UnderlineAndStrikeoutDrawLinesInsideTheBox) {
  // Both frames get the same letters at the same place, so a pixel inked in one alone comes from
  // the decorations.
  Frame plain(200, 60), lined(200, 60);
  Font regular(u"Arial", 30, FontStyleRegular, UnitPixel);
  Font decorated(u"Arial", 30, FontStyleUnderline | FontStyleStrikeout, UnitPixel);
  SolidBrush brush(Color(0xFF000000));
  RectF box;
  {
    Graphics g = plain.graphics();
    g.DrawString(u"ooo", -1, &regular, PointF(5, 5), &brush);
  }
  Graphics g = lined.graphics();
  g.MeasureString(u"ooo", -1, &decorated, PointF(5, 5), &box);
  g.DrawString(u"ooo", -1, &decorated, PointF(5, 5), &brush);
  // Rows fully inked by the decorations but not by the letters.
  std::vector<int> rows;
  for (int y = 0; y < 60; ++y) {
    int added = 0;
    for (int x = 0; x < 200; ++x) added += lined.at(x, y) != 0 && plain.at(x, y) == 0;
    // More than 20 added pixels in a row mean a line; fewer could be stray differences at letter
    // edges.
    if (added > 20) rows.push_back(y);
  }
  // Must stop the test here, as back() and front() are undefined on an empty vector.
  ASSERT_FALSE(rows.empty());
  // Rows were collected from top to bottom, so the first belongs to the strikeout and the last to
  // the underline. If one line were missing, both values would come from the other and lie no
  // further apart than its thickness.
  const int underline = rows.back(), strike = rows.front();
  EXPECT_GT(underline - strike, 8);  // two separate lines
  EXPECT_GT(strike, box.Y);
  EXPECT_LT(underline, box.Y + box.Height);
  EXPECT_TRUE(InkInside(InkOf(lined), box));
}

TEST_F(Text, FormatAlignsWrapsAndClipsToTheLayoutRectangle) {
  Frame f(10, 10);
  Graphics g = f.graphics();
  Font font(u"Arial", 14, FontStyleRegular, UnitPixel);
  const RectF single = Measure(g, u"Centre", font);
  StringFormat fmt;
  fmt.SetAlignment(StringAlignmentCenter);
  fmt.SetLineAlignment(StringAlignmentFar);
  const RectF layout(10, 20, 200, 50);
  const RectF c = Measure(g, u"Centre", font, layout, &fmt);
  // Half of the free width goes on the left, measured from the layout's own left edge at 10.
  EXPECT_NEAR(c.X, 10 + (200 - single.Width) / 2, 0.01);
  // Far line alignment puts the text's bottom on the layout's bottom, 20 + 50 = 70.
  EXPECT_NEAR(c.Y + c.Height, 70, 0.01);
  // Around a point: centred on it.
  const RectF p = Measure(g, u"Centre", font, RectF(100, 0, 0, 0), &fmt);
  EXPECT_NEAR(p.X, 100 - single.Width / 2, 0.01);

  INT wrapped = 0, unwrapped = 0;
  Measure(g, u"one two three four five", font, RectF(0, 0, 60, 200), nullptr, &wrapped);
  StringFormat nowrap(StringFormatFlagsNoWrap);
  Measure(g, u"one two three four five", font, RectF(0, 0, 60, 200), &nowrap, &unwrapped);
  EXPECT_GT(wrapped, 2);
  EXPECT_EQ(unwrapped, 1);

  Frame clip(120, 40);
  Graphics gc = clip.graphics();
  SolidBrush brush(Color(0xFF000000));
  // Without wrapping the caption runs on past the layout, which covers columns 10 to 59; the clip
  // has to cut it there.
  gc.DrawString(u"a long caption that does not fit", -1, &font, RectF(10, 5, 50, 30), &nowrap, &brush);
  const Ink ink = InkOf(clip);
  EXPECT_GE(ink.left, 10);
  EXPECT_LT(ink.right, 60);
}

TEST_F(Text, TextUnderTransformAndClipOnWorkerThreads) {
  // Builds its own Graphics, font and brush, so concurrent calls share no drawing object.
  auto render = [](Frame& f) {
    Graphics g = f.graphics();
    // Comes before the clip so that it resets the whole frame. The brush is translucent, and
    // repeated renders would otherwise darken the text.
    g.Clear(Color(0xFFFFFFFF));
    Font font(u"Arial", 20, FontStyleBold, UnitPoint);
    SolidBrush brush(Color(0xC0203040));
    // Set before the transform, so the rectangle is in frame pixels and does not turn with the
    // text.
    g.SetClip(Rect(0, 0, 150, 100));
    g.TranslateTransform(20, 20);
    g.RotateTransform(15);
    g.DrawString(u"Threads", -1, &font, PointF(0, 0), &brush);
  };
  Frame reference(200, 100);
  render(reference);
  EXPECT_FALSE(InkOf(reference, 0xFFFFFFFF).empty());
  std::vector<Frame> frames;
  // Growing the vector moves frames, but a moved px keeps its heap buffer, so the pointer the
  // bitmap was given stays valid. All frames exist before a thread takes a reference to one.
  for (int i = 0; i < 4; ++i) frames.emplace_back(200, 100);
  std::vector<std::thread> threads;
  for (Frame& f : frames)
    threads.emplace_back([&f, &render] {
      for (int i = 0; i < 10; ++i) render(f);
    });
  for (auto& t : threads) t.join();
  for (const Frame& f : frames) EXPECT_EQ(f.px, reference.px);
}

// Large glyphs are filled as outlines on Qt's pool threads, in bands of
// columns where no clip is set, each band in runs of columns between glyphs:
// the same pixels as one thread filling the string whole. Each frame is drawn from a thread of its own, as font
// engines keep state per thread.
TEST_F(Text, LargeTextOnPoolThreadsMatchesOneThreadDrawingIt) {
  Frame tile(7, 5, 0xFF00FF00u);
  // The bitmap lies over px, so this write reaches the texture: one translucent red pixel in the
  // top row of a green tile.
  tile.px[3] = 0x80FF0000u;
  struct Case {
    const char* name;
    float points;
    // In coordinates before scaling and turning: x 1000.5 with scaleX 0.3 lands at column 300.15.
    PointF at;
    float turn = 0, scaleX = 1;
    bool clip = false, layout = false, texture = false;
    int style = FontStyleBold;
    const WCHAR* text = u"Wide outlined caption";
  };
  const Case cases[] = {
      {"wide, partly off the left edge", 80, {-180.3f, 40.6f}},
      {"wide, partly above the top edge", 84, {10.6f, -60.35f}, 0, 1, false, false, false, 0},
      {"stretched", 56, {10.25f, 20}, 0, 1.7f},
      {"turned", 70, {150, 10}, 27},
      {"clipped to a region", 80, {12, 30.5f}, 0, 1, true},
      {"wrapped in a layout box", 72, {20, 5}, 0, 1, false, true},
      {"textured", 90, {0.5f, 10}, 0, 1, false, false, true},
      // Leaning glyphs reach over their neighbours, the lines cross every
      // band and two lines ink different columns.
      {.name = "italic, underlined and struck out, two lines",
       .points = 64,
       .at = {-30.5f, 8.4f},
       .style = FontStyleItalic | FontStyleUnderline | FontStyleStrikeout,
       .text = u"fly jiffy Tj\r\nWAVY  kerning"},
      // Narrow glyphs with gaps about as wide as the painter's reach.
      {.name = "squeezed into few columns", .points = 90, .at = {1000.5f, 20}, .scaleX = 0.3f, .text = u"Squeeze"},
      {.name = "narrow glyphs close together", .points = 88, .at = {5.75f, 30}, .scaleX = 0.8f, .text = u"iiil ll|l.l: mm"},
      // Glyphs whose boxes overlap are filled together, the rest each on
      // their own.
      {.name = "leaning glyphs over their neighbours",
       .points = 96,
       .at = {3.5f, 12.7f},
       .style = FontStyleItalic,
       .text = u"fly jiffy Tj WAVY"},
      {.name = "squeezed until glyphs overlap", .points = 120, .at = {40.25f, 5}, .scaleX = 0.3f, .text = u"WWmm AVAV"},
      {.name = "partly off the right and bottom edges", .points = 100, .at = {600.4f, 120.6f}, .style = 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Waits for its thread before returning, so the two draws of a case never overlap and neither
    // changes the splitting setting under the other.
    auto draw = [&](Frame& f, bool split) {
      std::thread([&] {
        rowslices::SetSplitting(split);
        Graphics g = f.graphics();
        Font font(u"Arial", c.points, c.style, UnitPoint);
        SolidBrush solid(Color(0xC0E03020u));
        TextureBrush texture(tile.bitmap.get());
        // The cast gives both branches the common base type; the reference then binds to the
        // chosen brush without copying it.
        const Brush& brush = c.texture ? static_cast<const Brush&>(texture) : solid;
        // Precedes the scale and the turn, so its fractional edges are in frame pixels.
        if (c.clip) g.SetClip(RectF(40.5f, 20.25f, 500.75f, 90.5f));
        g.ScaleTransform(c.scaleX, 1);
        g.RotateTransform(c.turn);
        const WCHAR* text = c.text;
        if (c.layout)
          EXPECT_EQ(g.DrawString(text, -1, &font, RectF(c.at.X, c.at.Y, 420, 150), nullptr, &brush), Ok);
        else
          EXPECT_EQ(g.DrawString(text, -1, &font, c.at, &brush), Ok);
        rowslices::SetSplitting(true);
      }).join();
    };
    // Over a translucent picture, and over an opaque one with translucent
    // columns and pixels under some glyphs: glyphs over opaque pixels only
    // are blended as over premultiplied ones.
    for (const bool opaque : {false, true}) {
      SCOPED_TRACE(opaque ? "over opaque pixels, some translucent" : "over translucent pixels");
      Frame whole(900, 200, 0x80402010u), split(900, 200, 0x80402010u);
      // Columns 300 to 339 stay translucent, and so do scattered pixels such as (135, 4), where
      // 135 * 7 + 4 * 13 = 997.
      if (opaque)
        for (Frame* f : {&whole, &split})
          for (int y = 0; y < f->h; ++y)
            for (int x = 0; x < f->w; ++x)
              if ((x < 300 || x >= 340) && (x * 7 + y * 13) % 997 != 0) f->px[size_t(y) * f->w + x] = 0xFF402010u;
      // Kept to prove that drawing changed something; two untouched frames would also match each
      // other.
      const std::vector<uint32_t> background = whole.px;
      draw(whole, false);
      draw(split, true);
      EXPECT_TRUE(whole.px != background);
      // Counting makes a failure say how many pixels differ.
      size_t differing = 0;
      for (size_t i = 0; i < whole.px.size(); ++i) differing += split.px[i] != whole.px[i];
      EXPECT_EQ(differing, 0u);
    }
  }
}

// A thread keeps the glyph outlines of the fonts it drew last: the same
// string drawn again at sizes and styles it had and had not drawn, as a
// zooming caption is, matches a thread that fills each whole afresh.
TEST_F(Text, OutlinesKeptBetweenDrawsMatchFreshOnes) {
  struct Step {
    float points;
    int style;
  };
  // Step 2 returns to the font of step 0 after another size, step 4 to that of step 1, and step 6
  // to the first again after all the others.
  const Step steps[] = {{70, 0}, {96, 0}, {70, 0}, {70, FontStyleBold}, {96, 0}, {110, FontStyleItalic}, {70, 0}};
  // Makes a new Font for each call, so anything reused between steps is held by the thread and not
  // by the font object.
  auto draw = [](Frame& f, const Step& step) {
    Graphics g = f.graphics();
    Font font(u"Arial", step.points, step.style, UnitPoint);
    SolidBrush brush(Color(0xD0306090u));
    EXPECT_EQ(g.DrawString(u"Zoomed caption, again", -1, &font, PointF(10.3f, 20.6f), &brush), Ok);
  };
  std::vector<Frame> kept;
  for (size_t i = 0; i < std::size(steps); ++i) kept.emplace_back(1000, 200, 0xFF808080u);
  // One thread draws all the steps in order; a thread per step would start with no outlines kept.
  std::thread([&] {
    for (size_t i = 0; i < std::size(steps); ++i) draw(kept[i], steps[i]);
  }).join();
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    Frame fresh(1000, 200, 0xFF808080u);
    // A new thread has drawn nothing before, so its outlines are made for this step alone.
    std::thread([&] {
      rowslices::SetSplitting(false);
      draw(fresh, steps[i]);
      // Turned back on so that later draws are split again.
      rowslices::SetSplitting(true);
    }).join();
    EXPECT_FALSE(InkOf(fresh, 0xFF808080u).empty());
    EXPECT_TRUE(kept[i].px == fresh.px);
  }
}

}  // namespace
