// Exits under a changing transform: a shear that slants the caption off to
// the left, squeezes to its left edge or centre line, a shrink to its
// centre, a stretch, a spinning shrink toward its top-left corner, a
// squeeze-and-spin, a float off toward the top right and a throw to the
// right edge and back.
#include <cstdint>

#include "VideoFrame.h"
#include "textframe.h"

namespace texteffect {
namespace {

// Below this scale a squeezed caption's position is no longer divided by
// it, and the spinning shrinks stop drawing.
constexpr float kLeastScale = 0.01f;

enum class Fill { Caption, Faded };

Gdiplus::ARGB BrushColor(Fill fill, uint32_t color, float p) {
  return fill == Fill::Faded ? AlphaRamp(color, 1 - p) : color;
}

// Sets a matrix as the world transform.
void SetTransform(TextStage& stage, const Gdiplus::Matrix& matrix) {
  stage.Check(stage.graphics().SetTransform(&matrix));
}

// A rotation by `degrees` (clockwise on the frame) about a centre.
void SetRotation(TextStage& stage, float degrees, Gdiplus::PointF centre) {
  Gdiplus::Matrix matrix;
  matrix.RotateAt(degrees, centre);
  SetTransform(stage, matrix);
}

// "Shear": each row of the caption moves left by 5 p times its distance
// from the frame's top edge while the caption fades.
int Shear(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
          int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    SetTransform(stage, Gdiplus::Matrix(1, 0, -5 * e.p, 1, 0, 0));
    const Gdiplus::SolidBrush brush(BrushColor(Fill::Faded, stage.color(), e.p));
    stage.Draw(caption, e.n, e.at, brush);
  });
}

// The squeezes, the zoom and the stretch: a scale about the frame's origin
// and a draw position that the scale brings back onto the caption.
struct Squeeze {
  float sx, sy;  // scale
  float x, y;    // where the scaled caption's top-left lands
};

// "Shrink": q w wide with its left edge at x.
Squeeze ToLeftEdge(const EnteringCaption& e) { return {1 - e.p, 1, e.at.X, e.at.Y}; }

// "Shrink Center": q w wide, centred on the caption's centre.
Squeeze ToCentreLine(const EnteringCaption& e) { return {1 - e.p, 1, e.at.X + e.p * e.place.w / 2, e.at.Y}; }

// "Zoom Out 2": q times its size about its centre.
Squeeze ToCentre(const EnteringCaption& e) {
  return {1 - e.p, 1 - e.p, e.at.X + e.p * e.place.w / 2, e.at.Y + e.p * e.place.h / 2};
}

// "Companding": stretched to (1 + p) w about its centre.
Squeeze Stretched(const EnteringCaption& e) { return {1 + e.p, 1, e.at.X - e.p * e.place.w / 2, e.at.Y}; }

// The position is divided by the scale only while the scale can carry it:
// the last sliver is drawn at the scale times its position.
float Unscaled(float position, float scale) { return scale >= kLeastScale ? position / scale : position; }

void DrawSqueezed(TextStage& stage, const WCHAR* caption, const EnteringCaption& e, const Squeeze& s, Fill fill) {
  stage.Check(stage.graphics().ScaleTransform(s.sx, s.sy));
  const Gdiplus::SolidBrush brush(BrushColor(fill, stage.color(), e.p));
  stage.Draw(caption, e.n, {Unscaled(s.x, s.sx), Unscaled(s.y, s.sy)}, brush);
}

template <Squeeze (*layout)(const EnteringCaption&), Fill fill>
int Squeezed(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
             int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    DrawSqueezed(stage, caption, e, layout(e), fill);
  });
}

// "Rotate Size Out": q times its size with its top-left corner held at the
// slide position, turning once clockwise about its own centre (the angle
// runs from -360 to 0); the last sliver is not drawn.
template <Fill fill>
int RotateSizeOut(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font,
                  int64_t t, int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    const float q = 1 - e.p;
    if (q < kLeastScale) return;
    const Gdiplus::PointF at(e.at.X / q, e.at.Y / q);
    // Turned about its centre first, then scaled toward the frame's origin.
    SetRotation(stage, -360 * q, {at.X + e.place.w / 2, at.Y + e.place.h / 2});
    stage.Check(stage.graphics().ScaleTransform(q, q, Gdiplus::MatrixOrderAppend));
    const Gdiplus::SolidBrush brush(BrushColor(fill, stage.color(), e.p));
    stage.Draw(caption, e.n, at, brush);
  });
}

// "Spin": narrows like a turning coin to half its width, then, from just
// past the middle, its top-left corner stands at the former centre and
// travels right to the frame's right edge less its width and up to 0.9 of
// the centre's height, turning a quarter counter-clockwise about that
// corner; it fades throughout.
int Spin(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
         int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    if (e.p <= 0.5f) {
      DrawSqueezed(stage, caption, e, ToCentreLine(e), Fill::Faded);
      return;
    }
    const float r = e.p - 0.5f;
    const float cx = e.at.X + e.place.w / 2, cy = e.at.Y + e.place.h / 2;
    const Gdiplus::PointF corner(cx + 2 * r * (stage.width() - e.place.w - cx), cy * (1 - r / 5));
    SetRotation(stage, -180 * r, corner);
    const Gdiplus::SolidBrush brush(BrushColor(Fill::Faded, stage.color(), e.p));
    stage.Draw(caption, e.n, corner, brush);
  });
}

// "Float": drifts down and left by a quarter width and a height, then rises
// to the frame's top edge while it moves the frame's width less its own to
// the right, turning a quarter counter-clockwise about its top-left corner
// and fading out.
int Float(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
          int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    const float w = e.place.w, h = e.place.h;
    const Gdiplus::SolidBrush brush(WithAlpha(stage.color(), e.p < 0.5f ? 255 : Trunc(2 * (1 - e.p) * 255)));
    if (e.p <= 0.5f) {
      stage.Draw(caption, e.n, {e.at.X - e.p * w / 2, e.at.Y + 2 * e.p * h}, brush);
      return;
    }
    const float r = e.p - 0.5f;
    const Gdiplus::PointF corner(e.at.X - w / 4 + 2 * r * (stage.width() - w), (e.at.Y + h) * (1 - 2 * r));
    SetRotation(stage, -180 * r, corner);
    stage.Draw(caption, e.n, corner, brush);
  });
}

// "Throw": turns a quarter clockwise about its centre while it flies right
// until its unturned box would touch the frame's right edge, at half time;
// then, still turned, flies back while it fades out.
int Throw(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
          int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    const float travel = stage.width() - e.place.w - e.at.X;
    const bool out = e.p < 0.5f;
    const float angle = out ? 180 * e.p : 90;
    const float shift = out ? 2 * e.p * travel : (2 - 2 * e.p) * travel;
    Gdiplus::Matrix matrix;
    matrix.RotateAt(angle, {e.at.X + e.place.w / 2, e.at.Y + e.place.h / 2});
    matrix.Translate(shift, 0, Gdiplus::MatrixOrderAppend);
    SetTransform(stage, matrix);
    const Gdiplus::SolidBrush brush(WithAlpha(stage.color(), out ? 255 : Trunc((2 - 2 * e.p) * 255)));
    stage.Draw(caption, e.n, e.at, brush);
  });
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Exit, 100, Shear},
    {TextEffectPhase::Exit, 32, Squeezed<ToLeftEdge, Fill::Caption>},     // "Shrink"
    {TextEffectPhase::Exit, 33, Squeezed<ToLeftEdge, Fill::Faded>},       // "Fade Shrink"
    {TextEffectPhase::Exit, 34, Squeezed<ToCentreLine, Fill::Caption>},   // "Shrink Center"
    {TextEffectPhase::Exit, 35, Squeezed<ToCentreLine, Fill::Faded>},     // "Fade Shrink Center"
    {TextEffectPhase::Exit, 18, Squeezed<ToCentre, Fill::Caption>},       // "Zoom Out 2"
    {TextEffectPhase::Exit, 19, Squeezed<ToCentre, Fill::Faded>},         // "Zoom Fade Out 2"
    {TextEffectPhase::Exit, 40, Squeezed<Stretched, Fill::Faded>},        // "Companding"
    {TextEffectPhase::Exit, 37, RotateSizeOut<Fill::Caption>},
    {TextEffectPhase::Exit, 38, RotateSizeOut<Fill::Faded>},
    {TextEffectPhase::Exit, 55, Spin},
    {TextEffectPhase::Exit, 36, Float},
    {TextEffectPhase::Exit, 31, Throw},
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
