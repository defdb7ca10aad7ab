// Entrance transforms: the caption straightens from a shear, spins, is
// squeezed from double width, thrown towards the right edge and back,
// grows from a line or a point, or floats down from the top with a turn.
#include <cstdint>

#include "VideoFrame.h"
#include "textframe.h"

namespace texteffect {
namespace {

// A member's pose at the caption's progress: fills the world transform
// (given as the identity) and gives the point the caption is drawn at.
using Pose = Gdiplus::PointF (*)(const EnteringCaption& e, Gdiplus::Matrix& m);

// The brush's colour at p.
using Fill = Gdiplus::ARGB (*)(uint32_t color, float p);

Gdiplus::ARGB OwnColour(uint32_t color, float) { return color; }

// "Throw" and "Float": twice as fast as the alpha ramp, opaque from half-way.
Gdiplus::ARGB FastRamp(uint32_t color, float p) { return WithAlpha(color, p <= 0.5f ? Trunc(2.0 * p * 255) : 255); }

Gdiplus::PointF Centre(const EnteringCaption& e) { return {e.at.X + e.place.w / 2, e.at.Y + e.place.h / 2}; }

// Each row slanted left by five times its distance from the frame's top
// edge at the start, upright at the end.
Gdiplus::PointF Shear(const EnteringCaption& e, Gdiplus::Matrix& m) {
  m.Shear(-5 * (1 - e.p), 0);
  return e.at;
}

// One counter-clockwise turn about the caption's centre.
Gdiplus::PointF Spin(const EnteringCaption& e, Gdiplus::Matrix& m) {
  m.RotateAt(-360 * e.p, Centre(e));
  return e.at;
}

// The scales act about the frame's origin, so the draw positions divide by
// the scale to land the caption where it belongs.

// Centred on the caption's centre, squeezed from twice its width.
Gdiplus::PointF Compress(const EnteringCaption& e, Gdiplus::Matrix& m) {
  const float s = 2 - e.p;
  m.Scale(s, 1);
  return {(e.at.X - (1 - e.p) * e.place.w / 2) / s, e.at.Y};
}

// Grows to the right from a vertical line at the caption's left edge.
Gdiplus::PointF GrowRight(const EnteringCaption& e, Gdiplus::Matrix& m) {
  m.Scale(e.p, 1);
  return {e.at.X / e.p, e.at.Y};
}

// Grows to both sides from the caption's centre line.
Gdiplus::PointF GrowFromCentre(const EnteringCaption& e, Gdiplus::Matrix& m) {
  m.Scale(e.p, 1);
  return {(e.at.X + (1 - e.p) * e.place.w / 2) / e.p, e.at.Y};
}

// Turns once counter-clockwise about its own centre while it grows from a
// point at the caption's centre: turned first, then scaled.
Gdiplus::PointF SpinGrow(const EnteringCaption& e, Gdiplus::Matrix& m) {
  const float q = 1 - e.p, w = e.place.w, h = e.place.h;
  const Gdiplus::PointF at{(e.at.X + q * w / 2) / e.p, (e.at.Y + q * h / 2) / e.p};
  m.RotateAt(-360 * e.p, {at.X + w / 2, at.Y + h / 2});
  m.Scale(e.p, e.p, Gdiplus::MatrixOrderAppend);
  return at;
}

// Turned a quarter clockwise, flies right until its unturned box would
// touch the frame's right edge (half-way), then flies back upright. A
// caption standing past that point flies left; one touching it only turns.
Gdiplus::PointF Throw(const EnteringCaption& e, Gdiplus::Matrix& m) {
  const float travel = e.place.W - e.place.w - e.at.X;
  const float back = 2 - 2 * e.p;
  const bool out = e.p < 0.5f;
  m.RotateAt(out ? 90.0f : 90 * back, Centre(e));
  m.Translate(out ? 2 * e.p * travel : back * travel, 0, Gdiplus::MatrixOrderAppend);
  return e.at;
}

// Drifts down and left from the frame's top edge, turning upright about its
// top-left corner, to a quarter width left of and one height below its
// place (half-way), then rises into place.
Gdiplus::PointF Float(const EnteringCaption& e, Gdiplus::Matrix& m) {
  const float x = e.at.X, y = e.at.Y, w = e.place.w, h = e.place.h;
  if (e.p >= 0.5f) {
    const float r = 2 - 2 * e.p;
    return {x - r * w / 4, y + r * h};
  }
  const float i = 0.5f - e.p;
  const Gdiplus::PointF at{x - w / 4 + 2 * i * (e.place.W - w), (y + h) * 2 * e.p};
  m.RotateAt(-180 * i, at);
  return at;
}

// The members that divide by the progress show nothing before it reaches
// 0.01 (single precision).
enum class Start { AtOnce, AfterOnePercent };

template <Pose pose, Fill fill, Start start = Start::AtOnce>
int TransformIn(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
                int64_t dur) {
  auto draw = [caption](TextStage& stage, const EnteringCaption& e) {
    if (start == Start::AfterOnePercent && e.p < 0.01f) return;
    Gdiplus::Matrix m;
    const Gdiplus::PointF at = pose(e, m);
    // A transform that cannot be set still lets the caption draw; the
    // result tells the failure.
    stage.Check(stage.graphics().SetTransform(&m));
    const Gdiplus::SolidBrush brush(fill(stage.color(), e.p));
    stage.Draw(caption, e.n, at, brush);
  };
  return DrawSliding<Slide::In>(frame, *base, caption, font, t, dur, draw);
}

constexpr Start kLate = Start::AfterOnePercent;

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Entrance, 29, TransformIn<Throw, FastRamp>},
    {TextEffectPhase::Entrance, 30, TransformIn<GrowRight, OwnColour, kLate>},       // "Shrink"
    {TextEffectPhase::Entrance, 31, TransformIn<GrowRight, AlphaRamp, kLate>},       // "Shrink Fade In"
    {TextEffectPhase::Entrance, 32, TransformIn<GrowFromCentre, OwnColour, kLate>},  // "Shrink Center"
    {TextEffectPhase::Entrance, 33, TransformIn<GrowFromCentre, AlphaRamp, kLate>},  // "Shrink Center Fade In"
    {TextEffectPhase::Entrance, 34, TransformIn<Float, FastRamp>},
    {TextEffectPhase::Entrance, 35, TransformIn<SpinGrow, OwnColour, kLate>},  // "Rotate Size In"
    {TextEffectPhase::Entrance, 36, TransformIn<SpinGrow, AlphaRamp, kLate>},  // "Rotate Fade Size In"
    {TextEffectPhase::Entrance, 37, TransformIn<Spin, AlphaRamp>},             // "Rotate Fade In"
    {TextEffectPhase::Entrance, 38, TransformIn<Compress, AlphaRamp>},         // "Compressing"
    {TextEffectPhase::Entrance, 43, TransformIn<Shear, OwnColour>},
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
