// Entrance reveals: the caption comes into view through a clip that moves
// with it (edge wipes, slats, a growing box, stepped bands, a closing
// diamond, curtains, corner and cross reveals, ellipses, pie sweeps).
#include <cstdint>
#include <initializer_list>

#include "VideoFrame.h"
#include "textframe.h"

namespace texteffect {
namespace {

// The caption rectangle R at its slide position and the progress; every
// clip is placed on R, so a direction moves the caption and its reveal
// together.
struct Reveal {
  float x, y, w, h;
  float p, q;  // q = 1 - p
  float cx() const { return x + w / 2; }
  float cy() const { return y + h / 2; }
};

Reveal RevealOf(const EnteringCaption& e) { return {e.at.X, e.at.Y, e.place.w, e.place.h, e.p, 1 - e.p}; }

// [left, right] x [top, bottom].
struct Box {
  float left, right, top, bottom;
};

// R itself, for the members that cut shapes out of it.
Box Whole(const Reveal& r) { return {r.x, r.x + r.w, r.y, r.y + r.h}; }

// Builds a clip region shape by shape; each shape is a path of its own, so
// shapes that overlap unite (or cut) instead of cancelling as figures of
// one alternate-fill path would.
class ClipRegion {
 public:
  ClipRegion() { region_.MakeEmpty(); }
  void Add(const Box& b) { Combine(b, Gdiplus::CombineModeUnion); }
  void Cut(const Box& b) { Combine(b, Gdiplus::CombineModeExclude); }
  void Add(const Gdiplus::GraphicsPath& path) { region_.Union(&path); }
  void Cut(const Gdiplus::GraphicsPath& path) { region_.Exclude(&path); }
  const Gdiplus::Region& region() const { return region_; }

 private:
  void Combine(const Box& b, Gdiplus::CombineMode mode) {
    Gdiplus::GraphicsPath path;
    AddBox(path, b.left, b.right, b.top, b.bottom);
    if (mode == Gdiplus::CombineModeUnion)
      Add(path);
    else
      Cut(path);
  }
  Gdiplus::Region region_;
};

// The factors of the pies and of "Ellipse Out" are single-precision
// constants applied in double precision.
constexpr float kPieMargin = 0.05f;
constexpr float kEllipseMargin = 0.1f;
constexpr float kEllipseGrowth = 1.2f;

// Cut in from an edge.
void BottomToTop(const Reveal& r, ClipRegion& c) { c.Add({r.x, r.x + r.w, r.y + r.h - r.h * r.p, r.y + r.h}); }
void TopToBottom(const Reveal& r, ClipRegion& c) { c.Add({r.x, r.x + r.w, r.y, r.y + r.h * r.p}); }
void LeftToRight(const Reveal& r, ClipRegion& c) { c.Add({r.x, r.x + r.w * r.p, r.y, r.y + r.h}); }
void RightToLeft(const Reveal& r, ClipRegion& c) { c.Add({r.x + r.q * r.w, r.x + r.w, r.y, r.y + r.h}); }

// Three slats, each opening from its top (or left) edge.
void Shutters(const Reveal& r, ClipRegion& c) {
  for (int k = 0; k < 3; ++k) {
    const float top = r.y + k * r.h / 3;
    c.Add({r.x, r.x + r.w, top, top + r.p * r.h / 3});
  }
}
void ShuttersHorizontal(const Reveal& r, ClipRegion& c) {
  for (int k = 0; k < 3; ++k) {
    const float left = r.x + k * r.w / 3;
    c.Add({left, left + r.p * r.w / 3, r.y, r.y + r.h});
  }
}

// A rectangle p times R's size about its centre.
void GrowingBox(const Reveal& r, ClipRegion& c) {
  c.Add({r.x + r.q * r.w / 2, r.x + (1 - r.q / 2) * r.w, r.y + r.q * r.h / 2, r.y + (1 - r.q / 2) * r.h});
}

// Three stacked bands wiping in from the right edge, each a third of the
// width behind the one above: the lower bands are not through at the end.
void Echelonment(const Reveal& r, ClipRegion& c) {
  for (int k = 0; k < 3; ++k)
    c.Add({r.x + (1 - r.p + k / 3.0f) * r.w, r.x + r.w, r.y + k * r.h / 3, r.y + (k + 1) * r.h / 3});
}

// R with a diamond cut out that closes on the centre.
void Prismatic(const Reveal& r, ClipRegion& c) {
  const Gdiplus::PointF diamond[] = {{r.cx() - r.q * r.w, r.cy()},
                                     {r.cx(), r.cy() - r.q * r.h},
                                     {r.cx() + r.q * r.w, r.cy()},
                                     {r.cx(), r.cy() + r.q * r.h}};
  Gdiplus::GraphicsPath path;
  path.AddPolygon(diamond, 4);
  c.Add(Whole(r));
  c.Cut(path);
}

// Curtains from the top and bottom edges meeting on the middle line.
void Flerry(const Reveal& r, ClipRegion& c) {
  c.Add({r.x, r.x + r.w, r.y, r.y + r.p * r.h / 2});
  c.Add({r.x, r.x + r.w, r.y + r.h - r.p * r.h / 2, r.y + r.h});
}

// R's four corners grown by s of half its width and height.
template <void (ClipRegion::*combine)(const Box&)>
void Corners(const Reveal& r, float s, ClipRegion& c) {
  const float dx = s * r.w / 2, dy = s * r.h / 2;
  const float right = r.x + r.w, bottom = r.y + r.h;
  (c.*combine)({r.x, r.x + dx, r.y, r.y + dy});
  (c.*combine)({right - dx, right, r.y, r.y + dy});
  (c.*combine)({right - dx, right, bottom - dy, bottom});
  (c.*combine)({r.x, r.x + dx, bottom - dy, bottom});
}
void CrossIn(const Reveal& r, ClipRegion& c) { Corners<&ClipRegion::Add>(r, r.p, c); }
// R less the corners with q: a cross along the middle lines that widens.
void CrossOut(const Reveal& r, ClipRegion& c) {
  c.Add(Whole(r));
  Corners<&ClipRegion::Cut>(r, r.q, c);
}

// R less the ellipse inscribed in a box that shrinks onto the centre.
void EllipseIn(const Reveal& r, ClipRegion& c) {
  const float left = r.x + r.p * r.w / 2, right = r.x + r.w - r.p * r.w / 2;
  const float top = r.y + r.p * r.h / 2, bottom = r.y + r.h - r.p * r.h / 2;
  Gdiplus::GraphicsPath path;
  path.AddEllipse(left, top, right - left, bottom - top);
  c.Add(Whole(r));
  c.Cut(path);
}

// An ellipse about the centre growing from nothing to 1.2 w x 1.2 h.
void EllipseOut(const Reveal& r, ClipRegion& c) {
  const double margin = kEllipseMargin, growth = kEllipseGrowth;
  const double left = r.x - margin * r.w + 0.6 * r.q * r.w;
  const double top = r.y - margin * r.h + 0.6 * r.q * r.h;
  Gdiplus::GraphicsPath path;
  path.AddEllipse(static_cast<float>(left), static_cast<float>(top), static_cast<float>(growth * r.p * r.w),
                  static_cast<float>(growth * r.p * r.h));
  c.Add(path);
}

// A sector of the ellipse inscribed in R grown by 5 % on every side.
void AddPie(const Reveal& r, float start, float sweep, ClipRegion& c) {
  const double margin = kPieMargin;
  Gdiplus::GraphicsPath path;
  path.AddPie(static_cast<float>(r.x - margin * r.w), static_cast<float>(r.y - margin * r.h),
              static_cast<float>(r.w + 2 * margin * r.w), static_cast<float>(r.h + 2 * margin * r.h), start, sweep);
  c.Add(path);
}
// Opens from 12 o'clock to both sides and closes at 6 o'clock.
void Fan(const Reveal& r, ClipRegion& c) { AddPie(r, 270 - 180 * r.p, 360 * r.p, c); }
// One clockwise turn from 12 o'clock.
void ClockWise(const Reveal& r, ClipRegion& c) { AddPie(r, 270, 360 * r.p, c); }

enum class Fill { Caption, Ramp };

template <void (*shape)(const Reveal&, ClipRegion&), Fill fill>
int RevealIn(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
             int64_t dur) {
  auto draw = [caption](TextStage& stage, const EnteringCaption& e) {
    ClipRegion clip;
    shape(RevealOf(e), clip);
    stage.ClipToRegion(clip.region());
    const Gdiplus::SolidBrush brush(fill == Fill::Ramp ? AlphaRamp(stage.color(), e.p) : stage.color());
    stage.Draw(caption, e.n, e.at, brush);
  };
  return DrawSliding<Slide::In>(frame, *base, caption, font, t, dur, draw);
}

// "CloseWise 2": a clockwise sweep lays the caption in at half opacity;
// from the half-way point the caption stands at alpha 127 and a second
// sweep lays it over at full opacity.
int CloseWise2(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
               int64_t dur) {
  auto draw = [caption](TextStage& stage, const EnteringCaption& e) {
    const bool second = e.p >= 0.5f;
    const int sweepAlpha = second ? 255 : 127;
    const Gdiplus::SolidBrush sweepBrush(WithAlpha(stage.color(), sweepAlpha));
    const Gdiplus::SolidBrush underBrush(WithAlpha(stage.color(), sweepAlpha / 2));
    if (second) stage.Draw(caption, e.n, e.at, underBrush);
    float sweep = 720 * e.p;
    if (sweep >= 360) sweep -= 360;
    ClipRegion clip;
    AddPie(RevealOf(e), 270, sweep, clip);
    stage.ClipToRegion(clip.region());
    stage.Draw(caption, e.n, e.at, sweepBrush);
  };
  return DrawSliding<Slide::In>(frame, *base, caption, font, t, dur, draw);
}

constexpr Fill kCaption = Fill::Caption;
constexpr Fill kRamp = Fill::Ramp;

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Entrance, 11, RevealIn<BottomToTop, kRamp>},
    {TextEffectPhase::Entrance, 12, RevealIn<TopToBottom, kRamp>},
    {TextEffectPhase::Entrance, 13, RevealIn<LeftToRight, kRamp>},
    {TextEffectPhase::Entrance, 14, RevealIn<RightToLeft, kRamp>},
    {TextEffectPhase::Entrance, 19, RevealIn<Shutters, kRamp>},
    {TextEffectPhase::Entrance, 20, RevealIn<ShuttersHorizontal, kRamp>},
    {TextEffectPhase::Entrance, 21, RevealIn<GrowingBox, kCaption>},  // "Box"
    {TextEffectPhase::Entrance, 22, RevealIn<Echelonment, kCaption>},
    {TextEffectPhase::Entrance, 23, RevealIn<Prismatic, kCaption>},
    {TextEffectPhase::Entrance, 24, RevealIn<Flerry, kCaption>},
    {TextEffectPhase::Entrance, 25, RevealIn<CrossIn, kCaption>},
    {TextEffectPhase::Entrance, 26, RevealIn<CrossOut, kCaption>},
    {TextEffectPhase::Entrance, 27, RevealIn<EllipseIn, kCaption>},
    {TextEffectPhase::Entrance, 28, RevealIn<EllipseOut, kCaption>},
    {TextEffectPhase::Entrance, 39, RevealIn<Fan, kCaption>},
    {TextEffectPhase::Entrance, 40, RevealIn<Fan, kRamp>},  // "Fan Fade in"
    {TextEffectPhase::Entrance, 41, RevealIn<ClockWise, kCaption>},
    {TextEffectPhase::Entrance, 42, CloseWise2},
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
