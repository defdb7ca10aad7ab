// Bars, fly-ins and split slides: rectangular parts of a frame drawn
// unscaled at their own place or at moving positions, without transforms or
// clips. Each catalogue row is a render function of its own.
#include <cstdint>

#include "TransitionCatalogue.h"
#include "render/gdiframe.h"

namespace {

using Gdiplus::Bitmap;
using Gdiplus::UnitPixel;

// Bars ---------------------------------------------------------------------
//
// Eleven horizontal bands: one of 10 rows and ten of bh rows. Band i lags i
// x bh pixels behind the front X, so the front is a staircase at 45 degrees.

constexpr int kBands = 11;
constexpr int kFirstBandRows = 10;

struct Band {
  int y, rows;
};

int BandRows(int height) { return Trunc((height - kFirstBandRows) / 10.0); }

// Band i counted from the top (the 10-row band first) or from the bottom
// (the 10-row band last, above the others). Rows no band covers keep the
// base image.
Band BarBand(int height, bool fromBottom, int i) {
  const int bh = BandRows(height);
  if (!fromBottom) return i == 0 ? Band{0, kFirstBandRows} : Band{kFirstBandRows + (i - 1) * bh, bh};
  if (i < kBands - 1) return Band{height - (i + 1) * bh, bh};
  return Band{height - (kBands - 1) * bh - kFirstBandRows, kFirstBandRows};
}

// The width of the overlay in a band.
// The front (less the band's lag) is v.
enum class BarWidth {
  TruncWidthLessFront,  // trunc(W - v): A's part, shrinking toward the left
  TruncFront,           // trunc(v): B's part, growing from the left
  WidthLessTruncFront,  // W - trunc(v): A's part, the front truncated first
};

int BandWidth(BarWidth rule, int width, double front) {
  switch (rule) {
    case BarWidth::TruncWidthLessFront: return Trunc(width - front);
    case BarWidth::TruncFront: return Trunc(front);
    default: return width - Trunc(front);
  }
}

bool RenderBars(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool baseIsA, bool fromBottom,
                BarWidth rule) {
  return RunGdiTransition(frames, duration, position, [=](GdiScene& s) {
    if (s.AtEnd()) {
      DrawBaseImage(s, s.b);
      return;
    }
    DrawBaseImage(s, baseIsA ? s.a : s.b);
    Bitmap& overlay = baseIsA ? s.b : s.a;
    const int bh = BandRows(s.height);
    const int64_t travel = s.width + int64_t{10} * bh;
    const float front = static_cast<float>(static_cast<double>(travel * s.position) / s.duration);
    for (int i = 0; i < kBands; ++i) {
      const Band band = BarBand(s.height, fromBottom, i);
      const int w = BandWidth(rule, s.width, static_cast<double>(front) - static_cast<double>(i) * bh);
      if (w > 0) s.canvas.DrawImage(&overlay, 0, band.y, 0, band.y, w, band.rows, UnitPixel);
    }
  }, PixelClear::Covered);
}

bool QV_STDCALL Bar(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderBars(f, d, p, false, false, BarWidth::TruncWidthLessFront);
}
bool QV_STDCALL BarUpLeft(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderBars(f, d, p, true, false, BarWidth::TruncFront);
}
bool QV_STDCALL BarDownLeft(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderBars(f, d, p, true, true, BarWidth::TruncFront);
}
bool QV_STDCALL BarDownRight(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderBars(f, d, p, false, true, BarWidth::WidthLessTruncFront);
}

// Fly-ins ------------------------------------------------------------------
//
// B arrives band by band over A; the landed bands stay, the next one flies
// in from its side. The first band lands 20 pixels wide although it flies
// with the full band size, so the next band shows part of it again.

constexpr float kFirstLanding = 20;

// The landed extent after `landed` bands of size band.
float Landed(int landed, float band) {
  if (landed == 0) return 0;
  return landed == 1 ? kFirstLanding : static_cast<float>(kFirstLanding + (landed - 1) * double{band});
}

// Six horizontal bands, top to bottom; from the right (sign 1) or the left
// (sign -1).
bool RenderFlyIn(const tagTransitionFrames* frames, int64_t duration, int64_t position, int sign) {
  return RunGdiTransition(frames, duration, position, [sign](GdiScene& s) {
    DrawBaseImage(s, s.a);
    const float band = static_cast<float>((s.height - 20) / 5.0);
    const float t = static_cast<float>(6.0 * s.p);
    const int landed = Trunc(t);
    const float y0 = Landed(landed, band);
    const float w = static_cast<float>(s.width);
    if (y0 > 0) s.canvas.DrawImage(&s.b, 0.0f, 0.0f, 0.0f, 0.0f, w, y0, UnitPixel);
    const float x = static_cast<float>(sign * (1.0 - (double{t} - landed)) * s.width);
    s.canvas.DrawImage(&s.b, x, y0, 0.0f, y0, w, band, UnitPixel);
  }, PixelClear::Covered);
}

// Nine vertical bands, left to right; up from the bottom (sign 1) or down
// from the top (sign -1).
bool RenderFlyInVertical(const tagTransitionFrames* frames, int64_t duration, int64_t position, int sign) {
  return RunGdiTransition(frames, duration, position, [sign](GdiScene& s) {
    DrawBaseImage(s, s.a);
    const float band = static_cast<float>((s.width - 20) * 0.125);
    const int landed = Trunc(9.0 * s.p);
    const float travelled = static_cast<float>(9.0 * s.p * s.height);
    const float x0 = Landed(landed, band);
    const float h = static_cast<float>(s.height);
    if (x0 > 0) s.canvas.DrawImage(&s.b, 0.0f, 0.0f, 0.0f, 0.0f, x0, h, UnitPixel);
    const float y = static_cast<float>(sign * (s.height - (double{travelled} - static_cast<double>(landed) * s.height)));
    s.canvas.DrawImage(&s.b, x0, y, x0, 0.0f, band, h, UnitPixel);
  }, PixelClear::Covered);
}

bool QV_STDCALL FlyIn(const tagTransitionFrames* f, int64_t d, int64_t p) { return RenderFlyIn(f, d, p, 1); }
bool QV_STDCALL FlyInOpposite(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderFlyIn(f, d, p, -1);
}
bool QV_STDCALL FlyInVertical(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderFlyInVertical(f, d, p, 1);
}
bool QV_STDCALL FlyInVerticalOpposite(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderFlyInVertical(f, d, p, -1);
}

// Split slides -------------------------------------------------------------
//
// A cut into halves or quarters that slide apart over B. A part is given in
// fractions of the frame, with its travel at p = 1 in frame sizes.

struct SplitPart {
  double x, y, w, h;  // source rectangle, fractions of W and H
  double dx, dy;      // travel, in frame widths and heights
};

constexpr double kHalf = 0.5;

template <size_t N>
bool RenderSplit(const tagTransitionFrames* frames, int64_t duration, int64_t position, const SplitPart (&parts)[N]) {
  return RunGdiTransition(frames, duration, position, [&parts](GdiScene& s) {
    DrawBaseImage(s, s.b);
    for (const SplitPart& part : parts) {
      const double sx = part.x * s.width, sy = part.y * s.height;
      s.canvas.DrawImage(&s.a, static_cast<float>(sx + part.dx * s.p * s.width),
                         static_cast<float>(sy + part.dy * s.p * s.height), static_cast<float>(sx),
                         static_cast<float>(sy), static_cast<float>(part.w * s.width),
                         static_cast<float>(part.h * s.height), UnitPixel);
    }
  }, PixelClear::Covered);
}

constexpr SplitPart kBar2[] = {{0, 0, 1, kHalf, 1, 0}, {0, kHalf, 1, kHalf, -1, 0}};
constexpr SplitPart kBar2Vertical[] = {{0, 0, kHalf, 1, 0, -1}, {kHalf, 0, kHalf, 1, 0, 1}};
constexpr SplitPart kBar2Vertical1[] = {{0, 0, kHalf, 1, 0, 1}, {kHalf, 0, kHalf, 1, 0, -1}};
constexpr SplitPart kBarnDoor[] = {{0, 0, kHalf, 1, -kHalf, 0}, {kHalf, 0, kHalf, 1, kHalf, 0}};
constexpr SplitPart kBarnDoorVertical[] = {{0, 0, 1, kHalf, 0, -kHalf}, {0, kHalf, 1, kHalf, 0, kHalf}};
constexpr SplitPart kFourCross[] = {{0, 0, kHalf, kHalf, -kHalf, -kHalf},
                                    {kHalf, 0, kHalf, kHalf, kHalf, -kHalf},
                                    {0, kHalf, kHalf, kHalf, -kHalf, kHalf},
                                    {kHalf, kHalf, kHalf, kHalf, kHalf, kHalf}};

template <const auto& Parts>
bool QV_STDCALL Split(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderSplit(f, d, p, Parts);
}

const TransitionFamily kBars = {
    {270, Bar},
    {271, BarUpLeft},
    {272, BarDownLeft},
    {273, BarDownRight},
    {274, FlyIn},
    {275, FlyInOpposite},
    {276, FlyInVertical},
    {277, FlyInVerticalOpposite},
    {278, Split<kBar2>},
    {279, Split<kBar2Vertical>},
    {280, Split<kBar2Vertical1>},
    {281, Split<kBarnDoor>},
    {282, Split<kBarnDoorVertical>},
    {283, Split<kFourCross>},
};

}  // namespace
