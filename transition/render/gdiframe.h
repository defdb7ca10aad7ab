#pragma once
// What the 2D-drawn transitions share: the order of work of a member (frame
// check, result cleared, the three frames wrapped as bitmaps over their own
// memory, one graphics drawing into the result) and the helpers the members
// draw with.
//
// The graphics is in its default state (source-over, bilinear sampling of
// scaled or moved images, aliased clip edges, identity transform, no clip);
// members change only the world transform and the clip.
#include <cstdint>
#include <functional>

#include "TransitionTypes.h"
#include "gdiplus/gdiplus.h"
#include "render/pixelframe.h"

// One member call: the canvas, the two inputs as bitmaps, the frame size and
// the progress.
struct GdiScene {
  Gdiplus::Graphics& canvas;
  Gdiplus::Bitmap& a;  // outgoing frame
  Gdiplus::Bitmap& b;  // incoming frame
  int width, height;
  int64_t duration;
  int64_t position;  // within 0..duration, as p is within 0..1
  float p;           // position / duration in single precision
  const tagTransitionFrames& frames;  // the frames behind a, b and the canvas

  bool AtStart() const { return position <= 0; }
  bool AtEnd() const { return position >= duration; }
};

// Check, clear, wrap and draw. Duration 0 shows B (the copy's result is
// returned); false when the frames fail the check or cannot be wrapped, with
// the result frame untouched. Drawing failures leave their part undrawn.
// Members that write every pixel whatever the position (ComposeUnscaled)
// skip the clear.
bool RunGdiTransition(const tagTransitionFrames* frames, int64_t duration, int64_t position,
                      const std::function<void(GdiScene&)>& draw, PixelClear clear = PixelClear::Cleared);

// The render function of a catalogue row whose worker differs from its
// siblings' only in constants: RowOf<RenderSlide, 0> calls
// RenderSlide(frames, duration, position, 0).
template <auto Worker, auto... Constants>
bool QV_STDCALL RowOf(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return Worker(frames, duration, position, Constants...);
}

// trunc(x): real to integer toward zero, as every member converts.
inline int Trunc(double x) { return static_cast<int>(x); }

// Draws the whole image unscaled with its top-left corner at (x, y) under the
// canvas's current transform and clip.
void DrawImageAt(GdiScene& scene, Gdiplus::Bitmap& image, int x, int y);
// The image at (0, 0) with the transform that scales it by (sx, sy) about the
// origin and then moves it by (dx, dy); the transform is reset afterwards.
void DrawImageScaled(GdiScene& scene, Gdiplus::Bitmap& image, float sx, float sy, float dx, float dy);
// The whole image into the rectangle (0, 0, width, height) under the
// canvas's current transform and clip, every pixel's alpha multiplied by
// alpha through a colour matrix: over an opaque frame the result is
// alpha x image + (1 - alpha) x frame.
void DrawImageFaded(GdiScene& scene, Gdiplus::Bitmap& image, float alpha);
// One of the scene's images, unscaled with its top-left corner at (x, y).
struct PlacedImage {
  Gdiplus::Bitmap& image;
  int x, y;
};
// Writes the whole result: transparent black, base laid over it, then top,
// each as DrawImageAt draws it with no transform or clip set, so the same
// pixels as a clear and the two draws. One pass over the result in bands of
// rows on several cores, each picture read only where it shows.
void ComposeUnscaled(GdiScene& scene, PlacedImage base, PlacedImage top);
// The image whole at (0, 0) as the first draw of a member run without the
// clear (PixelClear::Covered): the same pixels as the clear and DrawImageAt,
// in one pass over the result.
void DrawBaseImage(GdiScene& scene, Gdiplus::Bitmap& image);
// The whole image at (0, 0), only inside the region (the clip replaced by
// it, then reset).
void DrawImageClipped(GdiScene& scene, Gdiplus::Bitmap& image, const Gdiplus::Region& region);

// The frame diagonal, rounded (trunc(sqrt(W W + H H) + 0.5), the sum and the
// root in single precision): the circle of that diameter about the frame
// centre covers the frame.
int RoundedDiagonal(const GdiScene& scene);
// The square of that side about the frame centre, its corner at
// ((W - size) / 2, (H - size) / 2) in integer division.
Gdiplus::Rect CentredSquare(const GdiScene& scene, int size);
// The area of the pie of the ellipse in the rectangle from the start angle
// through the sweep (degrees, clockwise; 360 or more is the whole ellipse).
Gdiplus::Region PieRegion(const Gdiplus::Rect& bounds, float start, float sweep);
