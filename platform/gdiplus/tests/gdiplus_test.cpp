// Bitmaps over caller memory, images, transforms, paths, regions, clipping,
// pens and brushes, probed pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "gdiplus/pixels.h"
#include "test_canvas.h"

using namespace Gdiplus;
using gdiplus_test::Frame;
using gdiplus_test::Near;

namespace {

// A picture whose every pixel tells its position.
Frame CodedPicture(int w, int h) {
  Frame f(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.px[size_t(y) * w + x] = 0xFF000000u | (uint32_t(x * 13) << 16) | (uint32_t(y * 29) << 8) | 0x5A;
  return f;
}

// The frame as the painter leaves it drawing the whole picture smoothly
// through world, under clip when given.
QImage PainterDrawn(const Frame& frame, const Frame& picture, const QTransform& world,
                    const QPainterPath* clip = nullptr) {
  QImage out = QImage(reinterpret_cast<const uchar*>(frame.px.data()), frame.w, frame.h, QImage::Format_ARGB32).copy();
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (clip) p.setClipPath(*clip);
  p.setWorldTransform(world);
  const QImage source(reinterpret_cast<const uchar*>(picture.px.data()), picture.w, picture.h, QImage::Format_ARGB32);
  p.drawImage(QRectF(source.rect()), source, QRectF(source.rect()));
  return out;
}

// The transform the layer holds for m: its single-precision elements, read
// back from it. Rounding the test's own doubles to float here instead is
// not safe: GCC 12 at -O2 turns a neighbouring pair of double-to-float-to-
// double conversions into a plain copy of the doubles.
QTransform HeldTransform(const Matrix& m) {
  REAL e[6] = {};
  m.GetElements(e);
  return QTransform(e[0], e[1], e[2], e[3], e[4], e[5]);
}

// How many pixels of the frame differ from the expected picture's.
int DifferingPixels(const Frame& f, const QImage& expected) {
  int wrong = 0;
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x) wrong += f.at(x, y) != reinterpret_cast<const uint32_t*>(expected.constScanLine(y))[x];
  return wrong;
}

std::set<std::pair<int, int>> Painted(const Frame& f, uint32_t background) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x)
      if (f.at(x, y) != background) out.insert({x, y});
  return out;
}

std::set<std::pair<int, int>> RectPixels(int x, int y, int w, int h) {
  std::set<std::pair<int, int>> out;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) out.insert({i, j});
  return out;
}

TEST(Bitmap, DrawsIntoCallerMemoryWithItsStride) {
  // 3 pixels wide, stride of 5 pixels: the padding must stay untouched.
  std::vector<uint32_t> mem(5 * 4, 0xDEADBEEF);
  Bitmap bmp(3, 4, 20, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(mem.data()));
  ASSERT_EQ(bmp.GetLastStatus(), Ok);
  EXPECT_EQ(bmp.GetWidth(), 3u);
  EXPECT_EQ(bmp.GetHeight(), 4u);
  Graphics g(&bmp);
  SolidBrush red(Color(0xFFFF0000));
  ASSERT_EQ(g.FillRectangle(&red, 0, 0, 3, 4), Ok);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(mem[y * 5 + x], x < 3 ? 0xFFFF0000u : 0xDEADBEEFu) << x << "," << y;
}

TEST(Bitmap, RefusesBadShapes) {
  GpBitmap* b = nullptr;
  uint32_t px[4] = {};
  struct Case {
    int w, h, stride;
    PixelFormat format;
  } cases[] = {{0, 2, 8, PixelFormat32bppARGB},  {2, -1, 8, PixelFormat32bppARGB}, {2, 2, 4, PixelFormat32bppARGB},
               {2, 2, -8, PixelFormat32bppARGB}, {2, 2, 9, PixelFormat32bppARGB},  {2, 2, 8, 0x21808}};
  for (const Case& c : cases)
    EXPECT_EQ(GdipCreateBitmapFromScan0(c.w, c.h, c.stride, c.format, reinterpret_cast<BYTE*>(px), &b),
              InvalidParameter)
        << c.w << "x" << c.h << " stride " << c.stride;
  EXPECT_EQ(b, nullptr);
}

TEST(Bitmap, NewBitmapIsTransparentAndKeepsResolution) {
  Bitmap bmp(4, 3);
  Color c;
  ASSERT_EQ(bmp.GetPixel(3, 2, &c), Ok);
  EXPECT_EQ(c.GetValue(), 0u);
  EXPECT_EQ(bmp.GetHorizontalResolution(), 96.0f);
  ASSERT_EQ(bmp.SetResolution(72, 300), Ok);
  EXPECT_EQ(bmp.GetHorizontalResolution(), 72.0f);
  EXPECT_EQ(bmp.GetVerticalResolution(), 300.0f);
  EXPECT_EQ(bmp.SetResolution(0, 10), InvalidParameter);
}

// Rows of every length up to past two steps of the check, each with one
// translucent pixel at every place in turn, or none.
TEST(Pixels, AllOpaqueFindsAnyTranslucentPixel) {
  for (int n = 0; n <= 20; ++n) {
    std::vector<ARGB> row(size_t(n), 0xFF123456u);
    EXPECT_TRUE(AllOpaque(row.data(), n)) << n;
    for (int at = 0; at < n; ++at) {
      row[size_t(at)] = 0xFEFFFFFFu;
      EXPECT_FALSE(AllOpaque(row.data(), n)) << n << " at " << at;
      row[size_t(at)] = 0xFF000000u;
    }
    EXPECT_TRUE(AllOpaque(row.data(), n)) << n;
  }
}

TEST(DrawImage, IntegerPointIsAnExactCopy) {
  Frame src = CodedPicture(8, 6);
  Frame dst(20, 20, 0xFF101010);
  Graphics g = dst.graphics();
  ASSERT_EQ(g.DrawImage(src.bitmap.get(), 5, 7), Ok);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 5 && x < 13 && y >= 7 && y < 13;
      EXPECT_EQ(dst.at(x, y), inside ? src.at(x - 5, y - 7) : 0xFF101010u) << x << "," << y;
    }
}

// A row with a long run of alpha 0 (colour bits set), an opaque run and
// translucent pixels, runs meeting at odd places, drawn at a whole-pixel
// point over a translucent background: each pixel as when drawn alone.
TEST(DrawImage, WidePlacementsBlendEachPixelAsAlone) {
  constexpr int kW = 700;
  Frame src(kW, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t colour = 0x123456u * uint32_t(x + 1) & 0xFFFFFFu;
      const uint32_t alpha = x < 301 + y ? 0 : x < 555 ? 0xFF : uint32_t(x * 37 + y) & 0xFF;
      src.px[size_t(y) * kW + x] = alpha << 24 | colour;
    }
  constexpr uint32_t kBackground = 0x80402010u;
  Frame wide(kW + 3, 3, kBackground);
  Graphics g = wide.graphics();
  ASSERT_EQ(g.DrawImage(src.bitmap.get(), 3, 1), Ok);
  int wrong = 0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < kW; ++x) {
      Frame one(1, 1, kBackground);
      Graphics g1 = one.graphics();
      ASSERT_EQ(g1.DrawImage(src.bitmap.get(), 0, 0, x, y, 1, 1, UnitPixel), Ok);
      wrong += wide.at(x + 3, y + 1) != one.at(0, 0);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(wide.at(100, 1), kBackground);
  EXPECT_EQ(wide.at(400, 1), src.at(397, 0));
}

TEST(DrawImage, PartAtPointAndScaledRectangle) {
  Frame src = CodedPicture(8, 6);
  Frame dst(20, 20, 0);
  Graphics g = dst.graphics();
  ASSERT_EQ(g.DrawImage(src.bitmap.get(), 1, 2, 3, 1, 4, 2, UnitPixel), Ok);
  EXPECT_EQ(dst.at(1, 2), src.at(3, 1));
  EXPECT_EQ(dst.at(4, 3), src.at(6, 2));
  EXPECT_EQ(dst.at(5, 2), 0u);
  EXPECT_EQ(dst.at(1, 4), 0u);
  // A flat picture doubled keeps its colour and fills exactly the rectangle.
  Frame flat(4, 4, 0xFF3366CC);
  Frame big(20, 20, 0);
  Graphics g2 = big.graphics();
  ASSERT_EQ(g2.DrawImage(flat.bitmap.get(), Rect(2, 3, 8, 8)), Ok);
  EXPECT_EQ(Painted(big, 0), RectPixels(2, 3, 8, 8));
  EXPECT_TRUE(Near(big.at(5, 6), 0xFF3366CC, 1));
}

TEST(DrawImage, AlphaFactorBlendsSourceOver) {
  ColorMatrix cm = {};
  for (int i = 0; i < 5; ++i) cm.m[i][i] = 1;
  cm.m[3][3] = 0.5f;
  ImageAttributes attrs;
  ASSERT_EQ(attrs.SetColorMatrix(&cm, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap), Ok);
  Frame red(4, 4, 0xFFFF0000);
  struct Case {
    uint32_t background, expected;
  } cases[] = {
      {0xFF0000FF, 0xFF80007F},  // the mean over opaque blue
      {0x00000000, 0x7FFF0000},  // the source colour at half alpha over transparent black
  };
  for (const Case& c : cases) {
    Frame dst(4, 4, c.background);
    Graphics g = dst.graphics();
    ASSERT_EQ(g.DrawImage(red.bitmap.get(), Rect(0, 0, 4, 4), 0, 0, 4, 4, UnitPixel, &attrs), Ok);
    EXPECT_TRUE(Near(dst.at(2, 2), c.expected, 2));
  }
}

TEST(DrawImage, GeneralColorMatrixSwapsChannels) {
  ColorMatrix cm = {};
  cm.m[0][2] = 1;  // red into blue
  cm.m[2][0] = 1;  // blue into red
  cm.m[1][1] = 1;
  cm.m[3][3] = 1;
  ImageAttributes attrs;
  attrs.SetColorMatrix(&cm);
  Frame src(2, 2, 0xFF112233);
  Frame dst(2, 2, 0);
  Graphics g = dst.graphics();
  ASSERT_EQ(g.DrawImage(src.bitmap.get(), Rect(0, 0, 2, 2), 0, 0, 2, 2, UnitPixel, &attrs), Ok);
  EXPECT_EQ(dst.at(1, 1), 0xFF332211u);
}

TEST(DrawImage, ParallelogramMapsTheThreeCorners) {
  // Four solid quadrants, so sampling at the corners is unambiguous.
  Frame src(20, 20);
  const uint32_t quad[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) src.px[size_t(y) * 20 + x] = quad[(y / 10) * 2 + x / 10];
  Frame dst(80, 80, 0);
  Graphics g = dst.graphics();
  const PointF pts[3] = {PointF(30, 10), PointF(70, 10), PointF(10, 50)};  // upper-left, upper-right, lower-left
  ASSERT_EQ(g.DrawImage(src.bitmap.get(), pts, 3, 0, 0, 20, 20, UnitPixel), Ok);
  auto mapped = [&](double sx, double sy) {
    const double x = 30 + sx / 20 * 40 + sy / 20 * -20, y = 10 + sy / 20 * 40;
    return dst.at(int(x), int(y));
  };
  EXPECT_EQ(mapped(3, 3), quad[0]);
  EXPECT_EQ(mapped(17, 3), quad[1]);
  EXPECT_EQ(mapped(3, 17), quad[2]);
  EXPECT_EQ(mapped(17, 17), quad[3]);
  EXPECT_EQ(dst.at(5, 5), 0u);   // left of the slanted edge
  EXPECT_EQ(dst.at(75, 45), 0u);  // right of it
}

TEST(DrawImage, OntoItselfReadsASnapshot) {
  Frame f = CodedPicture(6, 6);
  const std::vector<uint32_t> before = f.px;
  Graphics g = f.graphics();
  ASSERT_EQ(g.DrawImage(f.bitmap.get(), 2, 0, 0, 0, 4, 6, UnitPixel), Ok);
  for (int y = 0; y < 6; ++y)
    for (int x = 2; x < 6; ++x) EXPECT_EQ(f.at(x, y), before[size_t(y) * 6 + x - 2]);
}

TEST(MatrixOrder, PrependAndAppendAsDefined) {
  struct Case {
    const char* what;
    std::function<void(Matrix&)> build;
    PointF in, out;
  } cases[] = {
      {"translate then scale prepended", [](Matrix& m) { m.Translate(10, 0); m.Scale(2, 2); }, {1, 0}, {12, 0}},
      {"translate then scale appended", [](Matrix& m) { m.Translate(10, 0); m.Scale(2, 2, MatrixOrderAppend); }, {1, 0}, {22, 0}},
      {"rotate 90 turns +x down", [](Matrix& m) { m.Rotate(90); }, {1, 0}, {0, 1}},
      {"rotate 270 points up", [](Matrix& m) { m.Rotate(270); }, {1, 0}, {0, -1}},
      {"rotate 3690 is a quarter turn", [](Matrix& m) { m.Rotate(3690); }, {1, 0}, {0, 1}},
      {"rotate -450 points up", [](Matrix& m) { m.Rotate(-450); }, {1, 0}, {0, -1}},
      {"shear moves x by shx y", [](Matrix& m) { m.Shear(-5, 0); }, {3, 2}, {-7, 2}},
      {"six elements", [](Matrix& m) { m.SetElements(1, 2, 3, 4, 5, 6); }, {1, 1}, {9, 12}},
      {"rotate-at 90 about (0, H)", [](Matrix& m) { m.RotateAt(90, PointF(0, 30), MatrixOrderAppend); }, {40, 30}, {0, 70}},
  };
  for (const Case& c : cases) {
    Matrix m;
    c.build(m);
    PointF p = c.in;
    ASSERT_EQ(m.TransformPoints(&p), Ok);
    EXPECT_NEAR(p.X, c.out.X, 1e-4) << c.what;
    EXPECT_NEAR(p.Y, c.out.Y, 1e-4) << c.what;
  }
  Matrix a(1, 0, 0, 1, 5, 0), b(2, 0, 0, 2, 0, 0);
  a.Multiply(&b, MatrixOrderAppend);  // translate, then scale
  PointF p(1, 1);
  a.TransformPoints(&p);
  EXPECT_NEAR(p.X, 12, 1e-5);
  EXPECT_NEAR(p.Y, 2, 1e-5);
}

TEST(WorldTransform, RotateAtMovesTheImageAboutThePoint) {
  // A W x H frame turned 90 degrees about (0, H) lands below it.
  Frame src(8, 4, 0xFF00FF00);
  Frame dst(20, 20, 0);
  Graphics g = dst.graphics();
  Matrix m;
  m.RotateAt(90, PointF(0, 4), MatrixOrderAppend);
  ASSERT_EQ(g.SetTransform(&m), Ok);
  ASSERT_EQ(g.DrawImage(src.bitmap.get(), 0, 0), Ok);
  // (x, y) -> (4 - y, 4 + x): the area x 0..4, y 4..12.
  EXPECT_EQ(Painted(dst, 0), RectPixels(0, 4, 4, 8));
}

TEST(WorldTransform, NonFiniteAnglesAreRefusedAndHugeOnesReduced) {
  Frame dst(8, 8, 0);
  Graphics g = dst.graphics();
  Matrix m;
  for (REAL bad : {INFINITY, -INFINITY, NAN}) {
    EXPECT_EQ(g.RotateTransform(bad), InvalidParameter) << bad;
    EXPECT_EQ(m.Rotate(bad, MatrixOrderAppend), InvalidParameter) << bad;
  }
  Matrix world;
  ASSERT_EQ(g.GetTransform(&world), Ok);
  for (const Matrix* left : {&world, &m}) {
    REAL e[6] = {};
    ASSERT_EQ(left->GetElements(e), Ok);
    EXPECT_EQ(std::vector<REAL>(e, e + 6), (std::vector<REAL>{1, 0, 0, 1, 0, 0}));
  }
  // The largest floats are whole multiples of 360 degrees' worth of turns
  // away from a small angle: the result is a rotation, not garbage.
  for (REAL huge : {3.0e38f, -3.0e38f, 1.0e20f}) {
    Matrix r;
    ASSERT_EQ(r.Rotate(huge), Ok);
    PointF p(1, 0);
    ASSERT_EQ(r.TransformPoints(&p), Ok);
    EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y)) << huge;
    EXPECT_NEAR(p.X * p.X + p.Y * p.Y, 1.0, 1e-5) << huge;
  }
}

TEST(Pie, CoversTheRightSector) {
  struct Case {
    const char* what;
    float start, sweep;
    bool ur, ul, lr, ll;
  } cases[] = {
      {"-90 over 90: upper right", -90, 90, true, false, false, false},
      {"0 over -90: upper right", 0, -90, true, false, false, false},
      {"270 over 90: upper right", 270, 90, true, false, false, false},
      {"90 over -180: right half", 90, -180, true, false, true, false},
      {"whole turn", 30, 360, true, true, true, true},
      {"more than a turn", 30, -450, true, true, true, true},
  };
  for (const Case& c : cases) {
    Frame f(100, 100, 0);
    Graphics g = f.graphics();
    GraphicsPath path;
    path.AddPie(0, 0, 100, 100, c.start, c.sweep);
    SolidBrush b(Color(0xFFFFFFFF));
    ASSERT_EQ(g.FillPath(&b, &path), Ok) << c.what;
    EXPECT_EQ(f.at(75, 25) != 0, c.ur) << c.what;
    EXPECT_EQ(f.at(25, 25) != 0, c.ul) << c.what;
    EXPECT_EQ(f.at(75, 75) != 0, c.lr) << c.what;
    EXPECT_EQ(f.at(25, 75) != 0, c.ll) << c.what;
  }
}

TEST(Pie, AnglesAreDirectionsOnAnEllipse) {
  // On a wide ellipse the 45-degree edge runs along the true diagonal from
  // the centre, not along the ellipse's parameter.
  Frame f(200, 100, 0);
  Graphics g = f.graphics();
  GraphicsPath path;
  path.AddPie(0, 0, 200, 100, 0, 45);
  SolidBrush b(Color(0xFFFFFFFF));
  g.FillPath(&b, &path);
  EXPECT_NE(f.at(135, 60), 0u);  // just below the diagonal y - 50 = x - 100
  EXPECT_EQ(f.at(125, 80), 0u);  // well past it
}

TEST(Clip, RegionsCombineExactlyAndAreNotAntialiased) {
  Frame f(80, 40, 0);
  Graphics g = f.graphics();
  Region outer(Rect(10, 10, 40, 20));
  Region hole(Rect(20, 15, 10, 10));
  GraphicsPath extra;
  extra.AddRectangle(Rect(60, 5, 10, 30));
  Region side(&extra);
  ASSERT_EQ(g.SetClip(&outer, CombineModeReplace), Ok);
  ASSERT_EQ(g.SetClip(&hole, CombineModeExclude), Ok);
  ASSERT_EQ(g.SetClip(&side, CombineModeUnion), Ok);
  SolidBrush b(Color(0xFFFFFFFF));
  ASSERT_EQ(g.FillRectangle(&b, 0, 0, 80, 40), Ok);
  std::set<std::pair<int, int>> expected = RectPixels(10, 10, 40, 20);
  for (const auto& p : RectPixels(20, 15, 10, 10)) expected.erase(p);
  for (const auto& p : RectPixels(60, 5, 10, 30)) expected.insert(p);
  EXPECT_EQ(Painted(f, 0), expected);

  // A round clip: every pixel fully in or fully out.
  Frame r(40, 40, 0);
  Graphics g2 = r.graphics();
  GraphicsPath circle;
  circle.AddEllipse(3.3f, 3.3f, 30.5f, 30.5f);
  g2.SetClip(&circle);
  g2.FillRectangle(&b, 0, 0, 40, 40);
  for (uint32_t p : r.px) EXPECT_TRUE(p == 0 || p == 0xFFFFFFFFu);
  EXPECT_NE(r.at(18, 18), 0u);
  EXPECT_EQ(r.at(4, 4), 0u);
}

// Pies about one centre that touch at most, united apart and in one step
// (as the first pie's region with all of them), clip alike to the pixel:
// narrow and wide sweeps, the sweep that closes the gaps, frames large
// enough that the union's flattening of the arcs shows.
TEST(Clip, PiesUnitedApartClipAsUnitedInOneStep) {
  struct Case {
    int w, h, pies;
    float sweep;
  };
  std::vector<Case> cases = {{1001, 640, 4, 60.2f}, {1001, 640, 4, -90}, {333, 333, 2, 179.9f}, {400, 300, 8, 0}};
  // Sweeps as a transition steps through them, both ways.
  for (const auto& [w, h] : {std::pair{720, 576}, std::pair{721, 577}})
    for (int i = 0; i <= 40; ++i)
      for (const float turn : {1.0f, -1.0f}) cases.push_back({w, h, 8, turn * static_cast<float>(i * 45.0 / 40)});
  for (const Case& c : cases) {
    const int d = static_cast<int>(std::lround(std::hypot(c.w, c.h)));
    const Rect square((c.w - d) / 2, (c.h - d) / 2, d, d);
    const float step = 360.0f / static_cast<float>(c.pies);
    GraphicsPath all, pies[8];
    const GraphicsPath* list[8] = {};
    for (int k = 0; k < c.pies; ++k) {
      all.AddPie(square, k * step - 90, c.sweep);
      pies[k].AddPie(square, k * step - 90, c.sweep);
      list[k] = &pies[k];
    }
    GraphicsPath first;
    first.AddPie(square, -90, c.sweep);
    Region oneStep(&first);
    const Region allRegion(&all);
    ASSERT_EQ(oneStep.Union(&allRegion), Ok);
    Region apart;
    apart.MakeEmpty();
    ASSERT_EQ(apart.UniteApart(list, c.pies), Ok);
    Frame expected(c.w, c.h, 0), got(c.w, c.h, 0);
    SolidBrush b(Color(0xFFFFFFFF));
    for (auto [frame, region] : {std::pair{&expected, &oneStep}, std::pair{&got, &apart}}) {
      Graphics g = frame->graphics();
      ASSERT_EQ(g.SetClip(region, CombineModeReplace), Ok);
      ASSERT_EQ(g.FillRectangle(&b, 0, 0, c.w, c.h), Ok);
    }
    EXPECT_EQ(DifferingPixels(got, QImage(reinterpret_cast<const uchar*>(expected.px.data()), c.w, c.h,
                                          QImage::Format_ARGB32)),
              0)
        << c.w << "x" << c.h << " " << c.pies << " pies of " << c.sweep;
    EXPECT_EQ(c.sweep != 0, std::count(got.px.begin(), got.px.end(), 0xFFFFFFFFu) > 0);
  }
  // Uniting into everything leaves everything; a missing path is refused.
  Region everything;
  GraphicsPath pie;
  pie.AddPie(0, 0, 10, 10, 0, 30);
  const GraphicsPath* one[] = {&pie};
  EXPECT_EQ(everything.UniteApart(one, 1), Ok);
  EXPECT_TRUE(everything.IsInfinite());
  const GraphicsPath* none[] = {nullptr};
  EXPECT_EQ(everything.UniteApart(none, 1), InvalidParameter);
}

// A region's pixels written straight into a bitmap are those a graphics'
// fill through the region as clip writes, and nothing else changes: areas
// with few and with many spans a row (more than the painter keeps on one
// thread), everything, and rectangles reaching past the bitmap.
TEST(Clip, RegionPixelsAreThoseTheGraphicsClipFills) {
  const int w = 301, h = 203;
  GraphicsPath pie, comb;
  pie.AddPie(-80, -120, 460, 460, 12.5f, 131.3f);
  std::vector<PointF> teeth;
  for (int i = 0; i <= 40; ++i) {
    teeth.emplace_back(3.3f + 7.1f * i, i % 2 ? 190.2f : 8.7f);
    teeth.emplace_back(6.6f + 7.1f * i, i % 2 ? 8.7f : 190.2f);
  }
  comb.AddPolygon(teeth.data(), static_cast<INT>(teeth.size()));
  const Region pieRegion(&pie), combRegion(&comb), everything;
  const Rect withins[] = {{0, 0, w, h}, {37, 21, 150, 97}, {-50, 150, 500, 100}};
  for (const Region* region : {&pieRegion, &combRegion, &everything})
    for (const Rect& within : withins) {
      Frame expected = CodedPicture(w, h), got = CodedPicture(w, h);
      {
        Graphics g = expected.graphics();
        ASSERT_EQ(g.SetClip(region, CombineModeReplace), Ok);
        SolidBrush ink(Color(0xFF00FF01u));
        ASSERT_EQ(g.FillRectangle(&ink, within), Ok);
      }
      ASSERT_EQ(region->FillPixels(reinterpret_cast<BYTE*>(got.px.data()), w, h, w * 4, 0xFF00FF01u, within), Ok);
      EXPECT_EQ(DifferingPixels(got, QImage(reinterpret_cast<const uchar*>(expected.px.data()), w, h,
                                            QImage::Format_ARGB32)),
                0)
          << "region " << (region == &pieRegion ? "pie" : region == &combRegion ? "comb" : "everything")
          << ", within " << within.X << "," << within.Y;
    }
}

TEST(Clip, StaysInDeviceSpaceWhenTheTransformChanges) {
  Frame f(60, 60, 0);
  Graphics g = f.graphics();
  g.TranslateTransform(5, 5);
  ASSERT_EQ(g.SetClip(Rect(0, 0, 10, 10)), Ok);  // device (5, 5, 10, 10)
  g.TranslateTransform(30, 30);
  SolidBrush b(Color(0xFFFFFFFF));
  ASSERT_EQ(g.FillRectangle(&b, -100, -100, 300, 300), Ok);
  EXPECT_EQ(Painted(f, 0), RectPixels(5, 5, 10, 10));
  g.ResetClip();
  g.ResetTransform();
  g.FillRectangle(&b, 0, 0, 60, 60);
  EXPECT_EQ(Painted(f, 0).size(), 3600u);
}

TEST(Clip, ExcludeFromNoClipAndEmptyClip) {
  Frame f(20, 20, 0);
  Graphics g = f.graphics();
  g.SetClip(Rect(5, 5, 10, 10), CombineModeExclude);
  SolidBrush b(Color(0xFFFFFFFF));
  g.FillRectangle(&b, 0, 0, 20, 20);
  EXPECT_EQ(Painted(f, 0).size(), 400u - 100u);
  Frame e(10, 10, 0);
  Graphics g2 = e.graphics();
  g2.SetClip(Rect(0, 0, 5, 5));
  g2.SetClip(Rect(6, 6, 2, 2), CombineModeIntersect);
  g2.FillRectangle(&b, 0, 0, 10, 10);
  EXPECT_TRUE(Painted(e, 0).empty());
}

// A clipped draw gives the pixels the painter gives for the same clip
// rectangle and image, whether it is copied row by row (opaque, unscaled,
// whole-pixel place) or painted; edges on pixel halves included.
TEST(Clip, RectangleClippedDrawsMatchThePainter) {
  struct Case {
    RectF clip;
    REAL x, y;
    bool translucent;  // one source pixel not opaque
  };
  const Case cases[] = {
      {RectF(2, 3, 10, 8), 0, 0, false},         {RectF(2.5f, 3.5f, 10, 8), 3, -2, false},
      {RectF(2.49f, 3.51f, 9.5f, 7.5f), -4, 5, false}, {RectF(-3.5f, -2, 10, 10), 0, 0, false},
      {RectF(15, 10, 40, 40), 2, 1, false},      {RectF(1.25f, 0.75f, 0.5f, 12), 0, 0, false},
      {RectF(0, 7.5f, 30, 0.5f), 0, 0, false},   {RectF(2, 3, 10, 8), 1.5f, 0, false},
      {RectF(2, 3, 10, 8), 0, 0, true},
  };
  for (const Case& c : cases) {
    Frame source = CodedPicture(24, 18);
    if (c.translucent) source.px[5 * 24 + 6] = 0x80FF8040u;
    Frame f(24, 18);
    for (size_t i = 0; i < f.px.size(); ++i) f.px[i] = 0x40000000u * (i % 4) + 0x102030u * (i % 7);
    QPainterPath clip;
    clip.addRect(QRectF(c.clip.X, c.clip.Y, c.clip.Width, c.clip.Height));
    const QImage expected = PainterDrawn(f, source, QTransform::fromTranslate(c.x, c.y), &clip);
    Graphics g = f.graphics();
    ASSERT_EQ(g.SetClip(c.clip, CombineModeReplace), Ok);
    ASSERT_EQ(g.DrawImage(source.bitmap.get(), c.x, c.y), Ok);
    for (int y = 0; y < f.h; ++y)
      for (int x = 0; x < f.w; ++x)
        ASSERT_EQ(f.at(x, y), reinterpret_cast<const uint32_t*>(expected.constScanLine(y))[x])
            << "clip " << c.clip.X << "," << c.clip.Y << " " << c.clip.Width << "x" << c.clip.Height << " at " << c.x
            << "," << c.y << " pixel " << x << "," << y;
  }
}

// Frames taller than the layer's drawing bands, drawn through transforms
// and clips the layer handles in its own ways (row copies, pixel regions,
// bands of rows, on the caller's thread and, for the large frames, on the
// row-band pool's threads as well): every pixel as the painter gives it
// drawing the whole image at once under the same clip.
TEST(Clip, LargeDrawsMatchThePainterDrawingWhole) {
  enum class ClipKind { None, Pie, CellUnion, Rectangle, Triangle };
  struct Case {
    const char* name;
    QTransform world;
    ClipKind clip;
    bool translucent;  // some source pixels not opaque
    int w = 150, h = 260;
  };
  const Case cases[] = {
      {"copy through cells", QTransform(), ClipKind::CellUnion, false},
      {"translucent through cells", QTransform(), ClipKind::CellUnion, true},
      {"moved a fraction through a pie", QTransform::fromTranslate(0.5, -3.25), ClipKind::Pie, false},
      {"copy through a pie", QTransform(), ClipKind::Pie, false},
      {"moved whole pixels through a pie", QTransform::fromTranslate(-7, 4), ClipKind::Pie, false},
      {"translucent through a pie", QTransform(), ClipKind::Pie, true},
      {"large copy through a pie", QTransform(), ClipKind::Pie, false, 720, 576},
      {"scaled", QTransform(0.75, 0, 0, 1.3, 7.5, -20.25), ClipKind::None, false},
      {"scaled through a pie", QTransform(1.2, 0, 0, 0.8, -3, 11), ClipKind::Pie, true},
      {"sheared down", QTransform(0.6, -0.35, 0, 1, 0, 40), ClipKind::None, false},
      {"sheared across through cells", QTransform(1, 0, 0.3, 0.9, -20, 5), ClipKind::CellUnion, false},
      {"quarter turn mirrored", QTransform(0, -1, -1, 0, 150, 260), ClipKind::Pie, false},
      {"large, scaled up", QTransform(1.7, 0, 0, 1.45, -90.5, -33.25), ClipKind::None, true, 720, 576},
      {"large, scaled through a rectangle", QTransform(0.9, 0, 0, 1.1, 3.5, -7), ClipKind::Rectangle, false, 720, 576},
      {"large, sheared", QTransform(0.8, -0.2, 0, 1, 0, 90), ClipKind::None, false, 720, 576},
      {"large, quarter turn mirrored through a pie", QTransform(0, -1, -1, 0, 576, 720), ClipKind::Pie, false, 576, 720},
      {"large copy through a fold's triangle", QTransform(), ClipKind::Triangle, false, 720, 576},
      {"large, translucent through a fold's triangle", QTransform(), ClipKind::Triangle, true, 720, 576},
  };
  for (const Case& c : cases) {
    const int kW = c.w, kH = c.h;
    Frame source = CodedPicture(kW, kH);
    if (c.translucent)
      for (size_t i = 0; i < source.px.size(); i += 97) source.px[i] = (source.px[i] & 0xFFFFFFu) | 0x60000000u;
    Frame f(kW, kH);
    for (size_t i = 0; i < f.px.size(); ++i) f.px[i] = 0xFF000000u | 0x102030u * (i % 7);

    Graphics g = f.graphics();
    QPainterPath clipPath;
    if (c.clip == ClipKind::Pie) {
      GraphicsPath pie;
      pie.AddPie(-40, -30, 300, 300, -90, 250);
      ASSERT_EQ(g.SetClip(&pie, CombineModeReplace), Ok);
      clipPath.moveTo(QRectF(-40, -30, 300, 300).center());
      clipPath.arcTo(QRectF(-40, -30, 300, 300), 90, -250);
      clipPath.closeSubpath();
    } else if (c.clip == ClipKind::Triangle) {
      // As a page turn's corner late in the turn: most of the frame.
      const PointF corners[3] = {{719.5f, 575.75f}, {-310.25f, 575.75f}, {719.5f, -454.0f}};
      GraphicsPath triangle;
      triangle.AddPolygon(corners, 3);
      ASSERT_EQ(g.SetClip(&triangle, CombineModeReplace), Ok);
      clipPath.addPolygon(QPolygonF({{719.5, 575.75}, {-310.25, 575.75}, {719.5, -454.0}}));
      clipPath.closeSubpath();
    } else if (c.clip == ClipKind::Rectangle) {
      ASSERT_EQ(g.SetClip(Rect(31, 17, 600, 500), CombineModeReplace), Ok);
      clipPath.addRect(31, 17, 600, 500);
    } else if (c.clip == ClipKind::CellUnion) {
      // Overlapping whole-pixel cells, as the cell wipes make them.
      Region cells(Rect(0, 0, 9, 9));
      clipPath.addRect(0, 0, 9, 9);
      for (int r = 0; r < 12; ++r)
        for (int k = 0; k < 8; ++k) {
          const Rect cell(k * 19 + r % 3, r * 22 + 1, 12 + k, 15);
          ASSERT_EQ(cells.Union(cell), Ok);
          QPainterPath part;
          part.addRect(cell.X, cell.Y, cell.Width, cell.Height);
          clipPath = clipPath.united(part);
        }
      ASSERT_EQ(g.SetClip(&cells, CombineModeReplace), Ok);
    }
    const Matrix world(float(c.world.m11()), float(c.world.m12()), float(c.world.m21()), float(c.world.m22()),
                       float(c.world.dx()), float(c.world.dy()));
    const QImage expected =
        PainterDrawn(f, source, HeldTransform(world), c.clip != ClipKind::None ? &clipPath : nullptr);
    ASSERT_EQ(g.SetTransform(&world), Ok);
    ASSERT_EQ(g.DrawImage(source.bitmap.get(), 0, 0), Ok);
    EXPECT_EQ(DifferingPixels(f, expected), 0) << c.name;
  }
}

// Upright scaled pictures, which the layer samples itself: every pixel as
// the painter gives it, for noise (every rounding shows), clear borders as
// a fitted photo has, scales up and down, fractional places and clips,
// frames wider than the painter's fetch runs, frames split into bands, over
// clear and see-through frames, and pictures the layer leaves to the
// painter (translucent pixels) beside the ones it samples.
TEST(DrawImage, ScaledPicturesMatchThePainter) {
  struct Case {
    const char* name;
    int w, h;          // frame
    int pw, ph;        // picture, its left and right eighths clear black
    double sx, sy, dx, dy;
    bool clip;         // a rectangle with fractional edges
    bool busyFrame;    // the frame holds see-through colours first
    bool translucent;  // some picture pixels neither opaque nor clear
  };
  const Case cases[] = {
      {"zoomed out, fitted photo", 300, 170, 360, 204, 0.8333, 0.8333, 2.25, -1.5, false, false, false},
      {"zoomed in, uneven", 200, 150, 120, 90, 1.7, 1.35, -30.75, -12.125, false, true, false},
      {"one axis scaled", 160, 120, 160, 96, 1, 1.25, 0, -6, false, false, false},
      {"halved and doubled", 128, 96, 256, 48, 0.5, 2, 0, 0, false, true, false},
      {"clipped", 220, 140, 260, 180, 0.9, 0.95, -11.5, 3.75, true, false, false},
      {"clipped over colours", 221, 140, 260, 180, 0.9, 0.95, -11.5, 3.75, true, true, false},
      {"odd width", 301, 31, 360, 40, 0.8333, 0.79, 0.5, 0.25, false, false, false},
      {"wider than a fetch run", 2600, 20, 2900, 24, 0.9, 0.85, -3.5, -0.25, false, false, false},
      {"banded", 640, 480, 800, 600, 0.81, 0.79, 1.5, 2.5, false, false, false},
      {"banded, some translucent", 640, 480, 700, 560, 0.93, 0.88, -4, -7.5, true, true, true},
  };
  for (const Case& c : cases) {
    Frame picture(c.pw, c.ph);
    uint32_t seed = 12345;
    for (int y = 0; y < c.ph; ++y)
      for (int x = 0; x < c.pw; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const bool border = x < c.pw / 8 || x >= c.pw - c.pw / 8;
        uint32_t px = border ? 0 : 0xFF000000u | (seed >> 8);
        if (c.translucent && (x + y) % 61 == 0) px = 0x80000000u | (seed >> 8);
        picture.px[size_t(y) * c.pw + x] = px;
      }
    Frame f(c.w, c.h);
    if (c.busyFrame)
      for (size_t i = 0; i < f.px.size(); ++i) f.px[i] = 0x30000000u * (i % 5) + 0x1020F0u * (i % 3);
    const RectF clip(10.5f, 7.25f, float(c.w) - 30.75f, float(c.h) - 15.5f);
    const Matrix world(float(c.sx), 0, 0, float(c.sy), float(c.dx), float(c.dy));
    QPainterPath clipPath;
    clipPath.addRect(QRectF(clip.X, clip.Y, clip.Width, clip.Height));
    const QImage expected = PainterDrawn(f, picture, HeldTransform(world), c.clip ? &clipPath : nullptr);
    Graphics g = f.graphics();
    if (c.clip) ASSERT_EQ(g.SetClip(clip, CombineModeReplace), Ok);
    ASSERT_EQ(g.SetTransform(&world), Ok);
    ASSERT_EQ(g.DrawImage(picture.bitmap.get(), 0, 0), Ok);
    EXPECT_EQ(DifferingPixels(f, expected), 0) << c.name;
  }
}

// Turned, sheared, mirrored and faded draws, and draws over opaque frames,
// as the transitions make them: the pixels the painter leaves, to the bit.
TEST(DrawImage, TurnedFadedAndOverOpaquePicturesMatchThePainter) {
  auto turn = [](double degrees, double x, double y, double scale) {
    QTransform m;
    m.translate(x, y);
    m.rotate(degrees);
    m.scale(scale, scale);
    m.translate(-x, -y);
    return Matrix(float(m.m11()), float(m.m12()), float(m.m21()), float(m.m22()), float(m.dx()), float(m.dy()));
  };
  struct Case {
    const char* name;
    int w, h;           // frame and picture
    Matrix world;
    float alpha;        // colour-matrix alpha factor, 1 for none
    bool opaqueFrame;   // the frame holds an opaque picture first, else clear black
    bool translucent;   // some picture pixels neither opaque nor clear
  };
  const Case cases[] = {
      {"squeezed over a frame", 320, 180, Matrix(0.37f, 0, 0, 1, 201.4f, 0), 1, true, false},
      {"shrunk toward a corner", 320, 180, Matrix(0.21f, 0, 0, 0.21f, 252, 142), 1, true, false},
      {"enlarged and faded", 320, 180, Matrix(1.6f, 0, 0, 1.6f, -96, -54), 0.4f, true, false},
      {"faded over clear", 320, 180, Matrix(1.25f, 0, 0, 1.25f, -40, -22), 0.03f, false, false},
      {"turned about a corner", 320, 180, turn(-33.3, 0, 180, 1), 1, true, false},
      {"turned about a corner, clear", 320, 180, turn(57.1, 0, 180, 1), 1, false, false},
      {"spun and shrunk", 321, 181, turn(-217.4, 160.5, 90.5, 0.43), 1, true, false},
      {"door", 320, 180, Matrix(0.52f, -0.31f, 0, 1, 0, 0), 1, true, false},
      {"fold", 320, 180, Matrix(0, -1, -1, 0, 117.3f, 117.3f), 1, true, false},
      // Large enough for the rows to be found in bands.
      {"fold over a frame", 720, 576, Matrix(0, 1, 1, 0, 71.6f, -71.6f), 1, true, false},
      {"fold, some translucent", 720, 576, Matrix(0, -1, -1, 0, 650.3f, 650.3f), 1, true, true},
      {"turned, some translucent", 320, 180, turn(12.5, 0, 180, 1), 1, true, true},
      {"turned, wider than a fetch run", 2600, 24, turn(0.3, 0, 24, 1), 1, true, false},
  };
  for (const Case& c : cases) {
    Frame picture = CodedPicture(c.w, c.h);
    if (c.translucent)
      for (size_t i = 0; i < picture.px.size(); i += 37) picture.px[i] = (picture.px[i] & 0xFFFFFFu) | 0x60000000u;
    Frame f(c.w, c.h);
    if (c.opaqueFrame)
      for (size_t i = 0; i < f.px.size(); ++i) f.px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    QImage expected = QImage(reinterpret_cast<const uchar*>(f.px.data()), f.w, f.h, QImage::Format_ARGB32).copy();
    {
      QPainter p(&expected);
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      p.setWorldTransform(HeldTransform(c.world));
      p.setOpacity(c.alpha);
      const QImage source(reinterpret_cast<const uchar*>(picture.px.data()), c.w, c.h, QImage::Format_ARGB32);
      p.drawImage(QRectF(source.rect()), source, QRectF(source.rect()));
    }
    ColorMatrix cm = {};
    for (int i = 0; i < 5; ++i) cm.m[i][i] = 1;
    cm.m[3][3] = c.alpha;
    ImageAttributes attrs;
    ASSERT_EQ(attrs.SetColorMatrix(&cm, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap), Ok);
    Graphics g = f.graphics();
    ASSERT_EQ(g.SetTransform(&c.world), Ok);
    ASSERT_EQ(g.DrawImage(picture.bitmap.get(), Rect(0, 0, c.w, c.h), 0, 0, c.w, c.h, UnitPixel, &attrs), Ok);
    EXPECT_EQ(DifferingPixels(f, expected), 0) << c.name;
  }
}

// A part whose edges fall between pixels, drawn at its own place: the
// painter's pixels, also for parts with see-through pixels.
TEST(DrawImage, PartsBetweenPixelsMatchThePainter) {
  // Single precision, as the layer takes them.
  const RectF parts[] = {{187.5f, 0, 132.5f, 180}, {0, 12.3f, 40.7f, 150.2f}, {3.49f, 3.51f, 100.5f, 20.5f}};
  for (const bool translucent : {false, true})
    for (const RectF& r : parts) {
      const QRectF part(r.X, r.Y, r.Width, r.Height);
      Frame picture = CodedPicture(320, 180);
      if (translucent) picture.px[size_t(20) * 320 + 30] = 0x40FFFFFFu;
      Frame f(320, 180, 0xFF102030u);
      QImage expected = QImage(reinterpret_cast<const uchar*>(f.px.data()), f.w, f.h, QImage::Format_ARGB32).copy();
      {
        QPainter p(&expected);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QImage source(reinterpret_cast<const uchar*>(picture.px.data()), 320, 180, QImage::Format_ARGB32);
        p.drawImage(part, source, part);
      }
      Graphics g = f.graphics();
      ASSERT_EQ(g.DrawImage(picture.bitmap.get(), r.X, r.Y, r.X, r.Y, r.Width, r.Height, UnitPixel), Ok);
      EXPECT_EQ(DifferingPixels(f, expected), 0) << part.x() << "," << part.y() << (translucent ? " translucent" : "");
    }
}

TEST(Clear, WritesExactWordsInsideTheClip) {
  Frame f(10, 10, 0xFF000000);
  Graphics g = f.graphics();
  ASSERT_EQ(g.Clear(Color(0x00FFFFFF)), Ok);
  EXPECT_EQ(f.at(9, 9), 0x00FFFFFFu);
  g.SetClip(Rect(0, 0, 5, 10));
  ASSERT_EQ(g.Clear(Color(0xFF123456)), Ok);
  EXPECT_EQ(f.at(4, 3), 0xFF123456u);
  EXPECT_EQ(f.at(5, 3), 0x00FFFFFFu);
}

TEST(Pens, LinesAndRectanglesCoverTheirPixels) {
  Frame f(20, 20, 0);
  Graphics g = f.graphics();
  Pen pen(Color(0xFF525252), 1);
  ASSERT_EQ(g.DrawLine(&pen, 3, 17, 3, 0), Ok);
  for (int y = 0; y <= 17; ++y) EXPECT_EQ(f.at(3, y), 0xFF525252u) << y;
  EXPECT_EQ(f.at(3, 18), 0u);
  EXPECT_EQ(f.at(2, 5), 0u);
  EXPECT_EQ(f.at(4, 5), 0u);

  Frame r(20, 20, 0);
  Graphics g2 = r.graphics();
  ASSERT_EQ(g2.DrawRectangle(&pen, 2, 2, 10, 5), Ok);  // 11 x 6 outline
  std::set<std::pair<int, int>> outline = RectPixels(2, 2, 11, 6);
  for (const auto& p : RectPixels(3, 3, 9, 4)) outline.erase(p);
  EXPECT_EQ(Painted(r, 0), outline);
}

TEST(Pens, DotsAndDashDotsLeaveGaps) {
  for (DashStyle style : {DashStyleDot, DashStyleDashDot}) {
    Frame f(40, 3, 0);
    Graphics g = f.graphics();
    Pen pen(Color(0xFF0000FF), 1);
    pen.SetDashStyle(style);
    EXPECT_EQ(pen.GetDashStyle(), style);
    g.DrawLine(&pen, 0, 1, 39, 1);
    int on = 0;
    for (int x = 0; x < 40; ++x) on += f.at(x, 1) != 0;
    EXPECT_GT(on, 10) << style;
    EXPECT_LT(on, 35) << style;
  }
}

TEST(Brushes, HatchIsALargeCheckerboardAlignedToTheDevice) {
  Frame f(16, 16, 0);
  Graphics g = f.graphics();
  g.TranslateTransform(1, 3);
  HatchBrush hatch(HatchStyleLargeCheckerBoard, Color(0xFFC0C0C0), Color(0xFFFFFFFF));
  ASSERT_EQ(hatch.GetLastStatus(), Ok);
  ASSERT_EQ(g.FillRectangle(&hatch, -1, -3, 16, 16), Ok);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(f.at(x, y), ((x / 4 + y / 4) % 2 == 0) ? 0xFFC0C0C0u : 0xFFFFFFFFu) << x << "," << y;
}

TEST(Brushes, TextureTilesFromTheWorldOriginThroughItsTransform) {
  Frame tile(2, 1);
  tile.px = {0xFF000000, 0xFFFFFFFF};
  TextureBrush brush(tile.bitmap.get(), WrapModeTile);
  ASSERT_EQ(brush.GetLastStatus(), Ok);
  Frame f(6, 1, 0);
  Graphics g = f.graphics();
  g.FillRectangle(&brush, 0, 0, 6, 1);
  EXPECT_EQ(f.at(0, 0), 0xFF000000u);
  EXPECT_EQ(f.at(3, 0), 0xFFFFFFFFu);
  brush.TranslateTransform(1, 0);
  g.FillRectangle(&brush, 0, 0, 6, 1);
  EXPECT_EQ(f.at(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(f.at(1, 0), 0xFF000000u);
  // The brush holds a copy: changing the tile later changes nothing.
  tile.px[0] = 0xFFFF0000;
  g.FillRectangle(&brush, 0, 0, 6, 1);
  EXPECT_EQ(f.at(1, 0), 0xFF000000u);
  EXPECT_EQ(TextureBrush(tile.bitmap.get(), WrapModeClamp).GetLastStatus(), NotImplemented);
}

TEST(Status, NullHandlesAreRefusedNotCrashes) {
  EXPECT_EQ(GdipDrawImageI(nullptr, nullptr, 0, 0), InvalidParameter);
  EXPECT_EQ(GdipFillRectangle(nullptr, nullptr, 0, 0, 1, 1), InvalidParameter);
  EXPECT_EQ(GdipSetClipRegion(nullptr, nullptr, CombineModeReplace), InvalidParameter);
  EXPECT_EQ(GdipCreateMatrix(nullptr), InvalidParameter);
  Frame f(4, 4);
  Graphics g = f.graphics();
  EXPECT_EQ(g.DrawImage(static_cast<Image*>(nullptr), 0, 0), InvalidParameter);
  EXPECT_EQ(g.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(g.GetLastStatus(), Ok);
  GraphicsPath path;
  const PointF two[2] = {PointF(0, 0), PointF(1, 1)};
  EXPECT_EQ(path.AddPolygon(two, 2), InvalidParameter);
}

TEST(Threads, WorkersDrawTheSameAsOneThread) {
  auto render = [](Frame& f) {
    Frame src = CodedPicture(16, 16);
    Graphics g = f.graphics();
    g.Clear(Color(0xFF202020));
    g.TranslateTransform(20, 20);
    g.RotateTransform(30);
    g.ScaleTransform(1.5f, 0.75f);
    GraphicsPath path;
    path.AddPie(0, 0, 40, 40, 270, 200);
    Region r(&path);
    g.SetClip(&r);
    g.DrawImage(src.bitmap.get(), Rect(0, 0, 40, 40), 0, 0, 16, 16, UnitPixel);
  };
  Frame reference(64, 64, 0xFF202020);
  render(reference);
  std::vector<Frame> frames;
  for (int i = 0; i < 6; ++i) frames.emplace_back(64, 64, 0xFF202020);
  std::vector<std::thread> threads;
  for (Frame& f : frames) {
    threads.emplace_back([&f, &render] {
      for (int i = 0; i < 20; ++i) render(f);
    });
  }
  for (auto& t : threads) t.join();
  for (const Frame& f : frames) EXPECT_EQ(f.px, reference.px);
}

}  // namespace
