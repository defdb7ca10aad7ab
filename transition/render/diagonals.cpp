// Diagonal wipes: edges parallel to one of the frame's diagonals. Either one
// edge sweeps from a corner to the opposite one, or two edges bound a strip
// along a diagonal that narrows (In) or widens (Out). Hard regions are
// blended span by span with the fast rule; the soft bands of the Smooth
// members are lines of points parallel to the edge, blended one by one with
// the exact rule over them.
#include <algorithm>

#include "TransitionCatalogue.h"
#include "render/pixelframe.h"
#include "render/pointmarks.h"

namespace {

using Variant = PixelVariant;

// Soft band widths in lines: the corner sweeps and the back strips, the main
// strips.
constexpr int kSweepBand = 50;
constexpr int kMainStripBand = 60;

// p, or 1 - p for the routines that run backwards, in single precision.
float Forward(float p, bool forward) { return forward ? p : static_cast<float>(1.0 - p); }

// Column k's offset along a line parallel to the main diagonal: k H / W.
double Slope(const PixelCanvas& c, int k) { return static_cast<double>(k) * c.height / c.width; }

// The soft band of a corner sweep: 50 lines beside the edge line `edge`, B
// at the edge. With the A side after the edge the mix rises from 0 (lines
// edge to edge + 49); before it, it falls from 255 to 5 (lines edge - 48 to
// edge + 1). rowOf(j, k) is the row of line j in column k.
template <class RowOf>
void SweepBand(const PixelCanvas& c, int edge, bool aAfter, RowOf rowOf) {
  PointMarks& marks = PointMarks::Begin(c);
  const int first = aAfter ? edge : edge - 48;
  for (int j = first; j < first + kSweepBand; ++j) {
    const int mix = aAfter ? 255 * (j - edge) / kSweepBand : 255 * (edge + 2 - j) / kSweepBand;
    for (int k = 0; k < c.width; ++k) marks.Mark(k, rowOf(j, k), mix);
  }
  marks.Apply(c);
}

// "Diagonal" (B from the top-left corner) and "Diagonal 2" (B from the
// bottom-right); the edge is x / W + y / H = s.
void MainSweep(const PixelCanvas& c, bool fromTopLeft, Variant v) {
  const int w = c.width, h = c.height;
  const double s = 2.0 * Forward(c.p, fromTopLeft);
  const int n = std::min(RoundHalfUp(s * h), h), m = RoundHalfUp(s * w);
  const int taken = TakenMix(v, c.p);
  const int nearMix = fromTopLeft ? taken : 255, farMix = fromTopLeft ? 255 : taken;
  for (int i = 0; i < h; ++i) {
    if (i >= n) {
      BlendCanvasSpan(c, i, 0, w - 1, farMix);
      continue;
    }
    const int edge = std::min(static_cast<int>(m - static_cast<double>(i) * w / h), w - 1);
    BlendCanvasSpan(c, i, 0, edge, nearMix);
    if (edge < w - 1) BlendCanvasSpan(c, i, edge, w - 1, farMix);
  }
  if (v == Variant::Smooth)
    SweepBand(c, static_cast<int>(s * h), fromTopLeft,
              [&c](int j, int k) { return static_cast<int>(j - Slope(c, k)); });
}

// "Back Diagonal" (B from the top-right corner) and "Back Diagonal 2" (B
// from the bottom-left); the edge is x / W - y / H = 1 - g / H.
void BackSweep(const PixelCanvas& c, bool fromTopRight, Variant v) {
  const int w = c.width, h = c.height;
  const int g = RoundHalfUp(2.0 * Forward(c.p, fromTopRight) * h);
  const int taken = TakenMix(v, c.p);
  const int left = fromTopRight ? 255 : taken, right = fromTopRight ? taken : 255;
  int i = 0;
  for (; i < g - h; ++i) BlendCanvasSpan(c, i, 0, w - 1, right);
  for (; i < std::min(g, h); ++i) {
    const int edge = std::min(w * (h + i - g) / h, w - 1);
    if (edge >= 1) BlendCanvasSpan(c, i, 0, edge, left);
    BlendCanvasSpan(c, i, std::max(edge, 0), w - 1, right);
  }
  for (; i < h; ++i) BlendCanvasSpan(c, i, 0, w - 1, left);
  if (v == Variant::Smooth)
    SweepBand(c, g, fromTopRight, [&c](int j, int k) { return static_cast<int>(Slope(c, k) + j - c.height); });
}

// "Diagonal In" (the strip of A along the main diagonal narrows, B from the
// top-right and bottom-left corners) and "Diagonal Out" (a strip of B
// widens along it). The strip is |x / W - y / H| < 1 - c / H.
void MainStrip(const PixelCanvas& c, bool in, Variant v) {
  const int w = c.width, h = c.height;
  const int cut = RoundHalfUp(h * static_cast<double>(Forward(c.p, in)));
  const int taken = TakenMix(v, c.p);
  const int inner = in ? 255 : taken, outer = in ? taken : 255;
  for (int i = 0; i < h; ++i) {
    const int m = i > h - cut ? std::min(static_cast<int>(static_cast<double>(w) * (i + cut - h) / h), w - 1) : 0;
    // Where the strip runs past the right border the whole rest of the row
    // is inside it, the last column too.
    const int r = i < cut ? std::min(static_cast<int>((1.0 - static_cast<double>(cut - i) / h) * w), w - 1) : w;
    BlendCanvasSpan(c, i, 0, m - 1, outer);
    BlendCanvasSpan(c, i, m, r - 1, inner);
    BlendCanvasSpan(c, i, r, w - 1, outer);
  }
  if (v != Variant::Smooth) return;
  PointMarks& marks = PointMarks::Begin(c);
  const int edge = h - cut;
  if (in) {
    // Inside the strip, B at its edges and rising into A.
    for (int i = edge; i >= std::max(edge - kMainStripBand, 0); --i) {
      const int mix = BandMix(edge - i, kMainStripBand);
      for (int k = 0; k < w; ++k) {
        marks.Mark(k, static_cast<int>(Slope(c, k) + i) + 1, mix);
        marks.Mark(k, static_cast<int>(Slope(c, k) - i), mix);
      }
    }
    return marks.Apply(c);
  }
  // Outside the strip, on A's side.
  for (int i = edge; i <= std::min(edge + kMainStripBand, h); ++i) {
    const int mix = BandMix(i - edge, kMainStripBand);
    for (int k = 0; k < w; ++k) {
      marks.Mark(k, static_cast<int>(Slope(c, k) + i), mix);
      marks.Mark(k, static_cast<int>(Slope(c, k) - i) + 1, mix);
    }
  }
  marks.Apply(c);
}

// "Back Diagonal In" and "Back Diagonal Out": the same along the back
// diagonal, |x / W + y / H - 1| < 1 - c / H, with c truncated.
void BackStrip(const PixelCanvas& c, bool in, Variant v) {
  const int w = c.width, h = c.height;
  const int cut = static_cast<int>(h * static_cast<double>(Forward(c.p, in)));
  const int taken = TakenMix(v, c.p);
  const int inner = in ? 255 : taken, outer = in ? taken : 255;
  for (int i = 0; i < h; ++i) {
    const int left = i < cut ? std::min(w * (cut - i) / h, w - 1) : 0;
    const int right = i >= h - cut ? std::min(w * (2 * h - i - cut) / h, w - 1) : w;
    BlendCanvasSpan(c, i, 0, left - 1, outer);
    BlendCanvasSpan(c, i, left, right - 1, inner);
    BlendCanvasSpan(c, i, right, w - 1, outer);
  }
  if (v != Variant::Smooth) return;
  PointMarks& marks = PointMarks::Begin(c);
  // Line k stands at x / W + y / H = k / H in the upper-left half and at
  // 2 - k / H in the lower-right one; B at the strip's edge.
  const int first = in ? cut : cut - 49;
  for (int k = first; k < first + kSweepBand; ++k) {
    const int mix = in ? 255 * (k - cut) / kSweepBand : 255 * (first + kSweepBand - k) / kSweepBand;
    for (int l = 0; l < w; ++l) {
      const double f = Slope(c, l);
      const int half = static_cast<int>(h - f);
      const int upper = static_cast<int>(k - f), lower = static_cast<int>(2.0 * h - f - k);
      if (upper < half) marks.Mark(l, upper, mix);
      if (lower >= half && lower < h) marks.Mark(l, lower, mix);
    }
  }
  marks.Apply(c);
}

enum class Routine { MainSweep, BackSweep, MainStrip, BackStrip };

// One render function per row: the routine with its direction flag and
// variant.
template <Routine R, bool Flag, Variant V>
bool QV_STDCALL RenderDiagonal(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RunPixelTransition(frames, duration, position, [](const PixelCanvas& c) {
    switch (R) {
      case Routine::MainSweep: MainSweep(c, Flag, V); break;
      case Routine::BackSweep: BackSweep(c, Flag, V); break;
      case Routine::MainStrip: MainStrip(c, Flag, V); break;
      case Routine::BackStrip: BackStrip(c, Flag, V); break;
    }
  });
}

constexpr Variant kPlain = Variant::Plain, kFade = Variant::Fade, kSmooth = Variant::Smooth;

const TransitionFamily kDiagonalWipes = {
    {33, RenderDiagonal<Routine::MainSweep, true, kPlain>},  // "Diagonal"
    {34, RenderDiagonal<Routine::MainSweep, true, kFade>},
    {35, RenderDiagonal<Routine::MainSweep, true, kSmooth>},
    {36, RenderDiagonal<Routine::MainSweep, false, kPlain>},  // "Diagonal 2"
    {37, RenderDiagonal<Routine::MainSweep, false, kFade>},
    {38, RenderDiagonal<Routine::MainSweep, false, kSmooth>},
    {39, RenderDiagonal<Routine::BackSweep, true, kPlain>},  // "Back Diagonal"
    {40, RenderDiagonal<Routine::BackSweep, true, kFade>},
    {41, RenderDiagonal<Routine::BackSweep, true, kSmooth>},
    {42, RenderDiagonal<Routine::BackSweep, false, kPlain>},  // "Back Diagonal 2"
    {43, RenderDiagonal<Routine::BackSweep, false, kFade>},
    {44, RenderDiagonal<Routine::BackSweep, false, kSmooth>},
    {45, RenderDiagonal<Routine::MainStrip, true, kPlain>},  // "Diagonal In"
    {46, RenderDiagonal<Routine::MainStrip, true, kFade>},
    {47, RenderDiagonal<Routine::MainStrip, true, kSmooth>},
    {48, RenderDiagonal<Routine::MainStrip, false, kPlain>},  // "Diagonal Out"
    {49, RenderDiagonal<Routine::MainStrip, false, kFade>},
    {50, RenderDiagonal<Routine::MainStrip, false, kSmooth>},
    {51, RenderDiagonal<Routine::BackStrip, true, kPlain>},  // "Back Diagonal In"
    {52, RenderDiagonal<Routine::BackStrip, true, kFade>},
    {53, RenderDiagonal<Routine::BackStrip, true, kSmooth>},
    {54, RenderDiagonal<Routine::BackStrip, false, kPlain>},  // "Back Diagonal Out"
    {55, RenderDiagonal<Routine::BackStrip, false, kFade>},
    {56, RenderDiagonal<Routine::BackStrip, false, kSmooth>},
};

}  // namespace
