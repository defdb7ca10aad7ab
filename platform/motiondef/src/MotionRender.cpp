// Placing one picture in the frame: sub-pixel translation, zoom and
// rotation through the 2D layer, so slow motion moves smoothly.
#include "MotionInternal.h"
#include "gdiplus/gdiplus.h"

namespace motiondef {

using namespace Gdiplus;

bool DrawTransformed(Graphics& g, int width, int height, const tagVideoFrame& src, const MotionState& s) {
  if (!src.bits || src.width <= 0 || src.height <= 0) return false;
  Bitmap picture(src.width, src.height, src.pitch, PixelFormat32bppARGB, src.bits);
  if (picture.GetLastStatus() != Ok) return false;
  g.ResetTransform();
  g.TranslateTransform(REAL(width / 2.0 + s.x * width), REAL(height / 2.0 + s.y * height));
  g.RotateTransform(REAL(s.rotate));
  // The picture is src.width wide for a frame width: zoom 1 fits it.
  g.ScaleTransform(REAL(s.zoom * width / src.width), REAL(s.zoom * height / src.height));
  const Status drawn = g.DrawImage(&picture, REAL(-src.width / 2.0), REAL(-src.height / 2.0), REAL(src.width),
                                   REAL(src.height));
  g.ResetTransform();
  return drawn == Ok;
}

bool DrawTransformed(const tagVideoFrame& dst, const tagVideoFrame& src, const MotionState& s) {
  if (!dst.bits || dst.width <= 0 || dst.height <= 0) return false;
  Bitmap target(dst.width, dst.height, dst.pitch, PixelFormat32bppARGB, dst.bits);
  Graphics g(&target);
  return g.GetLastStatus() == Ok && DrawTransformed(g, dst.width, dst.height, src, s);
}

}  // namespace motiondef
