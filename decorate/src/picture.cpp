/*
 * Turns picture files or encoded bytes into frames and draws frames onto other frames. Both
 * sources end in the bitmap overload, which replaces the target only once a new frame is complete.
 * Fitted drawing gets its size from FitInto and centres the result.
 */
#include "picture.h"

#include "QVMemoryStream.h"
#include "win32/istream.h"

namespace decorate {

// Drawn into a fresh frame that is handed over only when complete.
bool DecodePicture(Gdiplus::Bitmap& image, tagVideoFrame& picture) {
  tagVideoFrame fresh{};
  if (!frames::DrawIntoNewFrame(image, fresh)) return false;
  // The old pixels are freed only after the drawing has succeeded; fresh then passes its buffer to
  // picture.
  freeFrame(picture);
  picture = fresh;
  return true;
}

bool DecodePicture(const WCHAR* path, tagVideoFrame& picture) {
  if (!path || !*path) return false;
  Gdiplus::Bitmap image(path);
  return DecodePicture(image, picture);
}

bool DecodePicture(CQVMemoryStream* bytes, tagVideoFrame& picture) {
  IStream* stream = nullptr;
  if (!bytes || !bytes->GetIStream(&stream) || !stream) return false;
  Gdiplus::Bitmap image(stream);
  // The bitmap holds its own reference to the stream, so this one can go.
  stream->Release();
  return DecodePicture(image, picture);
}

Size FitInto(int w, int h, int pw, int ph) {
  if (pw <= 0 || ph <= 0) return {0, 0};
  // Cross-multiplied in 64 bits to avoid division and overflow. A 100 x 100 picture in a 40 x 30
  // box compares 3000 with 4000 and becomes 30 x 30.
  if (int64_t(h) * pw < int64_t(w) * ph) return {static_cast<int>(int64_t(h) * pw / ph), h};
  return {w, static_cast<int>(int64_t(w) * ph / pw)};
}

bool DrawFitted(const tagVideoFrame& frame, const tagVideoFrame& picture) {
  if (!frame.bits || !picture.bits) return false;
  const Size s = FitInto(frame.width, frame.height, picture.width, picture.height);
  const Gdiplus::RectF to(static_cast<float>((frame.width - s.width) >> 1),
                          static_cast<float>((frame.height - s.height) >> 1), static_cast<float>(s.width),
                          static_cast<float>(s.height));
  return DrawScaled(frame, picture, to);
}

bool DrawAt(const tagVideoFrame& dst, const tagVideoFrame& src, int x, int y) {
  auto to = WrapFrame(dst), from = WrapFrame(src);
  if (!to || !from) return false;
  Gdiplus::Graphics g(to.get());
  return g.GetLastStatus() == Gdiplus::Ok && g.DrawImage(from.get(), x, y) == Gdiplus::Ok;
}

}  // namespace decorate
