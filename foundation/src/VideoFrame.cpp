/*
 * Allocates, reshapes, fills, copies, scales, blends and encodes 32-bit frames. Allocated frames
 * have rows of width * 4 bytes without padding, and their total must fit the record's size field.
 * Filling and copying work on the bytes directly, while scaling, blending and encoding wrap the
 * pixels as bitmaps and need the 2D layer to be running. Saving to a stream encodes into a
 * temporary stream first, so a failed encoding leaves the target alone.
 */
#include "VideoFrame.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "QVMemoryStream.h"
#include "gdiplus/gdiplus.h"
#include "qvlog.h"
#include "win32/istream.h"

namespace {

using Gdiplus::Bitmap;
using Gdiplus::Graphics;
using Gdiplus::Ok;

// Bytes of a w x h frame; -1 when a side is not positive or the size does
// not fit the record's 32-bit size field.
int64_t FrameBytes(int w, int h) {
  if (w <= 0 || h <= 0) return -1;
  // 1920 x 1080 gives 8294400 bytes; 30000 x 20000 would take 2400000000, more than INT32_MAX, and
  // is refused.
  const int64_t bytes = int64_t(w) * 4 * h;
  return bytes > INT32_MAX ? -1 : bytes;
}

void ClearRecord(tagVideoFrame& f) { std::memset(&f, 0, sizeof f); }

// A bitmap over the frame's own pixels (no copy); null when the frame
// cannot be wrapped (no buffer, or a shape the layer refuses).
std::unique_ptr<Bitmap> Wrap(const tagVideoFrame& f) {
  if (!f.bits) return nullptr;
  auto bmp = std::make_unique<Bitmap>(f.width, f.height, f.pitch, Gdiplus::PixelFormat32bppARGB, f.bits);
  if (bmp->GetLastStatus() != Ok) return nullptr;
  return bmp;
}

// Draws src into the rectangle (x, y, w, h) of dst, source-over, bilinear.
bool DrawScaled(const tagVideoFrame& dst, const tagVideoFrame& src, int x, int y, int w, int h) {
  // Both wrappers borrow their buffers. The const on dst covers the record only; its pixels are
  // changed.
  auto to = Wrap(dst), from = Wrap(src);
  if (!to || !from) return false;
  Graphics g(to.get());
  return g.GetLastStatus() == Ok && g.DrawImage(from.get(), Gdiplus::Rect(x, y, w, h)) == Ok;
}

const WCHAR* MimeType(EncoderType type) {
  switch (type) {
    case EncoderJPEG: return u"image/jpeg";
    case EncoderBMP: return u"image/bmp";
    case EncoderGIF: return u"image/gif";
    case EncoderTIFF: return u"image/tiff";
    case EncoderPNG: return u"image/png";
  }
  // Reached for a value outside the enum; FindEncoder then fails and nothing is saved.
  return nullptr;
}

// The first installed encoder whose MIME type is exactly the type's.
bool FindEncoder(EncoderType type, Gdiplus::CLSID* clsid) {
  const WCHAR* mime = MimeType(type);
  if (!mime) return false;
  UINT count = 0, size = 0;
  if (Gdiplus::GdipGetImageEncodersSize(&count, &size) != Ok || count == 0 || size == 0) return false;
  // Sized in bytes as the layer reported, not as count structures, because the strings the entries
  // point to lie in the same block. It must live until the comparison is done; the CLSID is copied
  // out.
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size]);
  if (!block) return false;
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(block.get());
  if (Gdiplus::GdipGetImageEncoders(count, size, codecs) != Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (codecs[i].MimeType && std::u16string_view(codecs[i].MimeType) == mime) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  return false;
}

// Encodes the frame with exactly one parameter, the quality.
template <typename Target>
bool Encode(const tagVideoFrame& f, Target target, EncoderType type, int quality) {
  Gdiplus::CLSID clsid;
  if (!FindEncoder(type, &clsid)) return false;
  auto bmp = Wrap(f);
  if (!bmp) return false;
  Gdiplus::EncoderParameters params;
  params.Count = 1;
  params.Parameter[0].Guid = Gdiplus::EncoderQuality;
  params.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
  params.Parameter[0].NumberOfValues = 1;
  // Only the address is stored, so quality must stay alive until Save returns.
  params.Parameter[0].Value = &quality;
  return bmp->Save(target, &clsid, &params) == Ok;
}

}  // namespace

bool mallocFrame(tagVideoFrame& f, int w, int h) {
  // Clears the record without freeing anything, so a frame that already owns a buffer belongs in
  // reallocFrame instead. It also leaves an all-zero record when the size is refused.
  ClearRecord(f);
  const int64_t bytes = FrameBytes(w, h);
  if (bytes < 0) return false;
  f.width = w;
  f.height = h;
  f.size = static_cast<int32_t>(bytes);
  f.bits = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bytes)));
  if (!f.bits) {
    ClearRecord(f);
    OrvoPrintfTextA("Failed to Malloc memory(%d)", static_cast<int>(bytes));
    return false;
  }
  f.pitch = w * 4;
  // Zero bytes make each pixel transparent black.
  std::memset(f.bits, 0, static_cast<size_t>(bytes));
  return true;
}

// Changes the shape without rearranging or clearing pixels: old bytes stay where they were and
// added ones are undefined, so the caller redraws the frame.
bool reallocFrame(tagVideoFrame& f, int w, int h) {
  const int64_t bytes = FrameBytes(w, h);
  if (bytes < 0) return false;
  if (!f.bits) return mallocFrame(f, w, h);
  // 100 x 50 and 50 x 100 both take 20000 bytes, so such a change keeps the buffer and only
  // rewrites the shape.
  if (bytes != f.size) {
    // On failure the frame keeps its old buffer and shape.
    auto* grown = static_cast<unsigned char*>(std::realloc(f.bits, static_cast<size_t>(bytes)));
    if (!grown) return false;
    f.bits = grown;
    f.size = static_cast<int32_t>(bytes);
  }
  f.width = w;
  f.height = h;
  f.pitch = w * 4;
  return true;
}

// Works on an empty frame too. Clearing the record makes a second call harmless, but other copies
// of the record still hold the old pointer.
bool freeFrame(tagVideoFrame& f) {
  std::free(f.bits);
  ClearRecord(f);
  return true;
}

bool fillFrame(const tagVideoFrame& f, unsigned argb) {
  if (!f.bits) return false;
  for (int y = 0; y < f.height; ++y) {
    // The pitch counts bytes, so the row address is worked out on the byte pointer before the cast
    // to 32-bit pixels.
    auto* row = reinterpret_cast<uint32_t*>(f.bits + static_cast<ptrdiff_t>(y) * f.pitch);
    for (int x = 0; x < f.width; ++x) row[x] = argb;
  }
  return true;
}

bool copyFrame(const tagVideoFrame& dst, const tagVideoFrame& src) {
  if (!dst.bits || !src.bits || dst.width != src.width || dst.height != src.height) return false;
  // The shorter of the two rows, so neither buffer is overrun when the pitches differ; abs allows
  // for negative pitches.
  const size_t row = static_cast<size_t>(std::min(std::abs(dst.pitch), std::abs(src.pitch)));
  for (int y = 0; y < dst.height; ++y)
    std::memmove(dst.bits + static_cast<ptrdiff_t>(y) * dst.pitch, src.bits + static_cast<ptrdiff_t>(y) * src.pitch,
                 row);
  return true;
}

// Fills all of dst whatever the proportions of src; strechFrame is the one that keeps them.
bool resizeFrame(const tagVideoFrame& dst, const tagVideoFrame& src) {
  if (!dst.bits || !src.bits) return false;
  return DrawScaled(dst, src, 0, 0, dst.width, dst.height);
}

bool strechFrame(const tagVideoFrame& dst, const tagVideoFrame& src) {
  if (!dst.bits || !src.bits) return false;
  // Equal sizes are copied, which replaces dst's pixels, alpha included, instead of drawing over
  // them.
  if (dst.width == src.width && dst.height == src.height) return copyFrame(dst, src);
  if (src.width <= 0 || src.height <= 0) return false;
  // Fit and centre with the aspect kept; the bars keep dst's pixels.
  const int64_t a = int64_t(dst.width) * src.height, b = int64_t(dst.height) * src.width;
  int x = 0, y = 0, w = dst.width, h = dst.height;
  // The cross products compare the aspect ratios without rounding. For 400 x 300 into 1000 x 300,
  // a = 300000 exceeds b = 120000, so the height fills, w = 120000 / 300 = 400 and x = 300. For
  // 1920 x 1080 into 800 x 600, a = 864000 is below b = 1152000, so h = 864000 / 1920 = 450 and y
  // = 75.
  if (a > b) {
    w = static_cast<int>(b / src.height);
    x = (dst.width - w) / 2;
  } else {
    h = static_cast<int>(a / src.width);
    y = (dst.height - h) / 2;
  }
  return DrawScaled(dst, src, x, y, w, h);
}

// Draws src from the top left corner of dst; transparent pixels of src let dst show through, and
// what lies beyond dst's edges is cut off.
bool blendFrame(const tagVideoFrame& dst, const tagVideoFrame& src) {
  auto to = Wrap(dst), from = Wrap(src);
  if (!to || !from) return false;
  Graphics g(to.get());
  return g.GetLastStatus() == Ok && g.DrawImage(from.get(), 0, 0) == Ok;
}

bool saveFrameToFile(const tagVideoFrame& f, const WCHAR* path, EncoderType type, int quality) {
  if (!f.bits || !path || !*path) return false;
  return Encode(f, path, type, quality);
}

bool saveFrameToStream(const tagVideoFrame& f, CQVMemoryStream* s, EncoderType type, int quality) {
  if (!f.bits || !s) return false;
  IStream* encoded = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &encoded)) || !encoded) return false;
  bool ok = Encode(f, encoded, type, quality);
  // Refers to memory owned by the temporary stream, so the release has to come after the write.
  const auto& bytes = encoded->Bytes();
  // Write takes an int length, so the size is checked before the cast.
  ok = ok && bytes.size() <= static_cast<size_t>(INT_MAX) &&
       s->Write(bytes.data(), static_cast<int>(bytes.size()), nullptr);
  encoded->Release();
  return ok;
}
