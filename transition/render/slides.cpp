// Slides, pushes and crushes: one whole frame moves in over the other, both
// move together, or one is squeezed against an edge or scaled toward a
// corner. Five workers; each catalogue row calls one with its constants.
#include "TransitionCatalogue.h"
#include "render/gdiframe.h"

namespace {

// Directions (slides, pushes): the side B enters from.
enum Direction { kFromLeft = 0, kFromRight = 1, kFromTop = 2, kFromBottom = 3 };
// Sides (crushes): the edge the squeezed frame keeps.
enum Side { kLeftEdge = 0, kRightEdge = 1, kTopEdge = 2, kBottomEdge = 3 };
// Corners: bit 0 a right corner, bit 1 a bottom corner.
enum Corner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

bool IsRight(int corner) { return (corner & 1) != 0; }
bool IsBottom(int corner) { return corner / 2 == 1; }

struct Offset {
  int dx = 0, dy = 0;
};

// Where B stands while it slides in: one frame beyond its side at p = 0, in
// place at p = 1.
Offset SlideOffset(const GdiScene& s, int direction) {
  const double k = s.p - 1.0;
  switch (direction) {
    case kFromLeft: return {Trunc(k * s.width), 0};
    case kFromRight: return {-Trunc(k * s.width), 0};
    case kFromTop: return {0, Trunc(k * s.height)};
    default: return {0, -Trunc(k * s.height)};
  }
}

bool RenderSlide(const tagTransitionFrames* frames, int64_t duration, int64_t position, int direction) {
  return RunGdiTransition(frames, duration, position, [direction](GdiScene& s) {
    const Offset o = SlideOffset(s, direction);
    ComposeUnscaled(s, {s.a, 0, 0}, {s.b, o.dx, o.dy});
  }, PixelClear::Covered);
}

// B enters as in a slide and pushes A out ahead of it; where the two
// overlap by a line, A is drawn last and wins.
bool RenderPush(const tagTransitionFrames* frames, int64_t duration, int64_t position, int direction) {
  return RunGdiTransition(frames, duration, position, [direction](GdiScene& s) {
    const Offset o = SlideOffset(s, direction);
    const int along = direction < kFromTop ? Trunc(s.p * s.width) : Trunc(s.p * s.height);
    const int sign = direction == kFromLeft || direction == kFromTop ? 1 : -1;
    ComposeUnscaled(s, {s.b, o.dx, o.dy}, {s.a, direction < kFromTop ? sign * along : 0, direction < kFromTop ? 0 : sign * along});
  }, PixelClear::Covered);
}

// The base image, and the overlay with its scale s: B growing over A, or A
// shrinking over B. False when the member stops at its base image (B has
// not begun to grow, or A has shrunk away).
bool CrushLayers(GdiScene& s, bool grow, Gdiplus::Bitmap** overlay, float* scale) {
  DrawBaseImage(s, grow ? s.a : s.b);
  if (grow ? s.AtStart() : s.AtEnd()) return false;
  *overlay = grow ? &s.b : &s.a;
  *scale = grow ? s.p : static_cast<float>(1.0 - s.p);
  return true;
}

bool RenderCrush(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool grow, int side) {
  return RunGdiTransition(frames, duration, position, [grow, side](GdiScene& s) {
    Gdiplus::Bitmap* overlay = nullptr;
    float scale = 0;
    if (!CrushLayers(s, grow, &overlay, &scale)) return;
    switch (side) {
      case kLeftEdge: DrawImageScaled(s, *overlay, scale, 1, 0, 0); break;
      case kRightEdge:
        DrawImageScaled(s, *overlay, scale, 1, static_cast<float>(s.width - Trunc(s.width * double(scale))), 0);
        break;
      case kTopEdge: DrawImageScaled(s, *overlay, 1, scale, 0, 0); break;
      default:
        DrawImageScaled(s, *overlay, 1, scale, 0, static_cast<float>(s.height - Trunc(s.height * double(scale))));
        break;
    }
  }, PixelClear::Covered);
}

// The overlay scaled evenly toward its corner, which stays in place.
bool RenderCornerCrush(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool grow,
                       int corner) {
  return RunGdiTransition(frames, duration, position, [grow, corner](GdiScene& s) {
    Gdiplus::Bitmap* overlay = nullptr;
    float scale = 0;
    if (!CrushLayers(s, grow, &overlay, &scale)) return;
    const int dx = IsRight(corner) ? Trunc((1.0 - scale) * s.width) : 0;
    const int dy = IsBottom(corner) ? Trunc((1.0 - scale) * s.height) : 0;
    DrawImageScaled(s, *overlay, scale, scale, static_cast<float>(dx), static_cast<float>(dy));
  }, PixelClear::Covered);
}

// B slides in diagonally from beyond its corner, or A slides out through
// its corner.
bool RenderCornerSlide(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool enter,
                       int corner) {
  return RunGdiTransition(frames, duration, position, [enter, corner](GdiScene& s) {
    const double k = enter ? s.p - 1.0 : -static_cast<double>(s.p);
    const int dx = Trunc(s.width * k), dy = Trunc(s.height * k);
    ComposeUnscaled(s, {enter ? s.a : s.b, 0, 0},
                    {enter ? s.b : s.a, IsRight(corner) ? -dx : dx, IsBottom(corner) ? -dy : dy});
  }, PixelClear::Covered);
}

const TransitionFamily kSlides = {
    {200, RowOf<RenderSlide, kFromLeft>},
    {201, RowOf<RenderSlide, kFromRight>},
    {202, RowOf<RenderSlide, kFromTop>},
    {203, RowOf<RenderSlide, kFromBottom>},
    {232, RowOf<RenderPush, kFromLeft>},
    {233, RowOf<RenderPush, kFromRight>},
    {234, RowOf<RenderPush, kFromTop>},
    {235, RowOf<RenderPush, kFromBottom>},
    {204, RowOf<RenderCrush, true, kLeftEdge>},
    {205, RowOf<RenderCrush, false, kLeftEdge>},
    {206, RowOf<RenderCrush, false, kRightEdge>},
    {207, RowOf<RenderCrush, true, kRightEdge>},
    {208, RowOf<RenderCrush, true, kTopEdge>},
    {209, RowOf<RenderCrush, true, kBottomEdge>},
    {210, RowOf<RenderCrush, false, kTopEdge>},
    {211, RowOf<RenderCrush, false, kBottomEdge>},
    {212, RowOf<RenderCornerCrush, true, kTopLeft>},
    {213, RowOf<RenderCornerCrush, true, kTopRight>},
    {214, RowOf<RenderCornerCrush, true, kBottomLeft>},
    {215, RowOf<RenderCornerCrush, true, kBottomRight>},
    {216, RowOf<RenderCornerCrush, false, kTopLeft>},
    {217, RowOf<RenderCornerCrush, false, kTopRight>},
    {218, RowOf<RenderCornerCrush, false, kBottomLeft>},
    {219, RowOf<RenderCornerCrush, false, kBottomRight>},
    {220, RowOf<RenderCornerSlide, true, kTopLeft>},
    {221, RowOf<RenderCornerSlide, true, kTopRight>},
    {222, RowOf<RenderCornerSlide, true, kBottomLeft>},
    {223, RowOf<RenderCornerSlide, true, kBottomRight>},
    {224, RowOf<RenderCornerSlide, false, kTopLeft>},
    {225, RowOf<RenderCornerSlide, false, kTopRight>},
    {226, RowOf<RenderCornerSlide, false, kBottomLeft>},
    {227, RowOf<RenderCornerSlide, false, kBottomRight>},
};

}  // namespace
