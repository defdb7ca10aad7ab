// Doors and page turns, a turn in depth faked with flat drawing: a frame
// swings about a vertical hinge at a frame edge, narrowed and sheared, or a
// corner of A folds back along a diagonal that sweeps across the frame.
#include <cmath>
#include <numbers>

#include "TransitionCatalogue.h"
#include "render/gdiframe.h"

namespace {

using Gdiplus::Bitmap;
using Gdiplus::Matrix;
using Gdiplus::MatrixOrderAppend;
using Gdiplus::PointF;
using Gdiplus::UnitPixel;

// The door of one call: open swings A away over B, else B swings shut
// over A. s is its width factor, c and n the cosine and sine of its turn.
struct Door {
  Bitmap* overlay = nullptr;
  float s = 0, c = 0, n = 0;
};

// Draws the base image; false when the member stops there.
bool BeginDoor(GdiScene& scene, bool open, bool earlyOut, Door* door) {
  DrawBaseImage(scene, open ? scene.b : scene.a);
  if (earlyOut && (open ? scene.AtEnd() : scene.AtStart())) return false;
  door->overlay = open ? &scene.a : &scene.b;
  door->s = open ? static_cast<float>(1.0 - scene.p) : scene.p;
  const float theta = static_cast<float>((1.0 - door->s) * std::numbers::pi / 2);
  door->c = static_cast<float>(std::cos(theta));
  door->n = static_cast<float>(std::sin(theta));
  return true;
}

// Hinge on the left edge, as the world transform: (x, y) lands at
// (s x c, y - s x n).
void SetLeftHinge(GdiScene& scene, const Door& door) {
  Matrix m;
  m.Scale(door.s, 1, MatrixOrderAppend);
  const Matrix turn(door.c, -door.n, 0, 1, 0, 0);
  m.Multiply(&turn, MatrixOrderAppend);
  scene.canvas.SetTransform(&m);
}

// Hinge on the right edge: the source part of the overlay drawn into the
// parallelogram whose right edge stays on the frame's right edge and whose
// left edge stands at width x s x c from it, raised by width x s x n.
void DrawRightHinge(GdiScene& scene, const Door& door, double width, float sx, float sw) {
  const float reach = static_cast<float>(width * door.s * door.c);
  const float rise = static_cast<float>(width * door.s * door.n);
  const float w = static_cast<float>(scene.width), h = static_cast<float>(scene.height);
  const PointF corners[3] = {{w - reach, -rise}, {w, 0}, {w - reach, h - rise}};
  scene.canvas.DrawImage(door.overlay, corners, 3, sx, 0, sw, h, UnitPixel);
}

bool RenderDoor(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool open) {
  return RunGdiTransition(frames, duration, position, [open](GdiScene& s) {
    Door door;
    if (!BeginDoor(s, open, true, &door)) return;
    SetLeftHinge(s, door);
    DrawImageAt(s, *door.overlay, 0, 0);
  }, PixelClear::Covered);
}

// Closing has no early out: at the start B is drawn at width 0.
bool RenderDoorRight(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool open) {
  return RunGdiTransition(frames, duration, position, [open](GdiScene& s) {
    Door door;
    if (!BeginDoor(s, open, open, &door)) return;
    DrawRightHinge(s, door, s.width, 0, static_cast<float>(s.width));
  }, PixelClear::Covered);
}

bool RenderTwoDoors(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool open) {
  return RunGdiTransition(frames, duration, position, [open](GdiScene& s) {
    Door door;
    if (!BeginDoor(s, open, true, &door)) return;
    SetLeftHinge(s, door);
    s.canvas.DrawImage(door.overlay, 0, 0, 0, 0, Trunc(s.width * 0.5), s.height, UnitPixel);
    s.canvas.ResetTransform();
    const float half = static_cast<float>(s.width * 0.5);
    DrawRightHinge(s, door, s.width * 0.5, half, half);
  }, PixelClear::Covered);
}

// Page turns. A corner of A and the m x m square at it fold back along the
// line through the points at distance m from the corner on its two edges.
struct PageRect {
  float x, y, w, h;
};
struct PageTurn {
  bool bFirst = false;  // B drawn under everything first
  PageRect parts[2];    // A without the square: the first drawn when W > m, the second when H > m
  float reflect[6];     // across the fold line: m11, m12, m21, m22, dx, dy
  PageRect flap;        // the part of A folded over
  PointF flapAt;        // where the flap is drawn before the reflection
  PointF triangle[3];   // the corner side of the fold line, where B shows
};

// The page turn of one corner at fold distance m in a w x h frame.
using PageLayout = PageTurn (*)(float m, float w, float h);

PageTurn TopLeftPage(float m, float w, float h) {
  return {.parts = {{m, 0, w - m, h}, {0, m, m, h - m}},
          .reflect = {0, -1, -1, 0, m, m},
          .flap = {0, 0, m, m},
          .flapAt = {0, 0},
          .triangle = {{0, 0}, {m, 0}, {0, m}}};
}
// The flap shows A's top-left square, mirrored at the top-right corner.
PageTurn TopRightPage(float m, float w, float h) {
  return {.bFirst = true,
          .parts = {{0, 0, w - m, h}, {w - m, m, m, h - m}},
          .reflect = {0, 1, 1, 0, w - m, m - w},
          .flap = {0, 0, m, m},
          .flapAt = {w - m, 0},
          .triangle = {{w - m, 0}, {w, 0}, {w, m}}};
}
PageTurn BottomLeftPage(float m, float w, float h) {
  return {.parts = {{m, 0, w - m, h}, {0, 0, m, h - m}},
          .reflect = {0, 1, 1, 0, m - h, h - m},
          .flap = {0, h - m, m, m},
          .flapAt = {0, h - m},
          .triangle = {{0, h}, {m, h}, {0, h - m}}};
}
PageTurn BottomRightPage(float m, float w, float h) {
  return {.parts = {{0, 0, w - m, h}, {w - m, 0, m, h - m}},
          .reflect = {0, -1, -1, 0, w + h - m, w + h - m},
          .flap = {w - m, h - m, m, m},
          .flapAt = {w - m, h - m},
          .triangle = {{w - m, h}, {w, h}, {w, h - m}}};
}

void DrawPart(GdiScene& s, const PageRect& r, PointF at) {
  s.canvas.DrawImage(&s.a, at.X, at.Y, r.x, r.y, r.w, r.h, UnitPixel);
}

bool RenderPageTurn(const tagTransitionFrames* frames, int64_t duration, int64_t position, PageLayout layout) {
  return RunGdiTransition(frames, duration, position, [layout](GdiScene& s) {
    if (s.AtEnd()) {
      DrawBaseImage(s, s.b);
      return;
    }
    const float m = static_cast<float>(s.p * static_cast<double>(s.width + s.height));
    const PageTurn page = layout(m, static_cast<float>(s.width), static_cast<float>(s.height));
    if (page.bFirst) DrawBaseImage(s, s.b);
    if (s.width > m) DrawPart(s, page.parts[0], {page.parts[0].x, page.parts[0].y});
    if (s.height > m) DrawPart(s, page.parts[1], {page.parts[1].x, page.parts[1].y});
    const float* r = page.reflect;
    const Matrix reflection(r[0], r[1], r[2], r[3], r[4], r[5]);
    s.canvas.SetTransform(&reflection);
    DrawPart(s, page.flap, page.flapAt);
    s.canvas.ResetTransform();
    Gdiplus::GraphicsPath triangle;
    triangle.AddPolygon(page.triangle, 3);
    const Gdiplus::Region corner(&triangle);
    s.canvas.SetClip(&corner, Gdiplus::CombineModeReplace);
    DrawImageAt(s, s.b, 0, 0);
  }, layout == TopRightPage ? PixelClear::Covered : PixelClear::Cleared);
}

const TransitionFamily kDoors = {
    {246, RowOf<RenderPageTurn, TopLeftPage>},
    {247, RowOf<RenderPageTurn, TopRightPage>},
    {248, RowOf<RenderPageTurn, BottomLeftPage>},
    {249, RowOf<RenderPageTurn, BottomRightPage>},
    {262, RowOf<RenderDoor, true>},
    {263, RowOf<RenderDoor, false>},
    {264, RowOf<RenderDoorRight, true>},
    {265, RowOf<RenderDoorRight, false>},
    {266, RowOf<RenderTwoDoors, true>},
    {267, RowOf<RenderTwoDoors, false>},
};

}  // namespace
