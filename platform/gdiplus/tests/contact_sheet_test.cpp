// Draws every primitive of the layer into one labelled sheet and writes it
// as contact-sheets/gdiplus.png in the build folder, for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "test_canvas.h"
#include "win32/wstring.h"

using namespace Gdiplus;
using gdiplus_test::Frame;

namespace {

// Paints a 1200 x 880 sheet of labelled cells, saves it as a PNG and reopens it to check that the
// file decodes at the right width. The look of the drawings is left to the viewer; the test
// asserts just the setup, the save and the reload. Each Cell call takes the next place in the
// grid, clears the state left by the previous one, and runs its drawing code with the origin moved
// inside the cell. Photo supplies the picture that many cells scale, turn, blend or tile.
constexpr int kCellW = 300, kCellH = 220, kColumns = 4, kRows = 4;

Frame Photo(int w, int h) {
  // A coloured test picture with a frame, so scaling and turning show.
  Frame f(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The 3-pixel dark border makes cut or missing edges visible, and the 8-pixel checks in blue
      // show scaling. Pixel (60, 40) of the 120 x 80 photo lies in check 7 + 5 = 12, an even one,
      // so it becomes 0xFF7F7F40.
      const bool border = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
      f.px[size_t(y) * w + x] = border ? 0xFF202020u
                                       : 0xFF000000u | (uint32_t(x * 255 / w) << 16) | (uint32_t(y * 255 / h) << 8) |
                                             uint32_t(((x / 8 + y / 8) % 2) ? 0xC0 : 0x40);
    }
  return f;
}

// Asks for the size of the encoder list, reads the list into a block of that size and returns the
// id whose MIME type is PNG. The id is copied out, so it outlives the block.
CLSID PngEncoder() {
  UINT count = 0, size = 0;
  GdipGetImageEncodersSize(&count, &size);
  std::vector<unsigned char> block(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(block.data());
  GdipGetImageEncoders(count, size, codecs);
  for (UINT i = 0; i < count; ++i)
    if (std::u16string(codecs[i].MimeType) == u"image/png") return codecs[i].Clsid;
  return CLSID{};
}

TEST(ContactSheet, PrimitivesOnOneSheet) {
  // Comes before the first Font and the drawing, and ends the test if the application object
  // cannot be set up.
  ASSERT_EQ(EnsureGuiApplication(), Ok);
  Frame sheet(kCellW * kColumns, kCellH * kRows, 0xFFFFFFFF);
  Frame photo = Photo(120, 80);
  Graphics g = sheet.graphics();
  Font label(u"Arial", 9, FontStyleBold);
  SolidBrush ink(Color(0xFF000000));
  Pen frame(Color(0xFFB0B0B0), 1);

  // Counts the cells drawn so far and so decides where the next one goes, row by row. The grid has
  // 16 places; cells beyond that would fall below the bitmap.
  int cell = 0;
  // Cell number 5 starts at x = 5 % 4 * 300 = 300 and y = 5 / 4 * 220 = 220. The resets come first
  // because draw may leave any transform or clip behind, and the frame and title use sheet
  // coordinates. The clip is also set before the translation for that reason. Drawing code then
  // sees an area reaching to about 289 x 191 from its own origin.
  auto Cell = [&](const char16_t* title, const std::function<void(Graphics&)>& draw) {
    const int x = (cell % kColumns) * kCellW, y = (cell / kColumns) * kCellH;
    ++cell;
    g.ResetTransform();
    g.ResetClip();
    g.DrawRectangle(&frame, x, y, kCellW - 1, kCellH - 1);
    g.DrawString(title, -1, &label, PointF(float(x + 6), float(y + 4)), &ink);
    g.SetClip(Rect(x + 1, y + 22, kCellW - 2, kCellH - 23));
    g.TranslateTransform(float(x + 10), float(y + 28));
    draw(g);
  };

  Cell(u"DrawImage: point, part, scaled rect", [&](Graphics& c) {
    c.DrawImage(photo.bitmap.get(), 0, 0);
    c.DrawImage(photo.bitmap.get(), 130, 0, 40, 20, 60, 50, UnitPixel);
    // Stretches the 120 x 80 photo by 2.25 across but 1.125 down, so the square checks turn into
    // wide rectangles.
    c.DrawImage(photo.bitmap.get(), Rect(0, 90, 270, 90));
  });
  Cell(u"Parallelogram (3 points)", [&](Graphics& c) {
    // The points receive the photo's top-left, top-right and bottom-left corners. The fourth
    // follows as 250 + 20 - 60 = 210 and 40 + 170 - 10 = 200; the cell's clip ends at y = 191 and
    // trims that tip.
    const PointF pts[3] = {PointF(60, 10), PointF(250, 40), PointF(20, 170)};
    c.DrawImage(photo.bitmap.get(), pts, 3, 0, 0, 120, 80, UnitPixel);
  });
  Cell(u"Alpha 0.25 / 0.5 / 0.75 over hatch", [&](Graphics& c) {
    HatchBrush hatch(HatchStyleLargeCheckerBoard, Color(0xFFC0C0C0), Color(0xFFFFFFFF));
    c.FillRectangle(&hatch, 0, 0, 280, 185);
    for (int i = 0; i < 3; ++i) {
      ColorMatrix cm = {};
      // Starts from the identity so that colours pass unchanged, then m[3][3] alone scales alpha
      // to 0.25, 0.5 and 0.75. Neighbouring photos overlap by 40 x 40, which shows them blending
      // with each other as well as with the hatch.
      for (int k = 0; k < 5; ++k) cm.m[k][k] = 1;
      cm.m[3][3] = 0.25f * (i + 1);
      ImageAttributes attrs;
      attrs.SetColorMatrix(&cm);
      c.DrawImage(photo.bitmap.get(), Rect(10 + i * 80, 20 + i * 40, 120, 80), 0, 0, 120, 80, UnitPixel, &attrs);
    }
  });
  Cell(u"RotateAt 30 / shear / scale", [&](Graphics& c) {
    // Keeps the cell's transform so that the second photo can start from it. ResetTransform would
    // go back to the corner of the sheet instead.
    Matrix cellOrigin;
    c.GetTransform(&cellOrigin);
    Matrix m;
    // Append order turns the photo about its own centre first and moves it afterwards, so the
    // centre ends at (100, 60). MultiplyTransform prepends by default, which applies all this
    // before the cell's offset.
    m.RotateAt(30, PointF(60, 40), MatrixOrderAppend);
    m.Translate(40, 20, MatrixOrderAppend);
    c.MultiplyTransform(&m);
    c.DrawImage(photo.bitmap.get(), 0, 0);
    c.SetTransform(&cellOrigin);
    c.TranslateTransform(150, 100);
    Matrix shear;
    shear.Shear(-0.5f, 0);
    c.MultiplyTransform(&shear);
    // Prepended, so the photo shrinks to 96 x 64 before it is sheared. Its bottom edge then shifts
    // left by 0.5 * 64 = 32.
    c.ScaleTransform(0.8f, 0.8f);
    c.DrawImage(photo.bitmap.get(), 0, 0);
  });
  Cell(u"Pies: -90+90, 0-90, 45+270, 30+360", [&](Graphics& c) {
    // Start angle and sweep, in degrees clockwise from the right. The first two trace the same
    // upper-right quarter from opposite ends, the third leaves a gap facing right, and the last
    // goes all the way round.
    const float pies[4][2] = {{-90, 90}, {0, -90}, {45, 270}, {30, 360}};
    const ARGB colours[4] = {0xFFE04040, 0xFF40A040, 0xFF4060E0, 0xFFE0A020};
    for (int i = 0; i < 4; ++i) {
      GraphicsPath p;
      p.AddPie(Rect((i % 2) * 140, (i / 2) * 92, 120, 84), pies[i][0], pies[i][1]);
      // The braces matter: with parentheses, this line would declare a function taking an array
      // parameter named colours.
      SolidBrush b{Color(colours[i])};
      c.FillPath(&b, &p);
    }
  });
  Cell(u"Clip: rect - hole + ellipse (aliased)", [&](Graphics& c) {
    Region outer(Rect(10, 10, 160, 120));
    Region hole(Rect(50, 40, 60, 50));
    GraphicsPath ellipse;
    ellipse.AddEllipse(140, 60, 120, 110);
    Region round(&ellipse);
    // Intersect keeps the cell's clip in force where replacing would lose it. The order counts
    // too: the hole is cut before the ellipse is added, so the union could fill it again if the
    // two overlapped. The ellipse starts at x = 140 and the hole ends at 110, so it stays open.
    c.SetClip(&outer, CombineModeIntersect);
    c.SetClip(&hole, CombineModeExclude);
    c.SetClip(&round, CombineModeUnion);
    c.DrawImage(photo.bitmap.get(), Rect(0, 0, 280, 185));
  });
  Cell(u"Paths: polygon star (alternate), ellipse", [&](Graphics& c) {
    PointF star[5];
    for (int i = 0; i < 5; ++i) {
      // Begins at the top, (90, 15), and steps 144 degrees, which joins every second corner of a
      // pentagon. The edges cross, so the path's default alternate fill leaves the middle empty.
      const double a = (270 + i * 144) * M_PI / 180;
      star[i] = PointF(float(90 + 80 * std::cos(a)), float(95 + 80 * std::sin(a)));
    }
    GraphicsPath p;
    p.AddPolygon(star, 5);
    SolidBrush b(Color(0xFF3060C0));
    c.FillPath(&b, &p);
    Pen outline(Color(0xFFE02020), 2);
    c.DrawPath(&outline, &p);
    GraphicsPath e;
    e.AddEllipse(190, 30, 80, 130);
    SolidBrush half(Color(0x8040C040));
    c.FillPath(&half, &e);
  });
  Cell(u"Pens: solid 1, 3, dot, dash-dot; rects", [&](Graphics& c) {
    Pen p1(Color(0xFF000000), 1), p3(Color(0xFF0060FF), 3), dot(Color(0xFF0000FF), 1), dd(Color(0xFF0000FF), 1);
    dot.SetDashStyle(DashStyleDot);
    dd.SetDashStyle(DashStyleDashDot);
    c.DrawLine(&p1, 0, 10, 270, 10);
    c.DrawLine(&p3, 0, 30, 270, 60);
    c.DrawRectangle(&dot, 10, 80, 120, 40);
    c.DrawRectangle(&dd, 150, 80, 120, 40);
    SolidBrush fill(Color(0xAA316AC5));
    // Filled before p1 draws the same rectangle, so the outline stays solid on top of the
    // translucent colour.
    c.FillRectangle(&fill, 10, 140, 260, 30);
    c.DrawRectangle(&p1, 10, 140, 260, 30);
  });
  Cell(u"Texture brush tiled + translated", [&](Graphics& c) {
    Frame tile = Photo(24, 16);
    TextureBrush t(tile.bitmap.get(), WrapModeTile);
    c.FillRectangle(&t, 0, 0, 130, 180);
    // Moves the pattern by half of the 24 x 16 tile in each direction. Tiling is anchored to the
    // origin and not to the filled rectangle, so the right-hand one shows the shift.
    t.TranslateTransform(12, 8);
    c.FillRectangle(&t, 140, 0, 130, 180);
  });
  Cell(u"Fonts: Arial, NoSuchFace, styles", [&](Graphics& c) {
    const INT styles[5] = {FontStyleRegular, FontStyleBold, FontStyleItalic, FontStyleUnderline, FontStyleStrikeout};
    for (int i = 0; i < 5; ++i) {
      Font f(u"Arial", 14, styles[i]);
      c.DrawString(u"Arial Sample 123", -1, &f, PointF(0, float(i * 26)), &ink);
    }
    // Red sets the substitute font apart from the Arial lines. Nothing asserts which face is used;
    // the text merely has to appear.
    Font missing(u"NoSuchFace", 14);
    SolidBrush red(Color(0xFFC00000));
    c.DrawString(u"NoSuchFace -> sans", -1, &missing, PointF(0, 135), &red);
  });
  Cell(u"Measure box, alignment, wrapping", [&](Graphics& c) {
    Font f(u"Arial", 12);
    RectF box;
    // Measures first because the yellow box has to lie under the text. Font, string and origin
    // match the DrawString call, so the box should fit around the words.
    c.MeasureString(u"Measured box", -1, &f, PointF(5, 5), &box);
    SolidBrush yellow(Color(0xFFFFF080));
    c.FillRectangle(&yellow, box);
    c.DrawString(u"Measured box", -1, &f, PointF(5, 5), &ink);
    StringFormat centre;
    centre.SetAlignment(StringAlignmentCenter);
    centre.SetLineAlignment(StringAlignmentCenter);
    const RectF area(5, 40, 270, 140);
    Pen grey(Color(0xFF909090));
    c.DrawRectangle(&grey, area);
    c.DrawString(u"A long caption centred in its box, wrapped at the words and clipped to the layout rectangle "
                 u"when it does not fit at all, which this one surely does not",
                 -1, &f, area, &centre, &ink);
  });
  Cell(u"Text under a world transform, alpha", [&](Graphics& c) {
    Font f(u"Arial", 22, FontStyleBold);
    for (int i = 0; i < 6; ++i) {
      // Alpha runs from 60 to 60 + 5 * 35 = 235 and so stays within a BYTE.
      SolidBrush b(Color(BYTE(60 + i * 35), 200, 40, 40));
      Matrix m;
      m.RotateAt(-15.0f * i, PointF(130, 90), MatrixOrderAppend);
      Matrix world;
      // Saved and restored in each round so that every copy turns from the upright position, to 0,
      // -15, ... -75 degrees. Otherwise the angles would add up.
      c.GetTransform(&world);
      c.MultiplyTransform(&m);
      c.DrawString(u"Rotate", -1, &f, PointF(130, 75), &b);
      c.SetTransform(&world);
    }
  });
  Cell(u"Clear inside a clip; hatch at offset", [&](Graphics& c) {
    c.SetClip(Rect(10, 12, 120, 80), CombineModeIntersect);
    c.Clear(Color(0xFF80C0FF));
    // Drops the cell's clip along with the smaller one, so the hatched rectangle has to fit by
    // itself; it ends at 270.5 and 180.5, inside the cell. The half-pixel offset shows how
    // fractional edges are drawn.
    c.ResetClip();
    HatchBrush hatch(HatchStyleLargeCheckerBoard, Color(0xFF404040), Color(0xFFE0E0E0));
    c.FillRectangle(&hatch, 150.5f, 100.5f, 120.0f, 80.0f);
  });

  const auto dir = std::filesystem::path(std::getenv("QV_CONTACT_SHEETS") ? std::getenv("QV_CONTACT_SHEETS")
                                                                           : "contact-sheets");
  // Has to run before Save, which writes into an existing folder. It does no harm when the folder
  // is already there.
  std::filesystem::create_directories(dir);
  const std::u16string path = win32::FromUtf8((dir / "gdiplus.png").string());
  const CLSID png = PngEncoder();
  ASSERT_EQ(sheet.bitmap->Save(path.c_str(), &png), Ok);
  Bitmap back(path.c_str());
  ASSERT_EQ(back.GetLastStatus(), Ok);
  EXPECT_EQ(back.GetWidth(), UINT(kCellW * kColumns));
}

}  // namespace
