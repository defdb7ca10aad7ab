// Shape wipes: one frame shown through a shape that grows or shrinks about
// the frame centre (a turning rectangle, five-pointed stars, an ellipse, a
// circle) or through a grid of 8 x 8 cells that grow, shrink or appear cell
// by cell. Every clip is a region made from a path; the overlay is drawn at
// (0, 0). Two rows draw no base image and leave transparent black around
// their shape.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "TransitionCatalogue.h"
#include "render/gdiframe.h"
#include "render/gdiruns.h"

namespace {

using Gdiplus::Bitmap;
using Gdiplus::GraphicsPath;
using Gdiplus::PointF;
using Gdiplus::Rect;
using Gdiplus::Region;

constexpr double kPi = std::numbers::pi;

// The base image, and the overlay that grows (B over A) or shrinks (A over
// B) with the growth f.
struct Layers {
  Bitmap* base;
  Bitmap* overlay;
  float f;
};

Layers LayersOf(GdiScene& s, bool grow) {
  return {grow ? &s.a : &s.b, grow ? &s.b : &s.a, grow ? s.p : static_cast<float>(1.0 - s.p)};
}

Region PolygonRegion(const PointF* points, int count) {
  GraphicsPath path;
  path.AddPolygon(points, count);
  return Region(&path);
}

// A rectangle of the frame's proportions, its half diagonal growing (B) or
// shrinking (A) while it makes one full turn counter-clockwise.
bool RenderRollRect(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool grow) {
  return RunGdiTransition(frames, duration, position, [grow](GdiScene& s) {
    const Layers layers = LayersOf(s, grow);
    const float phi = std::atan(static_cast<float>(s.height) / static_cast<float>(s.width));
    const float theta = static_cast<float>(s.p * (kPi / 180) * 360);
    const float r = std::sqrt(static_cast<float>(s.width * s.width * 0.25 + s.height * s.height * 0.25));
    const float half = grow ? r * s.p : r - r * s.p;
    const double cx = 0.5 * s.width, cy = 0.5 * s.height;
    const double c1 = half * std::cos(double{theta} + phi), s1 = half * std::sin(double{theta} + phi);
    const double c2 = half * std::cos(double{phi} - theta), s2 = half * std::sin(double{phi} - theta);
    const PointF corners[] = {
        {static_cast<float>(cx + c1), static_cast<float>(cy - s1)},
        {static_cast<float>(cx - c2), static_cast<float>(cy - s2)},
        {static_cast<float>(cx - c1), static_cast<float>(cy + s1)},
        {static_cast<float>(cx + c2), static_cast<float>(cy + s2)},
    };
    ComposeThroughRegion(s, layers.base, *layers.overlay, PolygonRegion(corners, 4));
  }, PixelClear::Covered);
}

// The outer radius of the grown star. Measured from the frame's height it
// covers frames up to about 4:3; wider frames would keep notches of the
// other picture at their sides, so the star is also made large enough that
// its inner points (the nearest its edge comes to the centre) lie beyond
// the frame's corners, with a little to spare. Up to 4:3 the height's
// measure is the larger and those frames draw as they always have.
float LargestStar(const GdiScene& s) {
  const float byHeight = static_cast<float>(1.38 * (0.5 * s.height * std::sin(0.7 * kPi)) /
                                            (std::cos(0.2 * kPi) * std::sin(0.1 * kPi)));
  const double w = s.width, h = s.height, halfDiagonal = 0.5 * std::sqrt(w * w + h * h);
  const float byDiagonal = static_cast<float>(1.02 * halfDiagonal * std::sin(0.7 * kPi) / std::sin(0.1 * kPi));
  return std::max(byHeight, byDiagonal);
}

// A five-pointed star about the centre, its first point straight up (turned
// back by up to half a turn when it rolls), growing (B) or shrinking (A).
bool RenderStar(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool grow, bool roll) {
  return RunGdiTransition(frames, duration, position, [grow, roll](GdiScene& s) {
    const Layers layers = LayersOf(s, grow);
    const float turn = roll ? static_cast<float>((1.0 - layers.f) * kPi) : 0.0f;
    const float largest = LargestStar(s);
    const float outer = largest * layers.f;
    const float inner = static_cast<float>(std::sin(0.1 * kPi) * outer / std::sin(0.7 * kPi));
    const double cx = 0.5 * s.width, cy = 0.5 * s.height;
    PointF points[10];
    for (int i = 0; i < 5; ++i) {
      const double a = i * 2 * kPi / 5 + turn, b = a + kPi / 5;
      points[2 * i] = {static_cast<float>(cx + outer * std::sin(a)), static_cast<float>(cy - outer * std::cos(a))};
      points[2 * i + 1] = {static_cast<float>(cx + inner * std::sin(b)), static_cast<float>(cy - inner * std::cos(b))};
    }
    ComposeThroughRegion(s, layers.base, *layers.overlay, PolygonRegion(points, 10));
  }, PixelClear::Covered);
}

// An ellipse of the frame's proportions, from nothing to one and a half
// times the frame (B over A), or back (A over B).
bool RenderEllipse(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool shrink) {
  return RunGdiTransition(frames, duration, position, [shrink](GdiScene& s) {
    const Layers layers = LayersOf(s, !shrink);
    const float grown = static_cast<float>(s.position * 1.5 / s.duration);
    const float e = shrink ? 1.5f - grown : grown;
    const int w = Trunc(s.width * double{e}), h = Trunc(s.height * double{e});
    GraphicsPath path;
    path.AddEllipse(s.width / 2 - w / 2, s.height / 2 - h / 2, w, h);
    ComposeThroughRegion(s, layers.base, *layers.overlay, Region(&path));
  }, PixelClear::Covered);
}

// Grids of 8 x 8 cells ------------------------------------------------------

constexpr int kCells = 8;

int CellWidth(const GdiScene& s) { return Trunc(s.width * 0.125 + 0.5); }
int CellHeight(const GdiScene& s) { return Trunc(s.height * 0.125 + 0.5); }

// Whole cells shifted up and left by half a pixel and rounded fall short of
// the right or bottom edge at some sizes (the bottom row of a frame whose
// height is a multiple of 8); a grid meant to fill the frame stretches its
// last column and row to the edges.
void ReachEdges(const GdiScene& s, int r, int c, Rect* cell) {
  if (c == kCells - 1 && cell->X + cell->Width < s.width) cell->Width = s.width - cell->X;
  if (r == kCells - 1 && cell->Y + cell->Height < s.height) cell->Height = s.height - cell->Y;
}

// The overlay over the base (none: transparent black) through the union of
// the regions of one rectangle per cell; a cell without one (rect returns
// false) adds nothing. Cell (0, 0)'s region comes first, so it stands in
// the union whatever the selection.
template <class CellRect>
void DrawThroughCells(GdiScene& s, Bitmap* base, Bitmap& overlay, bool fill, CellRect rect) {
  Rect cells[kCells * kCells + 1];
  int count = 0;
  rect(0, 0, &cells[count++]);
  for (int r = 0; r < kCells; ++r)
    for (int c = 0; c < kCells; ++c) {
      Rect& cell = cells[count];
      if (!rect(r, c, &cell)) continue;
      if (fill) ReachEdges(s, r, c, &cell);
      ++count;
    }
  // Whole-pixel rectangles: their runs along each row are known without
  // rasterising the region.
  ClipRect runs[kCells * kCells + 1];
  for (int i = 0; i < count; ++i)
    runs[i] = {static_cast<double>(cells[i].X), static_cast<double>(cells[i].Y), static_cast<double>(cells[i].Width),
               static_cast<double>(cells[i].Height)};
  ComposeThroughRects(s, base, overlay, runs, count, [&] {
    GraphicsPath firstPath;
    firstPath.AddRectangle(cells[0]);
    Region region(&firstPath);
    for (int i = 1; i < count; ++i) {
      GraphicsPath path;
      path.AddRectangle(cells[i]);
      const Region area(&path);
      region.Union(&area);
    }
    DrawImageClipped(s, overlay, region);
  });
}

// A rectangle of s times the cell size centred in each cell; extraWidth
// widens it by whole pixels; fill stretches whole cells to the edges.
void DrawThroughScaledCells(GdiScene& s, Bitmap* base, Bitmap& overlay, float scale, int extraWidth, bool fill) {
  const int cw = CellWidth(s), ch = CellHeight(s);
  const double offx = 0.5 * cw * (1 - scale) - 0.5, offy = 0.5 * ch * (1 - scale) - 0.5;
  const int rw = Trunc(cw * double{scale} + 0.5) + extraWidth, rh = Trunc(ch * double{scale} + 0.5);
  DrawThroughCells(s, base, overlay, fill && scale >= 1, [&](int r, int c, Rect* cell) {
    *cell = Rect(Trunc(c * cw + offx), Trunc(r * ch + offy), rw, rh);
    return true;
  });
}

bool RenderRects(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool grow) {
  return RunGdiTransition(frames, duration, position, [grow](GdiScene& s) {
    const Layers layers = LayersOf(s, grow);
    // Whole, these cells leave the last column to the base image.
    DrawThroughScaledCells(s, layers.base, *layers.overlay, layers.f, 0, false);
  }, PixelClear::Covered);
}

// The two rows without a base image: A shrinks away by the middle, then B
// grows. The scale runs 1 to 0 to 1.
struct OutIn {
  Bitmap* overlay;
  bool firstHalf;
};

OutIn OutInAt(GdiScene& s) {
  return {s.position <= s.duration / 2 ? &s.a : &s.b, s.position < s.duration / 2};
}

bool QV_STDCALL RectsOutIn(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RunGdiTransition(f, d, p, [](GdiScene& s) {
    const OutIn phase = OutInAt(s);
    const float twice = static_cast<float>(2.0 * s.position / s.duration);
    const float scale = phase.firstHalf ? 1 - twice : twice - 1;
    DrawThroughScaledCells(s, nullptr, *phase.overlay, scale, 1, true);
  }, PixelClear::Covered);
}

bool QV_STDCALL CircleInOut(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RunGdiTransition(f, d, p, [](GdiScene& s) {
    const OutIn phase = OutInAt(s);
    const float scale = static_cast<float>(phase.firstHalf ? 1 - 2.0 * s.p : 2.0 * s.p - 1);
    const int size = Trunc(RoundedDiagonal(s) * double{scale});
    ComposeThroughRegion(s, nullptr, *phase.overlay, PieRegion(CentredSquare(s, size), 0, 360));
  }, PixelClear::Covered);
}

// The stepped grids: B appears line by line (rows or columns) in two
// phases, first the cells of one parity of r + c, then, going back, the
// others. Cells overlap their neighbours by a pixel so that B covers all.
struct SteppedGrid {
  bool columns;         // lines are columns, else rows
  bool firstReversed;   // the first phase runs bottom to top (right to left)
  int firstParity;      // r + c parity of the first phase's cells
};

bool RenderSteppedGrid(const tagTransitionFrames* frames, int64_t duration, int64_t position, SteppedGrid grid) {
  return RunGdiTransition(frames, duration, position, [grid](GdiScene& s) {
    const int cw = CellWidth(s), ch = CellHeight(s);
    const int u = Trunc(16.0 * s.p);
    const int firstLines = u == 0 ? 1 : (u > kCells ? kCells : u);
    const int secondLines = u > kCells ? u - kCells : 0;
    // The order of a line in each phase: the second phase runs back.
    auto inFirst = [&](int line) { return (grid.firstReversed ? kCells - 1 - line : line) < firstLines; };
    auto inSecond = [&](int line) { return (grid.firstReversed ? line : kCells - 1 - line) < secondLines; };
    DrawThroughCells(s, &s.a, s.b, true, [&](int r, int c, Rect* cell) {
      *cell = Rect(Trunc(c * cw - 0.5), Trunc(r * ch - 0.5), cw + 1, ch);
      const int line = grid.columns ? c : r;
      return (r + c) % 2 == grid.firstParity ? inFirst(line) : inSecond(line);
    });
  }, PixelClear::Covered);
}

template <bool Columns, bool FirstReversed, int FirstParity>
bool QV_STDCALL Stepped(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderSteppedGrid(f, d, p, {Columns, FirstReversed, FirstParity});
}

const TransitionFamily kShapeWipes = {
    {254, RowOf<RenderRollRect, true>},
    {255, RowOf<RenderRollRect, false>},
    {256, RowOf<RenderStar, false, true>},
    {257, RowOf<RenderStar, false, false>},
    {258, RowOf<RenderStar, true, true>},
    {259, RowOf<RenderStar, true, false>},
    {298, RowOf<RenderEllipse, false>},
    {299, RowOf<RenderEllipse, true>},
    {300, RowOf<RenderRects, false>},
    {301, RowOf<RenderRects, true>},
    {302, RectsOutIn},
    {303, Stepped<false, false, 0>},
    {304, Stepped<false, true, 1>},
    {305, Stepped<true, false, 0>},
    {306, Stepped<true, true, 1>},
    {307, CircleInOut},
};

}  // namespace
