#pragma once
// Pictures of banners and photo frames, and drawing frames onto frames
// with the 2D layer (source-over, the layer's default interpolation).
#include <memory>

#include "FramePicture.h"

class CQVMemoryStream;

namespace decorate {

using frames::DrawScaled;
using frames::WrapFrame;

// Draws a decoded image pixel for pixel into picture (sized to the image);
// a failure leaves picture as it was.
bool DecodePicture(Gdiplus::Bitmap& image, tagVideoFrame& picture);
// Decodes a picture file or encoded bytes into picture (sized to the
// image). False, with picture unchanged, when it cannot be decoded.
bool DecodePicture(const WCHAR* path, tagVideoFrame& picture);
bool DecodePicture(CQVMemoryStream* bytes, tagVideoFrame& picture);

// The size of a picture of pw x ph fitted into a box of w x h with its
// aspect kept (integer arithmetic): full height when h x pw < w x ph,
// else full width.
struct Size {
  int width;
  int height;
};
Size FitInto(int w, int h, int pw, int ph);

// The picture fitted into the frame and centred; false when either is
// empty or the drawing fails.
bool DrawFitted(const tagVideoFrame& frame, const tagVideoFrame& picture);

// src drawn onto dst unscaled at (x, y).
bool DrawAt(const tagVideoFrame& dst, const tagVideoFrame& src, int x, int y);

}  // namespace decorate
