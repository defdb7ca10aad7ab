// Image encoders: JPEG, BMP, TIFF and PNG through Qt's writers, GIF through
// giflib with a quantised palette.
#include <gif_lib.h>

#include <QBuffer>
#include <QImageWriter>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "objects.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace Gdiplus {

// Turns an image into a complete encoded file in memory, then hands the bytes to a file or a
// stream. Both save functions go through Encode, which looks the encoder up by id and sends the
// pixels either to Qt's image writer or to the giflib path. GIF needs its own route because the
// pixels must first be reduced to palette indices. A single constant table drives the listing
// functions and the lookup, so an id obtained from the list is one that Encode recognises.
const GUID EncoderQuality = {0x51564551, 0x7561, 0x6c74, {0x79, 0x00, 0x51, 0x56, 0x45, 0x4e, 0x43, 0x01}};

namespace {

enum class Kind { Jpeg, Bmp, Gif, Tiff, Png };

// The ids differ only in their last byte, so each table entry needs its own n.
constexpr GUID EncoderId(uint8_t n) { return GUID{0x51564543, 0x6f64, 0x6563, {0x72, 0x00, 0x51, 0x56, 0, 0, 0, n}}; }

struct Encoder {
  Kind kind;
  ImageCodecInfo info;
};

// The listing functions copy these entries by position, so the order here is the order callers
// see. The copies still point at these static strings, and callers must not free them.
const Encoder kEncoders[] = {
    {Kind::Jpeg, {EncoderId(1), u"JPEG encoder", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg", 1, 1}},
    {Kind::Bmp, {EncoderId(2), u"BMP encoder", u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp", 1, 1}},
    {Kind::Gif, {EncoderId(3), u"GIF encoder", u"GIF", u"*.GIF", u"image/gif", 1, 1}},
    {Kind::Tiff, {EncoderId(4), u"TIFF encoder", u"TIFF", u"*.TIF;*.TIFF", u"image/tiff", 1, 1}},
    {Kind::Png, {EncoderId(5), u"PNG encoder", u"PNG", u"*.PNG", u"image/png", 1, 1}},
};
constexpr UINT kEncoderCount = sizeof(kEncoders) / sizeof(kEncoders[0]);

const Encoder* FindEncoder(const CLSID* id) {
  if (!id) return nullptr;
  for (const Encoder& e : kEncoders)
    if (e.info.Clsid == *id) return &e;
  return nullptr;
}

// The quality parameter when there is a well-formed one; -1 otherwise.
int QualityOf(const EncoderParameters* params) {
  // -1 makes WriteWithQt leave the writer's default quality alone. The first matching parameter
  // wins, and its value is clamped: 150 becomes 100 and -5 becomes 0.
  if (!params) return -1;
  for (UINT i = 0; i < params->Count; ++i) {
    const EncoderParameter& p = params->Parameter[i];
    if (p.Guid == EncoderQuality && p.Type == EncoderParameterValueTypeLong && p.NumberOfValues >= 1 && p.Value) {
      int32_t v = 0;
      // Value is an untyped pointer, so copying four bytes avoids assuming that it is aligned for
      // an integer.
      std::memcpy(&v, p.Value, sizeof v);
      return v < 0 ? 0 : (v > 100 ? 100 : v);
    }
  }
  return -1;
}

bool WriteWithQt(const QImage& image, const char* format, int quality, QByteArray& out) {
  QBuffer buffer(&out);
  if (!buffer.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  return writer.write(image);
}

// giflib's output callback: UserData is the byte array given to EGifOpen. Returning n reports a
// full write; a smaller count would make giflib fail.
int WriteToVector(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<QByteArray*>(gif->UserData);
  out->append(reinterpret_cast<const char*>(data), n);
  return n;
}

// One index per pixel over a palette of at most 256 colours. Pixels with
// alpha below 128 become the transparent index.
bool QuantiseForGif(const QImage& image, std::vector<GifByteType>& indices, std::vector<GifColorType>& palette,
                    int& transparent) {
  const int w = image.width(), h = image.height();
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  indices.assign(n, 0);
  bool anyTransparent = false;
  // Maps each opaque RGB colour to its palette index. The indices stay 0 until counting has
  // finished and the palette is built.
  std::unordered_map<ARGB, int> exact;
  bool fits = true;
  for (int y = 0; y < h && fits; ++y) {
    const auto* row = reinterpret_cast<const ARGB*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      if ((row[x] >> 24) < 128) {
        anyTransparent = true;
        continue;
      }
      // Alpha is masked off, so 0xFFFF0000 and 0x80FF0000 share one entry.
      exact.emplace(row[x] & 0xFFFFFF, 0);
      // The 256th distinct colour ends the exact attempt: 255 colours plus one transparent entry
      // are all that a byte index can address. The break leaves this row, and the outer condition
      // stops the rest.
      if (exact.size() > 255) {
        fits = false;
        break;
      }
    }
  }
  palette.clear();
  if (fits) {
    // Few colours: an exact palette.
    for (auto& [rgb, index] : exact) {
      index = static_cast<int>(palette.size());
      palette.push_back(GifColorType{GifByteType(rgb >> 16), GifByteType(rgb >> 8), GifByteType(rgb)});
    }
  } else {
    // The quantiser wants separate colour planes. Transparent pixels are passed in too, and the
    // indices they get are overwritten in the last pass.
    std::vector<GifByteType> r(n), g(n), b(n);
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const ARGB*>(image.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        r[i] = GifByteType(row[x] >> 16);
        g[i] = GifByteType(row[x] >> 8);
        b[i] = GifByteType(row[x]);
      }
    }
    // In: the most colours allowed; out: the number produced, to which the palette is then
    // trimmed.
    int size = 255;  // one index stays free for transparency
    palette.resize(256);
    if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &size, r.data(), g.data(), b.data(),
                          indices.data(), palette.data()) != GIF_OK)
      return false;
    palette.resize(static_cast<size_t>(size));
  }
  transparent = -1;
  if (anyTransparent) {
    // The palette holds at most 255 colours here, so this index is at most 255 and fits a
    // GifByteType.
    transparent = static_cast<int>(palette.size());
    palette.push_back(GifColorType{0, 0, 0});
  }
  // Final indices: transparent pixels get their own entry and exact colours are looked up, while
  // opaque quantised pixels keep what the quantiser wrote.
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const ARGB*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      if ((row[x] >> 24) < 128)
        indices[i] = GifByteType(transparent);
      else if (fits)
        indices[i] = GifByteType(exact[row[x] & 0xFFFFFF]);
    }
  }
  // Reached only for an image without pixels; the palette returned is never empty.
  if (palette.empty()) palette.push_back(GifColorType{0, 0, 0});
  return true;
}

bool WriteGif(const QImage& image, QByteArray& out) {
  // GIF stores its dimensions in 16 bits.
  if (image.width() > 65535 || image.height() > 65535) return false;
  std::vector<GifByteType> indices;
  std::vector<GifColorType> palette;
  int transparent = -1;
  if (!QuantiseForGif(image, indices, palette, transparent)) return false;
  // GIF colour tables have a power-of-two size, and GifMakeMapObject rejects other counts. Five
  // colours plus transparency make 6 entries, padded with black to 8.
  int mapSize = 2;
  while (mapSize < static_cast<int>(palette.size())) mapSize *= 2;
  palette.resize(static_cast<size_t>(mapSize), GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(mapSize, palette.data());
  if (!map) return false;

  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  if (!gif) {
    GifFreeMapObject(map);
    return false;
  }
  bool ok = true;
  // The transparency extension belongs to GIF89a. The version must be chosen before the screen
  // descriptor, because the header is written with it.
  EGifSetGifVersion(gif, true);
  ok = ok && EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK;
  // The control block applies to the image that follows it, so it has to precede the image
  // descriptor.
  if (ok && transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    const size_t len = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) == GIF_OK;
  }
  // The null map makes the image use the global palette from the screen descriptor.
  ok = ok && EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < image.height(); ++y)
    ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * image.width(), image.width()) == GIF_OK;
  // Called after a failure as well, since closing releases the giflib handle; on success it also
  // writes the trailer.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  return ok;
}

// The whole encoded file, or false; nothing is written anywhere yet.
Status Encode(GpImage* image, const CLSID* encoder, const EncoderParameters* params, QByteArray& out) {
  if (!image || !encoder) return InvalidParameter;
  const Encoder* e = FindEncoder(encoder);
  if (!e) return FileNotFound;  // no such encoder is installed
  const QImage& pixels = image->image;
  QImage tagged = pixels;  // shares the pixels for reading only
  // Dots per inch become dots per metre, rounded: 96 / 0.0254 is about 3779.5, stored as 3780.
  // Setting this on the copy leaves the caller's image unchanged.
  tagged.setDotsPerMeterX(static_cast<int>(image->dpiX / 0.0254 + 0.5));
  tagged.setDotsPerMeterY(static_cast<int>(image->dpiY / 0.0254 + 0.5));
  bool ok = false;
  switch (e->kind) {
    // JPEG has no alpha channel, so the pixels are converted to plain RGB first.
    case Kind::Jpeg: ok = WriteWithQt(tagged.convertToFormat(QImage::Format_RGB888), "jpeg", QualityOf(params), out); break;
    case Kind::Bmp: ok = WriteWithQt(tagged, "bmp", -1, out); break;
    case Kind::Gif: ok = WriteGif(pixels, out); break;
    case Kind::Tiff: ok = WriteWithQt(tagged, "tiff", -1, out); break;
    case Kind::Png: ok = WriteWithQt(tagged, "png", -1, out); break;
  }
  return ok && !out.isEmpty() ? Ok : Win32Error;
}

}  // namespace

Status GdipGetImageEncodersSize(UINT* count, UINT* size) {
  if (!count || !size) return InvalidParameter;
  *count = kEncoderCount;
  *size = kEncoderCount * sizeof(ImageCodecInfo);
  return Ok;
}

Status GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders) {
  if (!encoders) return InvalidParameter;
  // The count must match exactly, while the buffer may be larger than needed.
  if (count != kEncoderCount || size < kEncoderCount * sizeof(ImageCodecInfo)) return InsufficientBuffer;
  for (UINT i = 0; i < kEncoderCount; ++i) encoders[i] = kEncoders[i].info;
  return Ok;
}

Status GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* encoder,
                           const EncoderParameters* params) {
  if (!filename || !*filename) return InvalidParameter;
  QByteArray bytes;
  const Status s = Encode(image, encoder, params, bytes);
  if (s != Ok) return s;
  return win32::WriteFileAtomically(win32::ToUtf8(filename), bytes.constData(), static_cast<size_t>(bytes.size()))
             ? Ok
             : Win32Error;
}

Status GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder, const EncoderParameters* params) {
  if (!stream) return InvalidParameter;
  QByteArray bytes;
  const Status s = Encode(image, encoder, params, bytes);
  if (s != Ok) return s;
  // IStream::Write takes a 32-bit length, so a larger result is refused before the cast could cut
  // it short.
  if (static_cast<uint64_t>(bytes.size()) > UINT32_MAX) return ValueOverflow;
  ULONG put = 0;
  // A write that succeeds but takes fewer bytes than asked also counts as a failure.
  if (FAILED(stream->Write(bytes.constData(), static_cast<ULONG>(bytes.size()), &put)) ||
      put != static_cast<ULONG>(bytes.size()))
    return Win32Error;
  return Ok;
}

}  // namespace Gdiplus
