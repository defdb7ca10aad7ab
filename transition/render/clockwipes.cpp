// Clock wipes and fans: one frame revealed through pie-shaped clips. The
// clock wipes sweep or open sectors of a circle about the frame centre (four
// workers); the fans open or close a wedge whose point lies in the middle of
// the bottom or top edge (a render function each), the two-pass ones mixing
// the frames at half opacity.
#include <array>
#include <cmath>
#include <cstdint>

#include "TransitionCatalogue.h"
#include "render/gdiframe.h"
#include "render/gdiruns.h"

namespace {

using Gdiplus::Bitmap;
using Gdiplus::GraphicsPath;
using Gdiplus::Rect;
using Gdiplus::Region;

constexpr float kTwelveOClock = -90;
constexpr float kSixOClock = 90;
constexpr int kMostSectors = 8;

// The clip of the clock-out wipes: a third of the diagonal through the first
// half, then growing to the whole diagonal. The growth, truncated, stops a
// pixel short of the diagonal when it is not a multiple of 3, which would
// leave a corner of A in the last frame; the end takes the diagonal itself.
Rect SmallCircle(const GdiScene& s) {
  const int d = RoundedDiagonal(s);
  if (s.position < s.duration / 2) return CentredSquare(s, d / 3);
  if (s.AtEnd()) return CentredSquare(s, d);
  return CentredSquare(s, Trunc((2.0 * s.p - 1.0) * d / 3.0 * 2 + d / 3));
}

// Base image A; B inside the region.
void RevealB(GdiScene& s, const Region& region) { ComposeThroughRegion(s, &s.a, s.b, region); }

// Clock wipes --------------------------------------------------------------

// Hands at 12 o'clock and every further 360 / sectors degrees, each sweeping
// through its own sector.
bool RenderClock(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool clockwise, int sectors) {
  return RunGdiTransition(frames, duration, position, [clockwise, sectors](GdiScene& s) {
    const Rect square = CentredSquare(s, RoundedDiagonal(s));
    const float sector = 360.0f / static_cast<float>(sectors);
    float sweep = static_cast<float>(double{s.p} * sector);
    if (!clockwise) sweep = -sweep;
    if (sectors == 1) return RevealB(s, PieRegion(square, kTwelveOClock, sweep));
    // The pies touch at most, so they are united apart, each flattened as
    // uniting them in one step flattens it: the same pixels for less.
    std::array<GraphicsPath, kMostSectors> pies;
    std::array<const GraphicsPath*, kMostSectors> list{};
    for (int k = 0; k < sectors; ++k) {
      pies[k].AddPie(square, static_cast<float>(k * double{sector} + kTwelveOClock), sweep);
      list[k] = &pies[k];
    }
    Region region;
    region.MakeEmpty();
    region.UniteApart(list.data(), sectors);
    RevealB(s, region);
  }, PixelClear::Covered);
}

// A hand sweeps B into the small circle by the middle, then the circle grows.
bool RenderClockOut(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool clockwise) {
  return RunGdiTransition(frames, duration, position, [clockwise](GdiScene& s) {
    float sweep = static_cast<float>(720.0 * s.p);
    if (!clockwise) sweep = -sweep;
    RevealB(s, PieRegion(SmallCircle(s), kTwelveOClock, sweep));
  }, PixelClear::Covered);
}

// A wedge about 12 o'clock (top) or 6 o'clock opening both ways.
bool RenderClockSplit(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool top) {
  return RunGdiTransition(frames, duration, position, [top](GdiScene& s) {
    float half = static_cast<float>(180.0 * s.p);
    if (!top) half = -half;
    const float start = static_cast<float>((top ? kTwelveOClock : kSixOClock) - double{half});
    RevealB(s, PieRegion(CentredSquare(s, RoundedDiagonal(s)), start, 2 * half));
  }, PixelClear::Covered);
}

// The same wedge twice as fast, whole by the middle, inside the small circle.
bool RenderClockSplitOut(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool top) {
  return RunGdiTransition(frames, duration, position, [top](GdiScene& s) {
    float half = static_cast<float>(360.0 * s.p);
    if (top) half = -half;
    const float start = static_cast<float>((top ? kTwelveOClock : kSixOClock) - double{half});
    RevealB(s, PieRegion(SmallCircle(s), start, 2 * half));
  }, PixelClear::Covered);
}

// Fans ---------------------------------------------------------------------

enum class Pivot { Bottom, Top };

// The circle about the middle of the pivot edge that reaches the far
// corners, and the wedge of half-angle `half` about straight up from the
// bottom pivot or straight down from the top one.
Region Wedge(const GdiScene& s, Pivot pivot, float half) {
  const float r2 = static_cast<float>(
      2 * std::sqrt(static_cast<float>(s.width * (s.width / 2) / 2 + s.height * s.height)));
  const int size = Trunc(r2), left = Trunc(s.width - double{r2}) / 2;
  const int top = pivot == Pivot::Bottom ? Trunc(2.0 * s.height - r2) / 2 : -s.height - Trunc(r2 - 2.0 * s.height) / 2;
  const float direction = pivot == Pivot::Bottom ? 270.0f : 90.0f;
  return PieRegion(Rect(left, top, size, size), direction - half, 2 * half);
}

// Clips to the wedge, or to the frame without it.
void ClipToWedge(GdiScene& s, const Region& wedge, bool outside) {
  if (!outside) {
    s.canvas.SetClip(&wedge, Gdiplus::CombineModeReplace);
    return;
  }
  Region rest(Rect(0, 0, s.width, s.height));
  rest.Exclude(&wedge);
  s.canvas.SetClip(&rest, Gdiplus::CombineModeReplace);
}

// Single pass: a wedge of B widening over A, or of A narrowing over B.
bool RenderFan(const tagTransitionFrames* frames, int64_t duration, int64_t position, Pivot pivot, bool narrowing) {
  return RunGdiTransition(frames, duration, position, [pivot, narrowing](GdiScene& s) {
    const float half = static_cast<float>(90.0 * (narrowing ? 1.0 - s.p : double{s.p}));
    ComposeThroughRegion(s, narrowing ? &s.b : &s.a, narrowing ? s.a : s.b, Wedge(s, pivot, half));
  }, PixelClear::Covered);
}

bool QV_STDCALL FanCloseFromBottom(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderFan(f, d, p, Pivot::Bottom, false);
}
bool QV_STDCALL FanOpenFromBottom(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderFan(f, d, p, Pivot::Bottom, true);
}
bool QV_STDCALL FanCloseFromTop(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderFan(f, d, p, Pivot::Top, true);
}
bool QV_STDCALL FanOpenFromTop(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderFan(f, d, p, Pivot::Top, false);
}

// Two passes: the wedge closes to nothing and opens again, or opens to 90
// degrees and closes again; the first frame F (A, then B from past the
// middle) and the other frame G are mixed at half opacity.
struct TwoPass {
  float half;
  Bitmap* first;
  Bitmap* other;
};

TwoPass TwoPassAt(GdiScene& s, bool closing) {
  const double p = s.p;
  double half;
  if (closing)
    half = p < 0.5 ? 90 * (1 - 2 * p) : 180 * (p - 0.5);
  else
    half = p < 0.5 ? 180 * p : 90 * (1 - 2 * (p - 0.5));
  const bool firstHalf = p <= 0.5;
  return {static_cast<float>(half), firstHalf ? &s.a : &s.b, firstHalf ? &s.b : &s.a};
}

constexpr float kHalfOpacity = 0.5f;

// F whole, then G at half opacity in its clip: every pixel opaque, F's
// colour on one side of the wedge and the half-and-half mix on the other,
// so the first frame is A and the last B for either pivot.
bool RenderFanTwoPass(const tagTransitionFrames* frames, int64_t duration, int64_t position, Pivot pivot,
                      bool closing) {
  return RunGdiTransition(frames, duration, position, [pivot, closing](GdiScene& s) {
    const TwoPass pass = TwoPassAt(s, closing);
    LayImage(s, *pass.first);
    ClipToWedge(s, Wedge(s, pivot, pass.half), closing);
    DrawImageFaded(s, *pass.other, kHalfOpacity);
  }, PixelClear::Covered);
}

bool QV_STDCALL FanCloseFromBottomTwoPass(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderFanTwoPass(f, d, p, Pivot::Bottom, true);
}
bool QV_STDCALL FanOpenFromBottomTwoPass(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderFanTwoPass(f, d, p, Pivot::Bottom, false);
}
bool QV_STDCALL FanCloseFromTopTwoPass(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderFanTwoPass(f, d, p, Pivot::Top, true);
}
bool QV_STDCALL FanOpenFromTopTwoPass(const tagTransitionFrames* f, int64_t d, int64_t p) {
  return RenderFanTwoPass(f, d, p, Pivot::Top, false);
}

const TransitionFamily kClockWipes = {
    {284, RowOf<RenderClock, true, 1>},
    {285, RowOf<RenderClock, false, 1>},
    {286, RowOf<RenderClock, true, 2>},
    {287, RowOf<RenderClock, false, 2>},
    {288, RowOf<RenderClock, true, 4>},
    {289, RowOf<RenderClock, false, 4>},
    {290, RowOf<RenderClock, true, 8>},
    {291, RowOf<RenderClock, false, 8>},
    {292, RowOf<RenderClockOut, true>},
    {293, RowOf<RenderClockOut, false>},
    {294, RowOf<RenderClockSplit, true>},
    {295, RowOf<RenderClockSplit, false>},
    {296, RowOf<RenderClockSplitOut, true>},
    {297, RowOf<RenderClockSplitOut, false>},
    {308, FanCloseFromBottom},
    {309, FanOpenFromBottom},
    {310, FanCloseFromTop},
    {311, FanOpenFromTop},
    {312, FanCloseFromBottomTwoPass},
    {313, FanOpenFromBottomTwoPass},
    {314, FanCloseFromTopTwoPass},
    {315, FanOpenFromTopTwoPass},
};

}  // namespace
