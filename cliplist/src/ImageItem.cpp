/*
 * Turns a picture, from a file path or from bytes in memory, into a small thumbnail, and scales
 * that thumbnail into frames supplied by the caller. Initialize decodes and shrinks the picture
 * and sets decoded_ on success. GetThumbnail, which GetFirstFrame also uses, answers false until
 * then and afterwards reads thumbnail_, not the source. The list class creates such items from a
 * path or from caller data.
 */
#include "ImageItem.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Basekit.h"
#include "QVMemoryStream.h"
#include "gdiplus/gdiplus.h"

using Gdiplus::Bitmap;
using Gdiplus::Graphics;
using Gdiplus::PixelFormat32bppARGB;

namespace {

// A bitmap over a frame's own pixels.
Bitmap FrameBitmap(const tagVideoFrame& f) { return Bitmap(f.width, f.height, f.pitch, PixelFormat32bppARGB, f.bits); }

}  // namespace

CImageItem::CImageItem(const WCHAR* path, WCHAR* caption) {
  if (!path) return;
  SetFilePath(path);
  hasCaption_ = true;
  // The file name is taken from the path, so SetFilePath has to come first.
  caption_ = caption ? caption : GetFileName();
}

CImageItem::CImageItem(const ExplorerItemData* data) {
  if (!data) return;
  if (data->stream && data->stream->GetLength() > 0) {
    const int n = data->stream->GetLength();
    bytes_ = static_cast<unsigned char*>(GetLocalMemory(n));
    if (!bytes_) throw std::bad_alloc();
    // The bytes are copied, so the caller's stream need not outlive the item.
    std::memcpy(bytes_, data->stream->GetData(), static_cast<size_t>(n));
    byteCount_ = n;
  }
  if (data->caption) {
    caption_ = data->caption;
    hasCaption_ = true;
  }
  if (data->description) {
    description_ = data->description;
    hasDescription_ = true;
  }
  SetReservedData(data->reservedId, data->reservedPtr);
}

CImageItem::~CImageItem() {
  FreeLocalMemory(bytes_);
  freeFrame(thumbnail_);
}

bool CImageItem::GetFirstFrame(tagVideoFrame& frame) { return GetThumbnail(frame, true, false); }

bool CImageItem::GetThumbnailOK() { return decoded_; }

bool CImageItem::InitializeOK() { return decoded_; }

std::unique_ptr<Bitmap> CImageItem::Decode() {
  std::unique_ptr<Bitmap> picture;
  if (const WCHAR* path = GetFilePath())
    picture = std::make_unique<Bitmap>(path);
  else if (bytes_)
    picture.reset(Bitmap::FromMemory(bytes_, byteCount_));
  // A picture that cannot be read leaves the item without an image.
  if (picture && picture->GetLastStatus() == Gdiplus::Ok && picture->GetWidth() > 0 && picture->GetHeight() > 0)
    return picture;
  return nullptr;
}

// False means either that the thumbnail exists already or that making it failed; after a failure a
// later call tries again.
bool CImageItem::Initialize() {
  if (decoded_) return false;  // the thumbnail is made already
  decoded_ = MakeThumbnail();
  return decoded_;
}

bool CImageItem::MakeThumbnail() {
  // The whole picture is needed only while the thumbnail is drawn.
  const std::unique_ptr<Bitmap> image = Decode();
  if (!image) return false;
  const int w = static_cast<int>(image->GetWidth());
  const int h = static_cast<int>(image->GetHeight());
  const int tw = std::min(w, kMaxThumbnailWidth);
  const int th = std::min(h, kMaxThumbnailHeight);
  if (!reallocFrame(thumbnail_, tw, th)) return false;
  fillFrame(thumbnail_, 0);  // the bands the picture leaves stay transparent
  // The picture is fitted whole and centred. With limits of 200 by 200, say, a picture of 800 by
  // 400 is drawn 200 by 100 at y 50, and one of 400 by 800 is drawn 100 by 200 at x 50. A picture
  // within both limits keeps its size. The 64-bit products keep large sizes from overflowing.
  int x = 0, y = 0, dw = w, dh = h;
  if (tw >= w && th >= h) {
    x = (tw - w) / 2;
    y = (th - h) / 2;
  } else if (int64_t(tw) * h > int64_t(th) * w) {
    dh = th;
    dw = static_cast<int>(int64_t(th) * w / h);
    x = (tw - dw) / 2;
  } else {
    dw = tw;
    dh = static_cast<int>(int64_t(tw) * h / w);
    y = (th - dh) / 2;
  }
  Bitmap target = FrameBitmap(thumbnail_);
  Graphics g(&target);
  return g.DrawImage(image.get(), x, y, dw, dh) == Gdiplus::Ok;
}

// Shrinks to fit but does not enlarge: a 200 by 100 thumbnail goes into a 100 by 100 frame as 100
// by 50 at y 25, and into a 300 by 300 frame unscaled at 50, 100. Margins keep the frame's old
// pixels, so the caller clears it first, as DrawItem does.
bool CImageItem::GetThumbnail(tagVideoFrame& frame, bool, bool) {
  if (!decoded_ || !thumbnail_.bits || !frame.bits || frame.width <= 0 || frame.height <= 0) return false;
  const int tw = thumbnail_.width, th = thumbnail_.height;
  const int dw = frame.width, dh = frame.height;
  if (tw == dw && th == dh) return copyFrame(frame, thumbnail_);
  int x, y, w, h;
  if (dw < tw || dh < th) {
    if (int64_t(tw) * dh < int64_t(dw) * th) {
      w = static_cast<int>(double(tw) * dh / th + 0.5);
      h = dh;
      x = (dw - w) / 2;
      y = 0;
    } else {
      h = static_cast<int>(double(dw) * th / tw + 0.5);
      w = dw;
      x = 0;
      y = (dh - h) / 2;
    }
  } else {
    w = tw;
    h = th;
    x = (dw - tw) / 2;
    y = (dh - th) / 2;
  }
  Bitmap source = FrameBitmap(thumbnail_);
  Bitmap target = FrameBitmap(frame);
  Graphics g(&target);
  return g.DrawImage(&source, x, y, w, h) == Gdiplus::Ok;
}

bool CImageItem::GetThumbnail(tagVideoFrame& frame, int, bool keepAspect, bool) {
  return GetThumbnail(frame, keepAspect, false);
}

// The pointer leads into caption_ and holds until UpdateCaption changes it.
const WCHAR* CImageItem::GetCaption() { return hasCaption_ ? caption_.c_str() : u"None Caption"; }

bool CImageItem::UpdateCaption(WCHAR* caption) {
  if (!caption) return false;
  caption_ = caption;
  hasCaption_ = true;
  return true;
}

const WCHAR* CImageItem::GetDescription() {
  // An item with a path shows the path even if it has a description.
  if (const WCHAR* path = GetFilePath()) return path;
  return hasDescription_ ? description_.c_str() : u"None Description";
}

// ---- CImageItemList ----

CImageItemList::~CImageItemList() { StopLoading(); }

CElementObject* CImageItemList::GetElementObject(ExplorerItemData* data) {
  return data ? new CImageItem(data) : nullptr;
}

CElementObject* CImageItemList::GetElementObject(const WCHAR* path, WCHAR* caption) {
  return path && *path ? new CImageItem(path, caption) : nullptr;
}
