/*
 * Wraps a frame's pixels as a bitmap without copying them, so that whatever is drawn on the bitmap
 * lands in the frame. The frame's buffer must therefore outlive the wrapper.
 */
#include "FramePicture.h"

namespace frames {

std::unique_ptr<Gdiplus::Bitmap> WrapFrame(const tagVideoFrame& frame) {
  if (!frame.bits || frame.width <= 0 || frame.height <= 0) return nullptr;
  auto bmp = std::make_unique<Gdiplus::Bitmap>(frame.width, frame.height, frame.pitch, Gdiplus::PixelFormat32bppARGB,
                                               frame.bits);
  if (bmp->GetLastStatus() != Gdiplus::Ok) return nullptr;
  return bmp;
}

bool DrawIntoNewFrame(Gdiplus::Bitmap& image, tagVideoFrame& fresh) {
  if (image.GetLastStatus() != Gdiplus::Ok || image.GetWidth() == 0 || image.GetHeight() == 0) return false;
  // The work goes into a local record because mallocFrame clears the record it is given even when
  // it fails.
  tagVideoFrame made{};
  if (!mallocFrame(made, int(image.GetWidth()), int(image.GetHeight()))) return false;
  bool ok = false;
  // The wrapper and its Graphics end with this block, before the buffer is freed or handed to the
  // caller.
  if (auto target = WrapFrame(made)) {
    // Same resolution on both sides: drawn pixel for pixel.
    target->SetResolution(image.GetHorizontalResolution(), image.GetVerticalResolution());
    Gdiplus::Graphics g(target.get());
    ok = g.GetLastStatus() == Gdiplus::Ok && g.DrawImage(&image, 0, 0) == Gdiplus::Ok;
  }
  if (!ok) {
    freeFrame(made);
    return false;
  }
  fresh = made;
  return true;
}

bool DrawScaled(const tagVideoFrame& dst, const tagVideoFrame& src, const Gdiplus::RectF& to) {
  auto target = WrapFrame(dst), from = WrapFrame(src);
  if (!target || !from) return false;
  Gdiplus::Graphics g(target.get());
  return g.GetLastStatus() == Gdiplus::Ok && g.DrawImage(from.get(), to) == Gdiplus::Ok;
}

}  // namespace frames
