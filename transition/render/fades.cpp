// Fades, gradient wipes and interlace: the whole-frame crossfade, the dip
// through black, two interlaces whose alternate bands run in opposite
// directions, and the gradient wipes, in which a linear ramp of the mix
// spreads over the frame during the first half of the transition and
// withdraws during the second. Everything is blended with the fast rule.
#include <algorithm>

#include "TransitionCatalogue.h"
#include "render/pixelframe.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr int kInterlaceBand = 8;  // rows

// How far the ramp has spread: 2p over the first half, back to 0 after.
double Spread(float p) { return p <= 0.5f ? 2.0 * p : 2.0 - 2.0 * p; }
// The rest: 1 - 2p over the first half, 2p - 1 after.
double Withdrawn(float p) { return p <= 0.5f ? 1.0 - 2.0 * p : 2.0 * p - 1.0; }
// The mix of the part the ramp leaves: A while it spreads, B while it withdraws.
int Beyond(float p) { return p <= 0.5f ? 255 : 0; }

void Crossfade(const PixelCanvas& c) {
  const int m = FadeMix(c.unroundedP);
  for (int y = 0; y < c.height; ++y) BlendRow(c.width, c.OutRow(y), c.ARow(y), c.BRow(y), m);
}

// A fades to opaque black over the first half, black gives way to B over
// the second.
void DipThroughBlack(const PixelCanvas& c) {
  const int k = static_cast<int>(2.0 * c.unroundedP * 255.0);
  const bool toBlack = k >= 0 && k <= 255;
  for (int y = 0; y < c.height; ++y)
    BlendRowWithColour(kOpaqueBlack, c.OutRow(y), toBlack ? c.ARow(y) : c.BRow(y), c.width,
                       toBlack ? 255 - k : k - 255);
}

// Bands of 8 rows, counted from below the top H mod 8 rows: B enters the
// top rows and the odd bands from the left, the even bands from the right.
// The edge pixel is written twice, the second span winning.
void Interlace(const PixelCanvas& c, bool fade) {
  const double p = c.p;
  const int w = c.width;
  const int xo = std::min(w - 1, static_cast<int>(p * w));
  const int xm = std::min(w - 1, static_cast<int>((1.0 - p) * w));
  const int g = fade ? FadeMix(p) : 0;
  const int top = c.height % kInterlaceBand;
  for (int y = 0; y < c.height; ++y) {
    uint8_t* out = c.OutRow(y);
    const bool fromLeft = y < top || (y - top) / kInterlaceBand % 2 == 1;
    if (fromLeft) {
      BlendSpan(out, c.ARow(y), c.BRow(y), 0, xo, g);
      BlendSpan(out, c.ARow(y), c.BRow(y), xo, w - 1, 255);
    } else {
      BlendSpan(out, c.ARow(y), c.BRow(y), 0, xm, 255);
      BlendSpan(out, c.ARow(y), c.BRow(y), xm, w - 1, g);
    }
  }
}

// The four gradients, as mixes by column (L, R) or by row (T, U). The ramp
// runs from B at the side B enters from to nearly A at the far side.
MixProfile GradientLeft(int w, float p) {
  MixProfile columns(w);
  columns.Ramp(ColumnsBelow(static_cast<int>(Spread(p) * (4 * w))), [w](int x) { return BandMix(x, w); });
  columns.Fill(w, Beyond(p));
  return columns;
}

MixProfile GradientRight(int w, float p) {
  const int rowBytes = 4 * w;
  MixProfile columns(w);
  columns.Fill(ColumnsBelow(static_cast<int>(rowBytes * Withdrawn(p))), Beyond(p));
  columns.Ramp(w, [rowBytes](int x) { return BandMix(rowBytes - 4 * x, rowBytes); });
  return columns;
}

MixProfile GradientTop(int h, float p) {
  MixProfile rows(h);
  rows.Ramp(static_cast<int>(Spread(p) * h), [h](int i) { return BandMix(i, h); });
  rows.Fill(h, Beyond(p));
  return rows;
}

MixProfile GradientBottom(int h, float p) {
  MixProfile rows(h);
  rows.Fill(static_cast<int>(Withdrawn(p) * h), Beyond(p));
  rows.Ramp(h, [h](int j) { return BandMix(h - j, h); });
  return rows;
}

// Two ramp doors with B at the outer edges close on the middle, meet there
// at half time and withdraw, uncovering B.
MixProfile DoorsClose(int w, float p) {
  const int rowBytes = 4 * w, half = rowBytes / 2;
  const int u = static_cast<int>(Spread(p) * rowBytes * 0.5);
  MixProfile columns(w);
  columns.Ramp(ColumnsBelow(u), [half](int x) { return BandMix(4 * x, half); });
  columns.Fill(ColumnsBelow(rowBytes - u), Beyond(p));
  columns.Ramp(w, [=](int x) { return BandMix(rowBytes - 4 * x, half); });
  return columns;
}

// B shows first at the centre line, the ramp spreads outwards, then the
// outer parts of A give way to B.
MixProfile DoorsOpen(int w, float p) {
  const int rowBytes = 4 * w, half = rowBytes / 2;
  const int l = static_cast<int>(rowBytes * Withdrawn(p) * 0.5);
  MixProfile columns(w);
  columns.Fill(ColumnsBelow(l), Beyond(p));
  columns.Ramp(ColumnsBelow(half), [half](int x) { return BandMix(half - 4 * x, half); });
  columns.Ramp(ColumnsBelow(rowBytes - l), [half](int x) { return BandMix(4 * x - half, half); });
  columns.Fill(w, Beyond(p));
  return columns;
}

enum class Member {
  Crossfade,
  DipThroughBlack,
  Interlace,
  FadeInterlace,
  WipeLeft,
  WipeRight,
  WipeTop,
  WipeBottom,
  DoubleLeft,
  DoubleRight,
  DoubleTop,
  DoubleBottom,
  DoorsClose,
  DoorsOpen,
};

using Gradient = MixProfile (*)(int length, float p);

// The double wipes split the frame at the integer half; the middle row (or
// column) belongs to the second half.
void ByRowHalves(const PixelCanvas& c, Gradient top, Gradient bottom) {
  ApplyColumnMixes(c, top(c.width, c.p), 0, c.height / 2 - 1);
  ApplyColumnMixes(c, bottom(c.width, c.p), c.height / 2, c.height - 1);
}

void ByColumnHalves(const PixelCanvas& c, Gradient left, Gradient right) {
  ApplyRowMixes(c, left(c.height, c.p), right(c.height, c.p), c.width / 2);
}

void Draw(Member member, const PixelCanvas& c) {
  const int w = c.width, h = c.height;
  switch (member) {
    case Member::Crossfade: return Crossfade(c);
    case Member::DipThroughBlack: return DipThroughBlack(c);
    case Member::Interlace: return Interlace(c, false);
    case Member::FadeInterlace: return Interlace(c, true);
    case Member::WipeLeft: return ApplyColumnMixes(c, GradientLeft(w, c.p));
    case Member::WipeRight: return ApplyColumnMixes(c, GradientRight(w, c.p));
    case Member::WipeTop: return ApplyRowMixes(c, GradientTop(h, c.p));
    case Member::WipeBottom: return ApplyRowMixes(c, GradientBottom(h, c.p));
    case Member::DoubleLeft: return ByRowHalves(c, GradientLeft, GradientRight);
    case Member::DoubleRight: return ByRowHalves(c, GradientRight, GradientLeft);
    case Member::DoubleTop: return ByColumnHalves(c, GradientTop, GradientBottom);
    case Member::DoubleBottom: return ByColumnHalves(c, GradientBottom, GradientTop);
    case Member::DoorsClose: return ApplyColumnMixes(c, DoorsClose(w, c.p));
    case Member::DoorsOpen: return ApplyColumnMixes(c, DoorsOpen(w, c.p));
  }
}

// Every member writes every pixel, so the result frame is not cleared
// first.
template <Member M>
bool QV_STDCALL RenderFade(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RunPixelTransition(frames, duration, position, [](const PixelCanvas& c) { Draw(M, c); }, PixelClear::Covered);
}

const TransitionFamily kFades = {
    {1, RenderFade<Member::Crossfade>},         // "Fade"
    {2, RenderFade<Member::DipThroughBlack>},   // "Fade Out-Fade In"
    {85, RenderFade<Member::Interlace>},        // "alpha Interlace"
    {86, RenderFade<Member::FadeInterlace>},    // "Fade Interlace"
    {87, RenderFade<Member::WipeLeft>},         // "Wipe Left to Right"
    {88, RenderFade<Member::WipeRight>},        // "Wipe Right to Left"
    {89, RenderFade<Member::WipeTop>},          // "Wipe Top to Bottom"
    {90, RenderFade<Member::WipeBottom>},       // "Wipe Bottom to Top"
    {91, RenderFade<Member::DoubleLeft>},       // "Dbl Wipe Left to Right"
    {92, RenderFade<Member::DoubleRight>},      // "Dbl Wipe Right to Left"
    {93, RenderFade<Member::DoubleTop>},        // "Dbl Wipe Top to Bottom"
    {94, RenderFade<Member::DoubleBottom>},     // "Dbl Wipe Bottom to Top"
    {95, RenderFade<Member::DoorsClose>},       // "Doors Close"
    {96, RenderFade<Member::DoorsOpen>},        // "Doors Open"
};

}  // namespace
