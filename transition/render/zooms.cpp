// Zooms and rotations: one whole frame scaled about the frame centre (and
// faded), turned about the bottom-left corner, or spun while it scales.
// Three workers; each catalogue row calls one with its constants.
#include "TransitionCatalogue.h"
#include "render/gdiframe.h"

namespace {

using Gdiplus::Matrix;
using Gdiplus::MatrixOrderAppend;
using Gdiplus::PointF;

// zoomIn: A shrinks over B (else B grows over A). fade: the overlay also
// fades and starts from twice its size.
bool RenderZoom(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool zoomIn, bool fade) {
  return RunGdiTransition(frames, duration, position, [zoomIn, fade](GdiScene& s) {
    DrawBaseImage(s, zoomIn ? s.b : s.a);
    if (zoomIn ? s.AtEnd() : s.AtStart()) return;
    const double p = s.p;
    const float z = static_cast<float>(fade ? 2.0 - p : zoomIn ? 1.0 - p : p);
    const float alpha = static_cast<float>(!fade ? 1.0 : zoomIn ? 1.0 - p : p);
    const double l = (1.0 - z) * 0.5;
    s.canvas.TranslateTransform(static_cast<float>(Trunc(l * s.width)), static_cast<float>(Trunc(l * s.height)));
    s.canvas.ScaleTransform(z, z, Gdiplus::MatrixOrderPrepend);
    DrawImageFaded(s, zoomIn ? s.a : s.b, alpha);
  }, PixelClear::Covered);
}

// Turns a frame about the bottom-left corner by up to a quarter turn:
// incoming = 0, A turns away over B (counter-clockwise unless sign);
// incoming = 1, B turns into place over A (from clockwise unless sign).
bool RenderRotate(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool incoming,
                  bool sign) {
  return RunGdiTransition(frames, duration, position, [incoming, sign](GdiScene& s) {
    DrawBaseImage(s, incoming ? s.a : s.b);
    const double turn = incoming ? 90.0 * (1.0 - s.p) : 90.0 * s.p;
    const bool negate = incoming ? sign : !sign;
    Matrix m;
    m.RotateAt(static_cast<float>(negate ? -turn : turn), PointF(0, static_cast<float>(s.height)), MatrixOrderAppend);
    s.canvas.SetTransform(&m);
    DrawImageAt(s, incoming ? s.b : s.a, 0, 0);
  }, PixelClear::Covered);
}

// Turns and scales a frame about the frame centre: A spins clockwise down
// to nothing, or B spins in from a whole turn counter-clockwise.
bool RenderRotateZoom(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool grow) {
  return RunGdiTransition(frames, duration, position, [grow](GdiScene& s) {
    DrawBaseImage(s, grow ? s.a : s.b);
    if (grow ? s.AtStart() : s.AtEnd()) return;
    const float z = grow ? s.p : static_cast<float>(1.0 - s.p);
    const double angle = grow ? 360.0 * (1.0 - z) : -360.0 * (1.0 - z);
    const PointF centre(static_cast<float>(0.5 * s.width), static_cast<float>(0.5 * s.height));
    Matrix turn, scale;
    turn.RotateAt(static_cast<float>(-angle), centre, MatrixOrderAppend);
    scale.Scale(z, z, MatrixOrderAppend);
    scale.Translate(static_cast<float>(Trunc(0.5 * s.width * (1.0 - z))),
                    static_cast<float>(Trunc(0.5 * s.height * (1.0 - z))), MatrixOrderAppend);
    turn.Multiply(&scale, MatrixOrderAppend);
    s.canvas.SetTransform(&turn);
    DrawImageAt(s, grow ? s.b : s.a, 0, 0);
  }, PixelClear::Covered);
}

const TransitionFamily kZooms = {
    {228, RowOf<RenderZoom, true, false>},
    {229, RowOf<RenderZoom, true, true>},
    {230, RowOf<RenderZoom, false, false>},
    {231, RowOf<RenderZoom, false, true>},
    {250, RowOf<RenderRotate, false, false>},
    {251, RowOf<RenderRotate, false, true>},
    {252, RowOf<RenderRotate, true, false>},
    {253, RowOf<RenderRotate, true, true>},
    {260, RowOf<RenderRotateZoom, false>},
    {261, RowOf<RenderRotateZoom, true>},
};

}  // namespace
