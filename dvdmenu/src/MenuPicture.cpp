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
  const int w = int(image.GetWidth()), h = int(image.GetHeight());
  tagVideoFrame fresh{};
  if (!mallocFrame(fresh, w, h)) return false;
  bool ok = false;
  if (auto target = WrapFrame(fresh)) {
    // Same resolution on both sides: drawn pixel for pixel.
    target->SetResolution(image.GetHorizontalResolution(), image.GetVerticalResolution());
    Gdiplus::Graphics g(target.get());
    ok = g.GetLastStatus() == Gdiplus::Ok && g.DrawImage(&image, 0, 0) == Gdiplus::Ok;
  }
  if (!ok) {
    freeFrame(fresh);
    return false;
  }
  if (!reallocFrame(picture, w, h)) {
    freeFrame(fresh);
    return false;
  }
  copyFrame(picture, fresh);
  freeFrame(fresh);
  return true;
}

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> WrapFrame(const tagVideoFrame& frame) {
  if (!frame.bits || frame.width <= 0 || frame.height <= 0) return nullptr;
  StartDrawingLayer();
  auto bmp = std::make_unique<Gdiplus::Bitmap>(frame.width, frame.height, frame.pitch, Gdiplus::PixelFormat32bppARGB,
                                               frame.bits);
  if (bmp->GetLastStatus() != Gdiplus::Ok) return nullptr;
  return bmp;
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

bool DrawScaled(const tagVideoFrame& dst, const tagVideoFrame& src, const Gdiplus::RectF& rect) {
  auto to = WrapFrame(dst), from = WrapFrame(src);
  if (!to || !from) return false;
  Gdiplus::Graphics g(to.get());
  return g.GetLastStatus() == Gdiplus::Ok && g.DrawImage(from.get(), rect) == Gdiplus::Ok;
}

}  // namespace dvdmenu
