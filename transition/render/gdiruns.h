#pragma once
// Row copies for the 2D-drawn members whose overlay is a whole frame drawn
// at (0, 0) through a clip: the result is written in one pass of runs, each
// run copied from the frame that shows there, with the pixels the graphics
// would give. Members using these write every pixel and skip the clear
// (PixelClear::Covered).
#include <cstdint>
#include <functional>

#include "render/gdiframe.h"

// Whether every one of the n pixels is opaque.
bool OpaquePixels(const uint32_t* pixels, int n);

// The result of the frame cleared and the image drawn whole at (0, 0), in
// row copies. Whether every pixel of it is opaque (false also when the
// result shares memory with an input and is drawn in order).
bool LayImage(GdiScene& scene, Gdiplus::Bitmap& image);

// The result of: the frame cleared, base (none: transparent black) drawn
// whole at (0, 0), overlay drawn whole at (0, 0) inside the region. The
// region's pixels are those the graphics' clip to it leaves; an overlay
// pixel inside it that is not opaque is blended by the graphics, so a frame
// with such pixels is drawn that way throughout.
void ComposeThroughRegion(GdiScene& scene, Gdiplus::Bitmap* base, Gdiplus::Bitmap& overlay,
                          const Gdiplus::Region& region);

// The same for an area made of rectangles (x, y, width, height in real
// pixels, which may reach past the frame and overlap), each taking the
// pixels a clip to it leaves: edges rounded to the nearest pixel boundary,
// halves upwards. drawOverlay draws the overlay as the rectangles stand
// for, for frames whose pixels are blended.
struct ClipRect {
  double x, y, width, height;
};
void ComposeThroughRects(GdiScene& scene, Gdiplus::Bitmap* base, Gdiplus::Bitmap& overlay, const ClipRect* rects,
                         int count, const std::function<void()>& drawOverlay);
