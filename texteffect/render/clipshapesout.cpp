// Exits through a shrinking clip: cuts from one edge, shutters, a closing
// box, stepped bands, a diamond, a split along the middle, a thinning cross
// and shrinking corners, ellipses, and pie sweeps around the caption's
// centre. Every shape is placed on the caption's exit slide position, so a
// direction set on the phase carries the caption out while it is hidden.
#include <cstdint>

#include "VideoFrame.h"
#include "textframe.h"

namespace texteffect {
namespace {

// The factors of the ellipse and pie shapes, held in single precision and
// used in double arithmetic.
constexpr double kPieMargin = 0.05f;
constexpr double kEllipseMargin = 0.1f;
constexpr double kEllipseSize = 1.2f;

// The caption rectangle R at its slide position, and the progress.
struct Shape {
  float x, y, w, h, p;
  float q() const { return 1 - p; }
  float cx() const { return x + w / 2; }
  float cy() const { return y + h / 2; }
};

Shape ShapeOf(const EnteringCaption& e) { return {e.at.X, e.at.Y, e.place.w, e.place.h, e.p}; }

// Adds a path's area to a region, or takes it out.
enum class Op { Add, Remove };

void Combine(Gdiplus::Region& into, Op op, const Gdiplus::GraphicsPath& path) {
  const Gdiplus::Region shape(&path);
  if (op == Op::Add)
    into.Union(&shape);
  else
    into.Exclude(&shape);
}

// The polygon [left, right] x [top, bottom] (corners in that order, so
// either pair may be reversed), with a path of its own.
void CombineBox(Gdiplus::Region& into, Op op, float left, float right, float top, float bottom) {
  const Gdiplus::PointF corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  Gdiplus::GraphicsPath path;
  path.AddPolygon(corners, 4);
  Combine(into, op, path);
}

// The ellipse inscribed in R grown by a tenth of its size on every side,
// scaled by `scale` about R's centre.
void CombineEllipse(Gdiplus::Region& into, Op op, const Shape& s, float scale) {
  const double size = kEllipseSize * scale;
  const double left = s.x - kEllipseMargin * s.w + kEllipseSize / 2 * (1 - scale) * s.w;
  const double top = s.y - kEllipseMargin * s.h + kEllipseSize / 2 * (1 - scale) * s.h;
  Gdiplus::GraphicsPath path;
  path.AddEllipse(static_cast<float>(left), static_cast<float>(top), static_cast<float>(size * s.w),
                  static_cast<float>(size * s.h));
  Combine(into, op, path);
}

// ---- Clip regions of the cut, band and mask members (r starts empty) ----

void CutBottomToTop(Gdiplus::Region& r, const Shape& s) {
  CombineBox(r, Op::Add, s.x, s.x + s.w, s.y, s.y + s.q() * s.h);
}

void CutTopToBottom(Gdiplus::Region& r, const Shape& s) {
  CombineBox(r, Op::Add, s.x, s.x + s.w, s.y + s.p * s.h, s.y + s.h);
}

void CutRightToLeft(Gdiplus::Region& r, const Shape& s) {
  CombineBox(r, Op::Add, s.x, s.x + s.q() * s.w, s.y, s.y + s.h);
}

void CutLeftToRight(Gdiplus::Region& r, const Shape& s) {
  CombineBox(r, Op::Add, s.x + s.p * s.w, s.x + s.w, s.y, s.y + s.h);
}

// Three horizontal slats, each closing upwards to its top edge.
void Shutters(Gdiplus::Region& r, const Shape& s) {
  for (int k = 0; k < 3; ++k) {
    const float top = s.y + k * s.h / 3;
    CombineBox(r, Op::Add, s.x, s.x + s.w, top, top + s.q() * s.h / 3);
  }
}

// Three vertical slats, each closing leftwards to its left edge.
void ShuttersHorizontal(Gdiplus::Region& r, const Shape& s) {
  for (int k = 0; k < 3; ++k) {
    const float left = s.x + k * s.w / 3;
    CombineBox(r, Op::Add, left, left + s.q() * s.w / 3, s.y, s.y + s.h);
  }
}

// A box of q times R's size about its centre.
void Box(Gdiplus::Region& r, const Shape& s) {
  CombineBox(r, Op::Add, s.x + s.p * s.w / 2, s.x + (1 - s.p / 2) * s.w, s.y + s.p * s.h / 2,
             s.y + (1 - s.p / 2) * s.h);
}

// Three stacked bands wiped rightwards, each lower one a third of w ahead;
// a band whose left bound passes R's right edge holds nothing of it.
void Cascade(Gdiplus::Region& r, const Shape& s) {
  for (int k = 0; k < 3; ++k)
    CombineBox(r, Op::Add, s.x + (s.p + k / 3.0f) * s.w, s.x + s.w, s.y + k * s.h / 3, s.y + (k + 1) * s.h / 3);
}

// A diamond whose edges pass through R's corners at the start, closing on
// the centre.
void Prismatic(Gdiplus::Region& r, const Shape& s) {
  const float q = s.q();
  const Gdiplus::PointF corners[] = {
      {s.cx() - q * s.w, s.cy()}, {s.cx(), s.cy() - q * s.h}, {s.cx() + q * s.w, s.cy()}, {s.cx(), s.cy() + q * s.h}};
  Gdiplus::GraphicsPath path;
  path.AddPolygon(corners, 4);
  Combine(r, Op::Add, path);
}

// The caption parts along its middle line; both halves withdraw outwards.
void Cutaway(Gdiplus::Region& r, const Shape& s) {
  CombineBox(r, Op::Add, s.x, s.x + s.w, s.y, s.y + s.q() * s.h / 2);
  CombineBox(r, Op::Add, s.x, s.x + s.w, s.y + s.h - s.q() * s.h / 2, s.y + s.h);
}

// The four corner boxes of a / 2 times R's size each.
void Corners(Gdiplus::Region& r, Op op, const Shape& s, float a) {
  const float cw = a * s.w / 2, ch = a * s.h / 2;
  const float right = s.x + s.w, bottom = s.y + s.h;
  CombineBox(r, op, s.x, s.x + cw, s.y, s.y + ch);
  CombineBox(r, op, right - cw, right, s.y, s.y + ch);
  CombineBox(r, op, right - cw, right, bottom - ch, bottom);
  CombineBox(r, op, s.x, s.x + cw, bottom - ch, bottom);
}

// R less four growing corners: a cross along the middle lines that thins.
void CrossIn(Gdiplus::Region& r, const Shape& s) {
  CombineBox(r, Op::Add, s.x, s.x + s.w, s.y, s.y + s.h);
  Corners(r, Op::Remove, s, s.p);
}

// Four corner pieces that tile R at the start and shrink into its corners.
void CrossOut(Gdiplus::Region& r, const Shape& s) { Corners(r, Op::Add, s, s.q()); }

// An ellipse about the centre shrinking from 1.2 times R's size.
void EllipseIn(Gdiplus::Region& r, const Shape& s) { CombineEllipse(r, Op::Add, s, s.q()); }

// R less an elliptic hole about the centre growing to 1.2 times R's size.
void EllipseOut(Gdiplus::Region& r, const Shape& s) {
  CombineBox(r, Op::Add, s.x, s.x + s.w, s.y, s.y + s.h);
  CombineEllipse(r, Op::Remove, s, s.p);
}

// The members whose clip is one region replacing any clip; all draw with
// the caption brush.
template <void (*clip)(Gdiplus::Region&, const Shape&)>
int Conceal(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
            int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    Gdiplus::Region region;
    region.MakeEmpty();
    clip(region, ShapeOf(e));
    stage.Check(stage.graphics().SetClip(&region, Gdiplus::CombineModeReplace));
    const Gdiplus::SolidBrush brush(stage.color());
    stage.Draw(caption, e.n, e.at, brush);
  });
}

// ---- Pie members: the caption shows outside a pie that grows ----

// The pie of the ellipse inscribed in R grown by 5 % of its size on every
// side, from `start` over `sweep` degrees (clockwise on the frame), set as
// the clip by `mode`: Replace shows the inside, Exclude on the unclipped
// graphics the outside.
void ClipToPie(TextStage& stage, const Shape& s, float start, float sweep, Gdiplus::CombineMode mode) {
  Gdiplus::GraphicsPath path;
  path.AddPie(static_cast<float>(s.x - kPieMargin * s.w), static_cast<float>(s.y - kPieMargin * s.h),
              static_cast<float>(s.w + 2 * kPieMargin * s.w), static_cast<float>(s.h + 2 * kPieMargin * s.h), start,
              sweep);
  const Gdiplus::Region pie(&path);
  stage.Check(stage.graphics().SetClip(&pie, mode));
}

// "Fan" and "Fan Fade in": a gap opens from 12 o'clock to both sides and
// has taken the whole ellipse at 6 o'clock at the end. "ClockWise": a clock
// hand turning once from 12 o'clock.
enum class Sweep { Fan, FanFade, Clock };

template <Sweep sweep>
int PieSweep(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
             int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    const float start = sweep == Sweep::Clock ? 270 : 270 - 180 * e.p;
    ClipToPie(stage, ShapeOf(e), start, 360 * e.p, Gdiplus::CombineModeExclude);
    const Gdiplus::SolidBrush brush(sweep == Sweep::FanFade ? AlphaRamp(stage.color(), 1 - e.p) : stage.color());
    stage.Draw(caption, e.n, e.at, brush);
  });
}

// "CloseWise 2": a first clockwise sweep from 12 o'clock turns the caption
// half transparent, a second one wipes the half-transparent caption away.
int CloseWise2(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
               int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    const Shape s = ShapeOf(e);
    const Gdiplus::SolidBrush full(stage.color());
    const Gdiplus::SolidBrush half(WithAlpha(stage.color(), 127));
    float swept = 720 * e.p;
    if (swept >= 360) swept -= 360;
    if (e.p < 0.5f) {
      ClipToPie(stage, s, 270, swept, Gdiplus::CombineModeReplace);
      stage.Draw(caption, e.n, e.at, half);
      stage.Check(stage.graphics().ResetClip());
      ClipToPie(stage, s, 270, swept, Gdiplus::CombineModeExclude);
      stage.Draw(caption, e.n, e.at, full);
    } else {
      ClipToPie(stage, s, 270, swept, Gdiplus::CombineModeExclude);
      stage.Draw(caption, e.n, e.at, half);
    }
  });
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Exit, 11, Conceal<CutBottomToTop>},
    {TextEffectPhase::Exit, 12, Conceal<CutTopToBottom>},
    {TextEffectPhase::Exit, 13, Conceal<CutRightToLeft>},
    {TextEffectPhase::Exit, 14, Conceal<CutLeftToRight>},
    {TextEffectPhase::Exit, 21, Conceal<Shutters>},
    {TextEffectPhase::Exit, 22, Conceal<ShuttersHorizontal>},
    {TextEffectPhase::Exit, 23, Conceal<Box>},
    {TextEffectPhase::Exit, 24, Conceal<Cascade>},
    {TextEffectPhase::Exit, 25, Conceal<Prismatic>},
    {TextEffectPhase::Exit, 26, Conceal<Cutaway>},
    {TextEffectPhase::Exit, 27, Conceal<CrossIn>},
    {TextEffectPhase::Exit, 28, Conceal<CrossOut>},
    {TextEffectPhase::Exit, 29, Conceal<EllipseIn>},
    {TextEffectPhase::Exit, 30, Conceal<EllipseOut>},
    {TextEffectPhase::Exit, 41, PieSweep<Sweep::Fan>},
    {TextEffectPhase::Exit, 42, PieSweep<Sweep::FanFade>},     // "Fan Fade in"
    {TextEffectPhase::Exit, 43, PieSweep<Sweep::Clock>},       // "ClockWise"
    {TextEffectPhase::Exit, 44, CloseWise2},
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
