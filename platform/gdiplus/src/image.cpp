// Bitmaps: over caller memory, new, decoded from files, bytes, streams and
// built-in resources.
#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gdiplus/qt_bridge.h"
#include "objects.h"
#include "win32/regularfile.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace Gdiplus {
namespace {

// Builds GpImage objects and reads or changes their pixels and resolution. File, stream, memory
// and resource input ends in Decode, which names the format from the first bytes, turns away
// cut-off data and converts the result to 32-bit ARGB. Creation from scan0 skips decoding and may
// borrow the caller's pixels. A handle is written to the out parameter only on success, and the
// caller then owns it until GdipDisposeImage. The pixel functions index rows as 32-bit words, so
// every route that creates an image must keep that one format.
constexpr double kInchesPerMeter = 0.0254;

// The formats the decoders accept, recognised by their first bytes.
const char* SniffFormat(const QByteArray& b) {
  // The size test comes first, so memcmp never reads past the end of short input. Lengths are
  // passed explicitly because the TIFF marks contain a zero byte.
  auto starts = [&](const char* magic, int n) { return b.size() >= n && std::memcmp(b.constData(), magic, n) == 0; };
  if (starts("\xFF\xD8\xFF", 3)) return "jpeg";
  if (starts("\x89PNG\r\n\x1A\n", 8)) return "png";
  // BmpLooksComplete reads header fields up to byte 25, hence the 26.
  if (starts("BM", 2) && b.size() >= 26) return "bmp";
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return "tiff";
  if (starts("RIFF", 4) && b.size() >= 16 && std::memcmp(b.constData() + 8, "WEBP", 4) == 0) return "webp";
  return nullptr;
}

// The JPEG decoder pads a cut-off file with grey and reports success;
// a complete file ends with the end-of-image marker (padding may follow).
bool JpegLooksComplete(const QByteArray& b) {
  // Searches only the last 4096 bytes, backwards: for 10000 bytes, i runs from 9998 down to 5904.
  // The lower bound of 2 keeps the opening marker out of the search and ends the loop at once for
  // input under 4 bytes.
  const int from = std::max<int>(2, static_cast<int>(b.size()) - 4096);
  for (int i = static_cast<int>(b.size()) - 2; i >= from; --i)
    if (static_cast<unsigned char>(b[i]) == 0xFF && static_cast<unsigned char>(b[i + 1]) == 0xD9) return true;
  return false;
}

// Starts at the highest byte and shifts down: bytes 34 12 (hex) with width 2 give 0x12, then
// 0x1234. There is no bounds check, so callers must first make sure that at + width lies within b.
uint32_t LittleEndian(const QByteArray& b, int at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The BMP decoder pads a cut-off file; an uncompressed one must hold all
// its rows after the pixel offset.
bool BmpLooksComplete(const QByteArray& b) {
  if (b.size() < 26) return false;
  const uint32_t offset = LittleEndian(b, 10, 4), header = LittleEndian(b, 14, 4);
  int64_t width, height, bits, compression = 0;
  // The 12-byte header has 16-bit sizes and no compression field, so compression stays 0 and the
  // row check below applies.
  if (header == 12) {
    width = LittleEndian(b, 18, 2);
    height = LittleEndian(b, 20, 2);
    bits = LittleEndian(b, 24, 2);
  } else {
    if (b.size() < 34) return false;
    // Sizes are signed here: a negative height means rows stored top-down, so the sum below uses
    // absolute values.
    width = static_cast<int32_t>(LittleEndian(b, 18, 4));
    height = static_cast<int32_t>(LittleEndian(b, 22, 4));
    bits = LittleEndian(b, 28, 2);
    compression = LittleEndian(b, 30, 4);
  }
  if (compression != 0 && compression != 3) return true;  // run-length data: the decoder checks it
  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words, 16
  // bytes. With 3 rows and a pixel offset of 54, the file needs at least 102 bytes.
  const int64_t rowBytes = (std::llabs(width) * bits + 31) / 32 * 4;
  return int64_t(offset) + rowBytes * std::llabs(height) <= b.size();
}

// A WebP file is one RIFF chunk: all of it must be there.
bool WebpLooksComplete(const QByteArray& b) { return int64_t(LittleEndian(b, 4, 4)) + 8 <= b.size(); }

// Unknown, cut-off and undecodable data all give UnknownImageFormat; OutOfMemory is kept for a
// failed allocation or conversion. On any failure *out is left untouched.
Status Decode(const QByteArray& bytes, GpBitmap** out) {
  if (!out) return InvalidParameter;
  const char* format = SniffFormat(bytes);
  if (!format) return UnknownImageFormat;
  if (std::strcmp(format, "jpeg") == 0 && !JpegLooksComplete(bytes)) return UnknownImageFormat;
  if (std::strcmp(format, "bmp") == 0 && !BmpLooksComplete(bytes)) return UnknownImageFormat;
  if (std::strcmp(format, "webp") == 0 && !WebpLooksComplete(bytes)) return UnknownImageFormat;
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(false);
  QImage decoded;
  if (!reader.read(&decoded) || decoded.isNull()) return UnknownImageFormat;
  auto* image = NewObject<GpImage>();
  if (!image) return OutOfMemory;
  image->image = decoded.convertToFormat(QImage::Format_ARGB32);
  // A failed conversion shows up as a null image, not an exception, so it is tested before the
  // object is handed out.
  if (image->image.isNull()) {
    delete image;
    return OutOfMemory;
  }
  // Files without a resolution come back with Qt's default; both mean 96.
  if (decoded.dotsPerMeterX() > 0) image->dpiX = static_cast<REAL>(decoded.dotsPerMeterX() * kInchesPerMeter);
  // Each axis is converted on its own: 2835 dots per metre * 0.0254 is about 72 dpi. Zero or less
  // leaves the 96 set by GpImage.
  if (decoded.dotsPerMeterY() > 0) image->dpiY = static_cast<REAL>(decoded.dotsPerMeterY() * kInchesPerMeter);
  *out = image;
  return Ok;
}

// Only a regular file of at most 1 GiB: a FIFO or device named as a
// picture never blocks the caller.
bool ReadWholeFile(const std::string& path, QByteArray& bytes) {
  std::vector<unsigned char> raw;
  if (!win32::ReadRegularFile(path, int64_t(1) << 30, raw)) return false;
  bytes = QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()));
  return true;
}

// Needs a non-null image, so callers test the pointer first. A QImage without pixels has width and
// height 0, and no point is inside it.
bool Inside(const GpImage* image, INT x, INT y) {
  return x >= 0 && y >= 0 && x < image->image.width() && y < image->image.height();
}

}  // namespace

// With scan0 the pixels stay the caller's: they must outlive the image, and disposing it does not
// free them. Without scan0, stride is ignored.
Status GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                 GpBitmap** bitmap) {
  if (!bitmap || width <= 0 || height <= 0 || format != PixelFormat32bppARGB) return InvalidParameter;
  // Must come before the stride test, whose width * 4 is computed in int and could otherwise
  // overflow.
  if (static_cast<int64_t>(width) * 4 > INT_MAX) return InvalidParameter;
  // For width 3, strides 12 and 16 pass, 14 is no multiple of 4, and 8 is too short. Negative
  // strides fail the first comparison.
  if (scan0 && (stride < width * 4 || stride % 4 != 0)) return InvalidParameter;
  auto* image = NewObject<GpImage>();
  if (!image) return OutOfMemory;
  if (scan0) {
    // Non-const bytes: the image paints straight into them and never
    // detaches into a copy of its own.
    image->image = QImage(scan0, width, height, stride, QImage::Format_ARGB32);
  } else {
    image->image = QImage(width, height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels; zero makes them transparent black.
    if (!image->image.isNull()) image->image.fill(0);
  }
  if (image->image.isNull()) {
    delete image;
    return OutOfMemory;
  }
  *bitmap = image;
  return Ok;
}

Status GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) {
  if (!filename || !bitmap) return InvalidParameter;
  QByteArray bytes;
  // Every read failure is reported as FileNotFound, including a file that is too large or not a
  // regular one.
  if (!ReadWholeFile(win32::ToUtf8(filename), bytes)) return FileNotFound;
  return Decode(bytes, bitmap);
}

Status GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) {
  if (!stream || !bitmap) return InvalidParameter;
  const auto& bytes = stream->Bytes();
  // Keeps the size within int, which the completeness checks cast to. An empty stream passes and
  // is refused by SniffFormat.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return OutOfMemory;
  return Decode(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), bitmap);
}

Status GdipCreateBitmapFromMemory(const BYTE* data, INT size, GpBitmap** bitmap) {
  if (!data || size <= 0 || !bitmap) return InvalidParameter;
  // fromRawData does not copy, so data has to stay valid during this call; the finished image
  // keeps no reference to it.
  return Decode(QByteArray::fromRawData(reinterpret_cast<const char*>(data), size), bitmap);
}

Status GdipCreateBitmapFromResourceType(HINSTANCE module, const WCHAR* name, const WCHAR* type, GpBitmap** bitmap) {
  if (!name || !type || !bitmap) return InvalidParameter;
  HRSRC res = FindResourceW(module, name, type);
  if (!res) return InvalidParameter;
  const DWORD size = SizeofResource(module, res);
  const void* data = LockResource(LoadResource(module, res));
  if (!data || size == 0 || size > static_cast<DWORD>(INT_MAX)) return InvalidParameter;
  return GdipCreateBitmapFromMemory(static_cast<const BYTE*>(data), static_cast<INT>(size), bitmap);
}

// The type only selects the resource. Its bytes are still recognised by content, so they must be a
// whole picture file, header included.
Status GdipCreateBitmapFromResource(HINSTANCE module, const WCHAR* name, GpBitmap** bitmap) {
  return GdipCreateBitmapFromResourceType(module, name, u"BMP", bitmap);
}

Status GdipCloneImage(GpImage* image, GpImage** clone) {
  if (!image || !clone) return InvalidParameter;
  auto* copy = NewObject<GpImage>();
  if (!copy) return OutOfMemory;
  // A deep copy: the clone of an image over caller memory owns its pixels and may outlive that
  // memory.
  copy->image = image->image.copy();
  copy->dpiX = image->dpiX;
  copy->dpiY = image->dpiY;
  if (copy->image.isNull()) {
    delete copy;
    return OutOfMemory;
  }
  *clone = copy;
  return Ok;
}

Status GdipDisposeImage(GpImage* image) { return DeleteObject(image); }

Status GdipGetImageWidth(GpImage* image, UINT* width) {
  if (!image || !width) return InvalidParameter;
  *width = static_cast<UINT>(image->image.width());
  return Ok;
}

Status GdipGetImageHeight(GpImage* image, UINT* height) {
  if (!image || !height) return InvalidParameter;
  *height = static_cast<UINT>(image->image.height());
  return Ok;
}

// A constant is enough because creation, decoding and cloning all yield 32-bit ARGB.
Status GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
  if (!image || !format) return InvalidParameter;
  *format = PixelFormat32bppARGB;
  return Ok;
}

Status GdipGetImageHorizontalResolution(GpImage* image, REAL* dpi) {
  if (!image || !dpi) return InvalidParameter;
  *dpi = image->dpiX;
  return Ok;
}

Status GdipGetImageVerticalResolution(GpImage* image, REAL* dpi) {
  if (!image || !dpi) return InvalidParameter;
  *dpi = image->dpiY;
  return Ok;
}

Status GdipBitmapSetResolution(GpBitmap* bitmap, REAL dpiX, REAL dpiY) {
  // Written as !(x > 0) so that NaN is refused along with zero and negative values.
  if (!bitmap || !(dpiX > 0) || !(dpiY > 0)) return InvalidParameter;
  bitmap->dpiX = dpiX;
  bitmap->dpiY = dpiY;
  return Ok;
}

Status GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color) {
  if (!bitmap || !color || !Inside(bitmap, x, y)) return InvalidParameter;
  *color = reinterpret_cast<const ARGB*>(bitmap->image.constScanLine(y))[x];
  return Ok;
}

// scanLine is the writing accessor: it detaches pixel data shared with another QImage first,
// whereas GdipBitmapGetPixel uses constScanLine, which never detaches.
Status GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, ARGB color) {
  if (!bitmap || !Inside(bitmap, x, y)) return InvalidParameter;
  reinterpret_cast<ARGB*>(bitmap->image.scanLine(y))[x] = color;
  return Ok;
}

// Lends the image's own QImage, not a copy: the pointer is valid only until the image is disposed,
// and painting through it changes the bitmap.
QImage* QtImageOf(GpImage* image) { return image ? &image->image : nullptr; }

}  // namespace Gdiplus
