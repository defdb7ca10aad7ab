#pragma once
// Frames and the 2D layer: a bitmap over a frame's own pixels, a decoded
// image drawn into a frame of its own size, and one frame drawn over
// another. For the libraries that draw pictures into frames; the layer must
// be started (InitializeBasekit or the library's own start).
#include <memory>

#include "VideoFrame.h"
#include "gdiplus/gdiplus.h"

namespace frames {

// A bitmap over the frame's own pixels; null when the frame is empty.
QV_API std::unique_ptr<Gdiplus::Bitmap> WrapFrame(const tagVideoFrame& frame);

// Draws the image pixel for pixel into a new frame of its size (fresh is
// allocated here and owned by the caller). False, with fresh untouched,
// when the image is not a valid picture or the drawing fails.
QV_API bool DrawIntoNewFrame(Gdiplus::Bitmap& image, tagVideoFrame& fresh);

// src stretched into the rectangle of dst (source-over).
QV_API bool DrawScaled(const tagVideoFrame& dst, const tagVideoFrame& src, const Gdiplus::RectF& to);

}  // namespace frames
