// Encoders and decoders: formats by their bytes, exact round trips, GIF
// palettes, bad input, and saves that fail without leaving anything.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "test_canvas.h"
#include "test_paths.h"
#include "win32/module.h"
#include "win32/resources.h"
#include "win32/wstring.h"

using namespace Gdiplus;
using gdiplus_test::Frame;
using gdiplus_test::Near;

namespace {

// Sends small pictures through encoders and decoders and compares the pixels, sizes and status
// codes that come back. The usual path runs from Picture through Encode, which looks up its
// encoder with EncoderFor, to Decode and then PixelOf, which gives packed colours to compare.
// Other tests skip parts of that path: they build a BMP by hand, write WebP with Qt, or load from
// files, streams and registered resources. The encoder list is read in two steps, first its size
// and then its contents, because the second call needs a buffer of the size the first reported.
CLSID EncoderFor(const std::u16string& mime) {
  UINT count = 0, size = 0;
  EXPECT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
  std::vector<unsigned char> block(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(block.data());
  EXPECT_EQ(GdipGetImageEncoders(count, size, codecs), Ok);
  for (UINT i = 0; i < count; ++i)
    if (codecs[i].MimeType == mime) return codecs[i].Clsid;
  ADD_FAILURE() << "no encoder";
  return CLSID{};
}

// Returns the finished file as bytes, so tests can measure, cut or store it before decoding. The
// same quality parameter goes to every format, whether or not quality means anything to it.
std::vector<BYTE> Encode(Bitmap& bmp, const std::u16string& mime, int quality = 90) {
  const CLSID id = EncoderFor(mime);
  EncoderParameters params{};
  params.Count = 1;
  // The parameter holds a pointer to quality, not a copy, so the variable has to stay alive until
  // Save returns. Here it is the function's own argument, which does.
  params.Parameter[0] = EncoderParameter{EncoderQuality, 1, EncoderParameterValueTypeLong, &quality};
  IStream* s = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &s);
  EXPECT_EQ(bmp.Save(s, &id, &params), Ok);
  // The bytes must be taken before Release: TRUE in CreateStreamOnHGlobal ties the memory to the
  // stream, and it goes with the last reference.
  std::vector<BYTE> bytes = s->Bytes();
  s->Release();
  return bytes;
}

// Opaque gradients plus a transparent corner.
Frame Picture(int w, int h) {
  // Red grows with x and green with y while blue stays at 0x80, so a shifted or mirrored result
  // gives a different colour. In a 40 x 30 picture, pixel (25, 17) has red 25 * 255 / 40 = 159 and
  // green 17 * 255 / 30 = 144, giving 0xFF9F9080.
  Frame f(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      f.px[size_t(y) * w + x] = (x < 3 && y < 3) ? 0x00000000u : 0xFF000000u | (uint32_t(x * 255 / w) << 16) | (uint32_t(y * 255 / h) << 8) | 0x80;
  return f;
}

// The caller owns the bitmap. Tests ask even a failed decode for GetLastStatus, so they depend on
// FromMemory returning an object for bad input too.
std::unique_ptr<Bitmap> Decode(const std::vector<BYTE>& bytes) {
  return std::unique_ptr<Bitmap>(Bitmap::FromMemory(bytes.data(), static_cast<INT>(bytes.size())));
}

// Gives the colour as 0xAARRGGBB, the same layout as Frame's pixels, so the two compare directly.
uint32_t PixelOf(Bitmap& b, int x, int y) {
  Color c;
  EXPECT_EQ(b.GetPixel(x, y, &c), Ok);
  return c.GetValue();
}

TEST(Encoders, FiveInTheirOrder) {
  UINT count = 0, size = 0;
  ASSERT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
  ASSERT_EQ(count, 5u);
  std::vector<ImageCodecInfo> codecs(count);
  // One byte too few must be refused outright, not answered with a shortened list.
  EXPECT_EQ(GdipGetImageEncoders(count, size - 1, codecs.data()), InsufficientBuffer);
  ASSERT_EQ(GdipGetImageEncoders(count, size, codecs.data()), Ok);
  const char16_t* mimes[] = {u"image/jpeg", u"image/bmp", u"image/gif", u"image/tiff", u"image/png"};
  for (UINT i = 0; i < count; ++i) EXPECT_EQ(std::u16string(codecs[i].MimeType), mimes[i]);
}

// The sample pixel (25, 17) lies well outside the transparent corner, so formats without alpha can
// be held to it as well. GIF and JPEG may change colours and get a tolerance of 40 instead of
// equality.
TEST(Encoders, RoundTripsKeepSizeAndLosslessPixels) {
  Frame src = Picture(40, 30);
  struct Case {
    std::u16string mime;
    bool exactOpaque;
  } cases[] = {{u"image/png", true}, {u"image/bmp", true}, {u"image/tiff", true}, {u"image/gif", false}, {u"image/jpeg", false}};
  for (const Case& c : cases) {
    auto bytes = Encode(*src.bitmap, c.mime);
    auto back = Decode(bytes);
    ASSERT_EQ(back->GetLastStatus(), Ok) << win32::ToUtf8(c.mime);
    EXPECT_EQ(back->GetWidth(), 40u);
    EXPECT_EQ(back->GetHeight(), 30u);
    if (c.exactOpaque) EXPECT_EQ(PixelOf(*back, 25, 17), src.at(25, 17)) << win32::ToUtf8(c.mime);
    else EXPECT_TRUE(Near(PixelOf(*back, 25, 17), src.at(25, 17), 40)) << win32::ToUtf8(c.mime);
  }
  // PNG keeps every pixel, alpha included.
  auto png = Decode(Encode(*src.bitmap, u"image/png"));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(PixelOf(*png, x, y), src.at(x, y));
}

TEST(Encoders, GifPaletteIsExactForFewColoursAndQuantisedForMany) {
  Frame few(16, 16, 0xFF102030);
  // Paints the diagonal, including pixel 0, so the line that makes pixel 0 nearly transparent has
  // to come after this loop.
  for (int i = 0; i < 16; ++i) few.px[size_t(i) * 16 + i] = 0xFFFF8000;
  few.px[0] = 0x20FFFFFF;  // mostly transparent: becomes the transparent index
  auto back = Decode(Encode(*few.bitmap, u"image/gif"));
  ASSERT_EQ(back->GetLastStatus(), Ok);
  EXPECT_EQ(PixelOf(*back, 5, 5), 0xFFFF8000u);
  EXPECT_EQ(PixelOf(*back, 6, 5), 0xFF102030u);
  // Looks at alpha alone, since the colour stored behind a fully transparent pixel does not
  // matter.
  EXPECT_EQ(PixelOf(*back, 0, 0) >> 24, 0u);

  // The 4096 pixels less the 9 in the corner give 4087 different opaque colours, far beyond the
  // 256 a GIF palette can hold, so the encoder has to merge some.
  Frame many = Picture(64, 64);  // thousands of colours
  auto quantised = Decode(Encode(*many.bitmap, u"image/gif"));
  ASSERT_EQ(quantised->GetLastStatus(), Ok);
  EXPECT_EQ(PixelOf(*quantised, 1, 1) >> 24, 0u);
  double error = 0;
  // Samples 10, 17, ... 59 in both directions, 8 x 8 points that avoid the transparent corner.
  // With three channels each that makes 192 differences, whose average must stay below 12.
  for (int y = 10; y < 64; y += 7)
    for (int x = 10; x < 64; x += 7) {
      const uint32_t a = PixelOf(*quantised, x, y), b = many.at(x, y);
      for (int s : {16, 8, 0}) error += std::abs(gdiplus_test::Channel(a, s) - gdiplus_test::Channel(b, s));
    }
  EXPECT_LT(error / (8 * 8 * 3), 12.0);
}

TEST(Encoders, JpegQualityChangesTheSize) {
  Frame src = Picture(64, 64);
  EXPECT_LT(Encode(*src.bitmap, u"image/jpeg", 5).size(), Encode(*src.bitmap, u"image/jpeg", 100).size());
}

TEST(Encoders, FailedSavesLeaveFileAndStreamAlone) {
  const auto dir = testsupport::ScratchDir();
  const std::u16string path = win32::FromUtf8((dir / "keep.png").string());
  // The temporary stream closes at the end of this statement, so "old" is on disk before Save is
  // tried.
  std::ofstream(dir / "keep.png") << "old";
  Frame src = Picture(8, 8);
  const CLSID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_NE(src.bitmap->Save(path.c_str(), &unknown), Ok);
  std::ifstream in(dir / "keep.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  IStream* s = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &s);
  // Leaves both the size and the seek pointer at 3, so the checks after the failed save would
  // notice bytes added as well as a moved pointer.
  s->Write("abc", 3, nullptr);
  EXPECT_NE(src.bitmap->Save(s, &unknown), Ok);
  EXPECT_EQ(s->Size(), 3u);
  EXPECT_EQ(s->Position(), 3u);
  // A good save goes at the seek pointer.
  const CLSID png = EncoderFor(u"image/png");
  // Moves into the middle of "abc" to show that Save neither rewinds nor appends: byte 0 stays
  // 'a', and byte 1 becomes 0x89, the first byte of a PNG signature.
  s->Seek(1, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(src.bitmap->Save(s, &png), Ok);
  EXPECT_EQ(s->Bytes()[0], 'a');
  EXPECT_EQ(s->Bytes()[1], 0x89);
  s->Release();
  // No folder: an error, and nothing appears.
  const std::u16string nowhere = win32::FromUtf8((dir / "no" / "x.png").string());
  EXPECT_NE(src.bitmap->Save(nowhere.c_str(), &png), Ok);
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST(Decoders, FormatComesFromTheBytes) {
  const auto dir = testsupport::ScratchDir();
  Frame src = Picture(12, 9);
  const auto png = Encode(*src.bitmap, u"image/png");
  // Binary mode keeps newline translation from altering the PNG on platforms that do it, and the
  // temporary closes the file before the bitmap opens it.
  std::ofstream(dir / "really-a-png.jpg", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  Bitmap fromFile(win32::FromUtf8((dir / "really-a-png.jpg").string()).c_str());
  ASSERT_EQ(fromFile.GetLastStatus(), Ok);
  EXPECT_EQ(PixelOf(fromFile, 11, 8), src.at(11, 8));

  IStream* s = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &s);
  s->Write(png.data(), static_cast<ULONG>(png.size()), nullptr);  // seek pointer left at the end
  // Decoding has to find the start of the picture by itself, because nothing here rewinds the
  // stream. The caller's reference is dropped before the bitmap is used, so the bitmap may not
  // depend on it.
  Bitmap fromStream(s);
  s->Release();
  ASSERT_EQ(fromStream.GetLastStatus(), Ok);
  EXPECT_EQ(fromStream.GetWidth(), 12u);
}

TEST(Decoders, PalettisedBmp) {
  // 3 x 2, 8 bits per pixel, 3 palette entries, rows bottom-up padded to 4.
  std::vector<BYTE> bmp = {'B', 'M'};
  // Writes the low byte first, as BMP requires. A palette value of 0xFF0000 therefore becomes 00
  // 00 FF 00, which is the blue, green, red, reserved order of a palette entry.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp.push_back(BYTE(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    bmp.push_back(BYTE(v));
    bmp.push_back(BYTE(v >> 8));
  };
  // The pixels start after the 14-byte file header, the 40-byte info header and three 4-byte
  // palette entries, at 66. Two rows of 4 bytes bring the file to 74.
  const uint32_t offset = 14 + 40 + 3 * 4, size = offset + 2 * 4;
  put32(size), put32(0), put32(offset);
  // The positive height of 2 means that rows are stored bottom-up. The 2835 pixels per metre equal
  // 2835 * 0.0254, about 72 dpi, which the resolution check expects.
  put32(40), put32(3), put32(2), put16(1), put16(8), put32(0), put32(8), put32(2835), put32(2835), put32(3), put32(0);
  for (uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu}) put32(rgb);  // palette: red, green, blue
  for (BYTE b : {2, 1, 0, 0}) bmp.push_back(b);                   // bottom row
  for (BYTE b : {0, 0, 1, 0}) bmp.push_back(b);                   // top row
  auto decoded = Decode(bmp);
  ASSERT_EQ(decoded->GetLastStatus(), Ok);
  // The top row holds indexes 0, 0, 1, so x = 0 is red and x = 2 is green. Blue at (0, 1) comes
  // from index 2, the first byte of the row stored first; reading rows top-down would swap these
  // results.
  EXPECT_EQ(PixelOf(*decoded, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelOf(*decoded, 2, 0), 0xFF00FF00u);
  EXPECT_EQ(PixelOf(*decoded, 0, 1), 0xFF0000FFu);
  EXPECT_NEAR(decoded->GetHorizontalResolution(), 72.0f, 0.1f);
}

TEST(Decoders, BadInputIsAnErrorNeverAPicture) {
  Frame src = Picture(32, 32);
  for (const char16_t* mime : {u"image/png", u"image/jpeg", u"image/bmp", u"image/gif", u"image/tiff"}) {
    auto bytes = Encode(*src.bitmap, mime);
    // Half a file still has an intact signature, so the format is recognised and the failure has
    // to come from the missing data.
    bytes.resize(bytes.size() / 2);
    auto cut = Decode(bytes);
    EXPECT_NE(cut->GetLastStatus(), Ok) << win32::ToUtf8(mime);
  }
  // 0x42 is 'B', so the junk shares its first byte with a BMP but not the 'M' that must follow.
  const std::vector<BYTE> junk(200, 0x42);
  EXPECT_EQ(Decode(junk)->GetLastStatus(), UnknownImageFormat);
  GpBitmap* b = nullptr;
  EXPECT_EQ(GdipCreateBitmapFromMemory(nullptr, 0, &b), InvalidParameter);
  EXPECT_EQ(GdipCreateBitmapFromFile(u"/no/such/file.png", &b), FileNotFound);
  // Both failed calls must leave the output pointer null, so a caller never receives a bitmap
  // along with an error.
  EXPECT_EQ(b, nullptr);
}

// The clip decoder reads WebP through Qt's plugins; thumbnails and the
// timeline's still pictures read it here, so both must agree.
TEST(Decoders, WebpPicturesDecode) {
  QImage original(16, 12, QImage::Format_ARGB32);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) original.setPixel(x, y, qRgba(x * 16, y * 20, 0x80, x < 2 ? 0x40 : 0xFF));
  QByteArray webp;
  QBuffer buffer(&webp);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "webp");
  writer.setQuality(100);  // lossless
  ASSERT_TRUE(writer.write(original)) << writer.errorString().toStdString();
  std::vector<BYTE> bytes(webp.begin(), webp.end());
  auto decoded = Decode(bytes);
  ASSERT_EQ(decoded->GetLastStatus(), Ok);
  EXPECT_EQ(decoded->GetWidth(), 16u);
  EXPECT_EQ(decoded->GetHeight(), 12u);
  // (0, 0) has alpha 0x40 and the other two points are opaque, so this covers partial transparency
  // and plain colour. QImage::pixel returns unpremultiplied 0xAARRGGBB, as PixelOf does.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{15, 11}, std::pair{7, 5}})
    EXPECT_EQ(PixelOf(*decoded, x, y), original.pixel(x, y)) << x << "," << y;
  // Dropping just the last 9 bytes leaves the header and nearly all the data in place; a picture
  // that is almost complete still has to count as an error.
  bytes.resize(bytes.size() - 9);
  EXPECT_NE(Decode(bytes)->GetLastStatus(), Ok);
}

TEST(Decoders, BuiltInResourcesByTypeAndId) {
  Frame src = Picture(5, 4);
  static std::vector<BYTE> png;  // must outlive the registration
  png = Encode(*src.bitmap, u"image/png");
  static const char anchor = 0;
  // Both entries point at the same PNG bytes. The type name and number serve to find the entry,
  // while the format comes from its contents, so the one filed under BMP must decode too.
  const win32::EmbeddedResource table[] = {{u"PNG", 113, png.data(), png.size()}, {u"BMP", 101, png.data(), png.size()}};
  win32::EmbeddedResourceRegistration reg(&anchor, table, 2);
  // The address of anchor, the same one given to the registration, stands for the module and leads
  // lookups to this table.
  const HMODULE module = ModuleFromAddress(&anchor);
  std::unique_ptr<Bitmap> typed(Bitmap::FromResource(module, MAKEINTRESOURCEW(113), u"PNG"));
  ASSERT_EQ(typed->GetLastStatus(), Ok);
  EXPECT_EQ(typed->GetWidth(), 5u);
  // Gives no type, yet 101 is registered under BMP alone, so the lookup has to search there by
  // default.
  std::unique_ptr<Bitmap> bitmap(Bitmap::FromResource(module, MAKEINTRESOURCEW(101)));
  EXPECT_EQ(bitmap->GetLastStatus(), Ok);
  std::unique_ptr<Bitmap> missing(Bitmap::FromResource(module, MAKEINTRESOURCEW(7), u"PNG"));
  EXPECT_NE(missing->GetLastStatus(), Ok);
}

}  // namespace
