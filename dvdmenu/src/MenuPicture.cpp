/*
 * Turns encoded picture bytes or picture files into video frames with GDI+. The path form of
 * DecodePicture loads a stream and hands it to the stream form; that form and DecodedSize go
 * through OpenPicture, which starts GDI+ and refuses data that gives no bitmap with a size. GDI+
 * must be running before a bitmap is made, so WrapFrame starts it as well.
 */
#include "MenuPicture.h"

#include <mutex>

#include "win32/istream.h"

namespace dvdmenu {

// The 2D layer needs starting once per process before the first picture.
void StartDrawingLayer() {
  static std::once_flag started;
  std::call_once(started, [] {
    Gdiplus::ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
  });
}

namespace {

// GDI+ may still read from the stream after the bitmap is made, so bytes must outlive the returned
// bitmap.
std::unique_ptr<Gdiplus::Bitmap> OpenPicture(CQVMemoryStream* bytes) {
  StartDrawingLayer();
  IStream* stream = nullptr;
  if (!bytes || bytes->GetLength() <= 0 || !bytes->GetIStream(&stream) || !stream) return nullptr;
  auto image = std::make_unique<Gdiplus::Bitmap>(stream);
  stream->Release();
  if (image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0) return nullptr;
  return image;
}

bool Decode(Gdiplus::Bitmap& image, tagVideoFrame& picture) {
  // Drawn into a separate frame first, so a failed draw never touches picture.
  tagVideoFrame fresh{};
  if (!frames::DrawIntoNewFrame(image, fresh)) return false;
  // Copied into the frame's own buffer, which keeps its address when the
  // size is unchanged.
  const bool ok = reallocFrame(picture, fresh.width, fresh.height) && copyFrame(picture, fresh);
  freeFrame(fresh);
  return ok;
}

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> WrapFrame(const tagVideoFrame& frame) {
  StartDrawingLayer();
  return frames::WrapFrame(frame);
}

bool DecodedSize(CQVMemoryStream* bytes, int& width, int& height) {
  auto image = OpenPicture(bytes);
  if (!image) return false;
  width = int(image->GetWidth());
  height = int(image->GetHeight());
  return true;
}

bool DecodePicture(CQVMemoryStream* bytes, tagVideoFrame& picture) {
  auto image = OpenPicture(bytes);
  return image && Decode(*image, picture);
}

bool DecodePicture(const WCHAR* path, tagVideoFrame& picture) {
  if (!path || !*path) return false;
  CQVMemoryStream bytes(path);
  return DecodePicture(&bytes, picture);
}

}  // namespace dvdmenu
