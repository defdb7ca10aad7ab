// Rectangle, diamond and cross wipes: moving edges that form a shape
// centred in the frame. In members close the shape on the centre (B comes
// in from the edges or corners), Out members open it from the centre.
// Hard regions are blended row by row with the fast rule; the soft bands of
// the Smooth variants are blended pixel by pixel with the exact rule over
// what the hard pass wrote. "Smooth Rect In" has a construction of its own.
#include <algorithm>
#include <cstring>

#include "TransitionCatalogue.h"
#include "render/pixelframe.h"
#include "render/pointmarks.h"

namespace {

constexpr int kRowBand = 40;      // rows of the rectangle's and cross's soft bands
constexpr int kDiamondBand = 60;  // lines of the diamond's soft band

enum class Shape { Rectangle, Diamond, Cross };

// Columns of a soft band along a vertical edge: as wide as kRowBand rows
// in the frame's aspect, and at least one, so that a very narrow frame has
// a band to divide by.
int ColumnBand(int w, int h) { return std::max(1, static_cast<int>(kRowBand * static_cast<double>(w) / h)); }

// (x, y) and its mirrors about both centre lines.
void MarkFourMirrors(const PixelCanvas& c, PointMarks& marks, int x, int y, int m) {
  const int mx = c.width - 1 - x, my = c.height - 1 - y;
  marks.Mark(x, y, m);
  marks.Mark(mx, y, m);
  marks.Mark(x, my, m);
  marks.Mark(mx, my, m);
}

// Columns 0 to edge - 1 and their mirror image get the outer mix, the
// columns between the inner one; from the middle on the whole row is outer.
void SymmetricRow(const PixelCanvas& c, int y, int edge, int outer, int inner) {
  const int w = c.width;
  uint8_t* out = c.OutRow(y);
  if (2 * edge >= w) return BlendRow(w, out, c.ARow(y), c.BRow(y), outer);
  if (edge <= 0) return BlendRow(w, out, c.ARow(y), c.BRow(y), inner);
  BlendSpan(out, c.ARow(y), c.BRow(y), 0, edge - 1, outer);
  BlendSpan(out, c.ARow(y), c.BRow(y), edge, w - edge - 1, inner);
  BlendSpan(out, c.ARow(y), c.BRow(y), w - edge, w - 1, outer);
}

void WholeRow(const PixelCanvas& c, int y, int m) { BlendRow(c.width, c.OutRow(y), c.ARow(y), c.BRow(y), m); }

// Rectangle ------------------------------------------------------------------

void RectangleHard(const PixelCanvas& c, float q, int outer, int inner) {
  const int h = RoundHalfUp(c.height / 2.0 * q), b = RoundHalfUp(c.width / 2.0 * q);
  for (int y = 0; y < c.height; ++y) {
    if (y < h || y >= c.height - h)
      WholeRow(c, y, outer);
    else
      SymmetricRow(c, y, b, outer, inner);
  }
}

// The band outside B's rectangle, B at its edge and A 40 rows (or the
// matching columns) further out, mitred towards the corners.
void RectangleOutBand(const PixelCanvas& c, PointMarks& marks) {
  const int w = c.width, h = c.height, hw = w / 2, hh = h / 2;
  const int g = RoundHalfUp(c.unroundedP * h / 2), j = RoundHalfUp(c.unroundedP * w / 2), band = ColumnBand(w, h);
  for (int k = std::max(0, hh - g - kRowBand); k <= hh - g; ++k) {
    const int m = std::min(255, BandMix(hh - g - k, kRowBand));
    const int x0 = static_cast<int>(static_cast<double>(k) * w / h);
    for (int x = x0; x <= w - 1 - x0; ++x) {
      marks.Mark(x, k, m);
      marks.Mark(x, h - 1 - k, m);
    }
  }
  for (int l = std::max(0, hw - j - band - 1); l <= hw - j; ++l) {
    const int m = std::min(255, BandMix(hw - j - l, band));
    const int y0 = RoundHalfUp(static_cast<double>(l) * h / w);
    for (int y = y0; y <= h - 1 - y0; ++y) {
      marks.Mark(l, y, m);
      marks.Mark(w - 1 - l, y, m);
    }
  }
}

void CopySpan(uint8_t* outRow, const uint8_t* srcRow, int x0, int x1) {
  if (x1 >= x0) std::memcpy(outRow + 4 * x0, srcRow + 4 * x0, static_cast<size_t>(x1 - x0 + 1) * 4);
}

// B comes in as a frame whose inner edge is a ramp 0.2 of the frame wide:
// an outer rectangle (s times the frame) bounds B, an inner one (s - 0.2)
// bounds A, and the band between them runs linearly from B to A with
// mitred corners. The hard regions are copied, so they stay pure A and B.
void SmoothRectangleIn(const PixelCanvas& c) {
  const int w = c.width, h = c.height;
  const float s = static_cast<float>((1.0 - c.p) * 1.2);
  const float s2 = static_cast<float>(s - 0.2);
  const int outerW = static_cast<int>(s * static_cast<double>(w)), outerH = static_cast<int>(s * static_cast<double>(h));
  const int ex = (w - outerW) / 2, ey = (h - outerH) / 2;
  const int innerW = std::max(0, static_cast<int>(w * static_cast<double>(s2)));
  const int innerH = std::max(0, static_cast<int>(h * static_cast<double>(s2)));
  const int ix = (w - innerW) / 2, iy = (h - innerH) / 2;

  for (int y = 0; y < h; ++y) {
    uint8_t* out = c.OutRow(y);
    if (y < ey || y >= ey + outerH) {
      CopySpan(out, c.BRow(y), 0, w - 1);
      continue;
    }
    if (ex > 0) {
      CopySpan(out, c.BRow(y), 0, ex);
      CopySpan(out, c.BRow(y), ex + outerW, w - 1);
    }
    if (y >= iy && y <= iy + innerH) CopySpan(out, c.ARow(y), ix, ix + innerW - 1);
  }

  // At least one column (row) of ramp, so that a tiny frame has a band to
  // divide by.
  const int rampW = std::max(1, static_cast<int>(0.2 * w)), rampH = std::max(1, static_cast<int>(0.2 * h));
  for (int j = std::max(ex, 0); j <= ix; ++j) {
    const int m = std::min(255, BandMix(2 * (j - ex), rampW));
    int r0 = static_cast<int>(static_cast<double>(j) * h / w);
    if (r0 > 0) --r0;
    for (int x : {j, w - 1 - j})
      BlendColumn(c.out + 4 * x, c.a + 4 * x, c.b + 4 * x, c.outPitch, c.aPitch, c.bPitch, r0, h - 1 - r0, m);
  }
  for (int k = std::max(ey, 0); k <= iy; ++k) {
    const int m = std::min(255, BandMix(2 * (k - ey), rampH));
    int c0 = static_cast<int>(static_cast<double>(k) * w / h);
    if (c0 > 0) --c0;
    for (int y : {k, h - 1 - k}) BlendSpan(c.OutRow(y), c.ARow(y), c.BRow(y), c0, w - 1 - c0, m);
  }
}

// Diamond --------------------------------------------------------------------

// The diamond's size: t rows of its height are gone (t = H: no diamond).
int DiamondCut(const PixelCanvas& c, float q) { return RoundHalfUp(c.height * static_cast<double>(q)); }

// For In the A region is the diamond |x / W - 1/2| + |y / H - 1/2| < 1 - t / H;
// for Out the B region is.
void DiamondHard(const PixelCanvas& c, float q, int outer, int inner) {
  const int w = c.width, h = c.height, t = DiamondCut(c, q);
  const int v = std::min(RoundHalfUp(h / 2.0), t);
  int i = 0;
  for (; i < v; ++i) SymmetricRow(c, i, static_cast<int>(static_cast<int64_t>(t - i) * w / h), outer, inner);
  for (; i < h - t; ++i) WholeRow(c, i, inner);
  for (; i < h; ++i) SymmetricRow(c, i, static_cast<int>(static_cast<int64_t>(w) * (i + t - h) / h), outer, inner);
}

// Lines parallel to the diamond's edges inside it: B at the edge, A 60 rows
// inside.
void DiamondInBand(const PixelCanvas& c, PointMarks& marks, float q) {
  const int w = c.width, h = c.height, hw = w / 2, hh = h / 2, t = DiamondCut(c, q);
  for (int j = h - t; j >= std::max(h - t - kDiamondBand, 0); --j) {
    const int m = BandMix(h - t - j, kDiamondBand);
    for (int k = 0; k < w; ++k) {
      const double slope = static_cast<double>(k) * h / w;
      const int lower = static_cast<int>(slope + j) + 1;
      if (lower >= hh && lower <= h - 1 && k <= hw) {
        marks.Mark(k, lower, m);
        marks.Mark(w - 1 - k, lower, m);
      }
      const int upper = static_cast<int>(slope - j);
      if (upper >= 0 && upper <= hh - 1 && k >= hw) {
        marks.Mark(k, upper, m);
        marks.Mark(w - 1 - k, upper, m);
      }
    }
  }
}

// The same lines outside B's diamond: B at the edge, A 60 rows further out.
void DiamondOutBand(const PixelCanvas& c, PointMarks& marks, float q) {
  const int w = c.width, h = c.height, hw = w / 2, hh = h / 2, t = DiamondCut(c, q);
  for (int j = h - t; j <= h - t + kDiamondBand; ++j) {
    const int m = BandMix(j - h + t, kDiamondBand);
    for (int k = 0; k <= w - 2; ++k) {
      const double slope = static_cast<double>(k) * h / w;
      const int lower = static_cast<int>(slope + j + 0.5);
      if (lower >= hh && lower <= h - 1 && k <= w * 0.5 + 0.5) {
        marks.Mark(k, lower, m);
        marks.Mark(w - 1 - k, lower, m);
      }
      const int upper = static_cast<int>(slope - j + 0.5);
      if (upper >= 0 && upper <= h * 0.5 + 0.5 && upper <= h - 1 && k >= hw) {
        marks.Mark(k, upper, m);
        marks.Mark(w - 1 - k, upper, m);
      }
    }
  }
}

// Cross ----------------------------------------------------------------------

struct CrossCorner {
  int rows, columns;  // the size of each corner rectangle
};

CrossCorner CrossCornerOf(const PixelCanvas& c, float q) {
  return {RoundHalfUp(c.height / 2.0 * q), RoundHalfUp(c.width / 2.0 * q)};
}

void CrossHard(const PixelCanvas& c, float q, int corner, int arm) {
  const CrossCorner k = CrossCornerOf(c, q);
  for (int y = 0; y < c.height; ++y) {
    if (y < k.rows || y >= c.height - k.rows)
      SymmetricRow(c, y, k.columns, corner, arm);
    else
      WholeRow(c, y, arm);
  }
}

// The band inside the A corners, mitred along their diagonals.
void CrossOutBand(const PixelCanvas& c, PointMarks& marks, float q) {
  const int w = c.width, h = c.height, d = ColumnBand(w, h);
  const CrossCorner corner = CrossCornerOf(c, q);
  const int n = corner.rows, cc = corner.columns;
  for (int l = std::max(0, n - kRowBand); l <= n - 1; ++l) {
    const int m = BandMix(n - l, kRowBand);
    const int xEnd = std::min(w, static_cast<int>(static_cast<double>(w) / h * l) + 4);
    for (int x = 0; x < xEnd; ++x) MarkFourMirrors(c, marks, x, l, m);
  }
  for (int k = std::max(0, cc - d); k <= cc - 1; ++k) {
    const int m = BandMix(cc - k, d);
    const int yEnd = std::min(h, static_cast<int>(static_cast<double>(h) / w * k));
    for (int y = 0; y < yEnd; ++y) MarkFourMirrors(c, marks, k, y, m);
  }
}

// The band inside the A arms, along the B corners.
void CrossInBand(const PixelCanvas& c, PointMarks& marks, float q) {
  const int w = c.width, h = c.height, d = ColumnBand(w, h);
  const CrossCorner corner = CrossCornerOf(c, q);
  const int n = corner.rows, cc = corner.columns;
  const int lastRow = std::min(RoundHalfUp(h / 2.0), n + kRowBand);
  for (int k = 0, r = n; r < lastRow; ++k, ++r) {
    const int m = BandMix(k, kRowBand);
    const int xEnd = std::min(w, static_cast<int>(static_cast<double>(w) / h * r) + 1);
    for (int x = 0; x < xEnd; ++x) MarkFourMirrors(c, marks, x, r, m);
  }
  const int lastColumn = std::min({RoundHalfUp(w / 2.0), cc + d, w - 1});
  for (int k = 0, x = cc; x <= lastColumn; ++k, ++x) {
    const int m = BandMix(k, d);
    const int yEnd = std::min(h, static_cast<int>(static_cast<double>(h) / w * x) + 1);
    for (int y = 0; y < yEnd; ++y) MarkFourMirrors(c, marks, x, y, m);
  }
}

// Members --------------------------------------------------------------------

template <Shape S, bool Out, PixelVariant V>
void DrawCentred(const PixelCanvas& c) {
  const float q = Out ? static_cast<float>(1.0 - c.p) : c.p;
  // What B's side shows: B, or A and B crossfading; the diamond takes its
  // fade from the single-precision progress.
  int bSide = 0;
  if (V == PixelVariant::Fade)
    bSide = S == Shape::Diamond ? (Out ? static_cast<int>(q * 255.0) : FadeMix(q)) : FadeMix(c.unroundedP);
  const int outer = Out ? 255 : bSide, inner = Out ? bSide : 255;
  switch (S) {
    case Shape::Rectangle: RectangleHard(c, q, outer, inner); break;
    case Shape::Diamond: DiamondHard(c, q, outer, inner); break;
    case Shape::Cross: CrossHard(c, q, outer, inner); break;
  }
  if (V != PixelVariant::Smooth || (S == Shape::Rectangle && !Out)) return;
  PointMarks& marks = PointMarks::Begin(c);
  switch (S) {
    case Shape::Rectangle: RectangleOutBand(c, marks); break;
    case Shape::Diamond: Out ? DiamondOutBand(c, marks, q) : DiamondInBand(c, marks, q); break;
    case Shape::Cross: Out ? CrossOutBand(c, marks, q) : CrossInBand(c, marks, q); break;
  }
  marks.Apply(c);
}

template <Shape S, bool Out, PixelVariant V>
bool QV_STDCALL RenderCentred(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  // The hard pass writes every row whole.
  return RunPixelTransition(frames, duration, position, DrawCentred<S, Out, V>, PixelClear::Covered);
}

bool QV_STDCALL RenderSmoothRectIn(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RunPixelTransition(frames, duration, position, SmoothRectangleIn);
}

constexpr Shape kRect = Shape::Rectangle, kDiamond = Shape::Diamond, kCross = Shape::Cross;
constexpr PixelVariant kPlain = PixelVariant::Plain, kFade = PixelVariant::Fade, kSmooth = PixelVariant::Smooth;
constexpr bool kIn = false, kOut = true;

const TransitionFamily kCentredWipes = {
    {27, RenderCentred<kRect, kIn, kPlain>},  // "Rect In"
    {28, RenderCentred<kRect, kIn, kFade>},
    {29, RenderSmoothRectIn},
    {30, RenderCentred<kRect, kOut, kPlain>},  // "Rect Out"
    {31, RenderCentred<kRect, kOut, kFade>},
    {32, RenderCentred<kRect, kOut, kSmooth>},
    {57, RenderCentred<kDiamond, kIn, kPlain>},  // "Diamond In"
    {58, RenderCentred<kDiamond, kIn, kFade>},
    {59, RenderCentred<kDiamond, kIn, kSmooth>},
    {60, RenderCentred<kDiamond, kOut, kPlain>},  // "Diamond Out"
    {61, RenderCentred<kDiamond, kOut, kFade>},
    {62, RenderCentred<kDiamond, kOut, kSmooth>},
    {72, RenderCentred<kCross, kIn, kPlain>},  // "Cross In"
    {73, RenderCentred<kCross, kIn, kFade>},
    {74, RenderCentred<kCross, kIn, kSmooth>},
    {75, RenderCentred<kCross, kOut, kPlain>},  // "Cross Out"
    {76, RenderCentred<kCross, kOut, kFade>},
    {77, RenderCentred<kCross, kOut, kSmooth>},
};

}  // namespace
