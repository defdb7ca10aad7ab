#pragma once
// Pictures of menu pages and the resource library through the 2D layer:
// decoding into frames and drawing frames over frames.
#include <memory>

#include "QVMemoryStream.h"
#include "FramePicture.h"

namespace dvdmenu {

// Starts the 2D layer once per process.
void StartDrawingLayer();
// A bitmap over the frame's own pixels; null without pixels.
std::unique_ptr<Gdiplus::Bitmap> WrapFrame(const tagVideoFrame& frame);
// The picture's size when the bytes decode as a picture.
bool DecodedSize(CQVMemoryStream* bytes, int& width, int& height);
// Decodes into picture at the picture's own size, pixel for pixel; on
// failure the frame keeps what it held.
bool DecodePicture(CQVMemoryStream* bytes, tagVideoFrame& picture);
bool DecodePicture(const WCHAR* path, tagVideoFrame& picture);
using frames::DrawScaled;

}  // namespace dvdmenu
