// The library's built-in template icon, drawn on first use and registered
// as its "JPG" resource 109: a 525 x 300, 8-bit palette bitmap of a caption
// card (lines of text over a night-blue gradient, one line underlined).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "ResourceLoad.h"
#include "TextEffectMgr.h"
#include "win32/module.h"
#include "win32/resources.h"

namespace {

constexpr int kWidth = 525;
constexpr int kHeight = 300;
// Palette: 0-191 the background ramp, 192-255 a ramp from the card to white.
constexpr int kRampColours = 192;

void Put16(std::vector<unsigned char>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// 0 inside a rounded rectangle, growing outside it (pixels).
double RoundedBoxDistance(double x, double y, double left, double top, double right, double bottom, double radius) {
  const double cx = std::clamp(x, left + radius, right - radius);
  const double cy = std::clamp(y, top + radius, bottom - radius);
  return std::max(0.0, std::hypot(x - cx, y - cy) - radius);
}

uint8_t PixelIndex(double x, double y) {
  // The caption card and its text lines.
  const double card = RoundedBoxDistance(x, y, 70, 60, kWidth - 70, kHeight - 60, 22);
  if (card < 0.5) {
    struct Line {
      double top, left, right;
    };
    const Line lines[] = {{95, 110, 415}, {140, 140, 385}, {185, 170, 355}};
    for (const Line& l : lines) {
      const double d = RoundedBoxDistance(x, y, l.left, l.top, l.right, l.top + 22, 11);
      if (d < 1.0) return uint8_t(255 - std::lround(d * 15));
    }
    // The underline of the last line.
    if (y >= 218 && y < 224 && x >= 170 && x < 355) return 250;
    return 200;
  }
  // Night-blue gradient with a soft glow at the top left.
  const double t = std::clamp(y / kHeight * 0.75 + std::hypot(x, y) / std::hypot(kWidth, kHeight) * 0.25, 0.0, 1.0);
  return uint8_t(std::lround(t * (kRampColours - 1)));
}

std::vector<unsigned char> DrawIcon() {
  const int stride = (kWidth + 3) & ~3;
  const size_t paletteBytes = 256 * 4;
  const size_t pixelsAt = 14 + 40 + paletteBytes;
  std::vector<unsigned char> bmp(pixelsAt + size_t(stride) * kHeight, 0);
  // File header, then the info header.
  bmp[0] = 'B';
  bmp[1] = 'M';
  Put32(bmp, 2, uint32_t(bmp.size()));
  Put32(bmp, 10, uint32_t(pixelsAt));
  Put32(bmp, 14, 40);
  Put32(bmp, 18, kWidth);
  Put32(bmp, 22, kHeight);  // positive: rows bottom-up
  Put16(bmp, 26, 1);
  Put16(bmp, 28, 8);
  Put32(bmp, 34, uint32_t(stride) * kHeight);
  Put32(bmp, 46, 256);
  // Palette entries are B, G, R, 0.
  for (int i = 0; i < 256; ++i) {
    double r, g, b;
    if (i < kRampColours) {
      const double t = double(i) / (kRampColours - 1);
      r = 40 + t * 20, g = 60 - t * 30, b = 150 - t * 90;  // blue to deep indigo
    } else {
      const double t = double(i - kRampColours) / (255 - kRampColours);
      r = 235 + t * 20, g = 225 + t * 30, b = 200 + t * 55;  // warm card to white
    }
    unsigned char* e = &bmp[54 + size_t(i) * 4];
    e[0] = uint8_t(std::lround(b));
    e[1] = uint8_t(std::lround(g));
    e[2] = uint8_t(std::lround(r));
  }
  // The card's background and lines use their own dark-on-light entries.
  for (int i = 200; i < 240; ++i) {
    unsigned char* e = &bmp[54 + size_t(i) * 4];
    e[0] = 215, e[1] = 235, e[2] = 245;
  }
  for (int i = 240; i < 256; ++i) {
    const double t = double(i - 240) / 15;  // edge to core of a text line
    unsigned char* e = &bmp[54 + size_t(i) * 4];
    e[0] = uint8_t(215 - t * 115), e[1] = uint8_t(235 - t * 175), e[2] = uint8_t(245 - t * 215);
  }
  for (int y = 0; y < kHeight; ++y) {
    unsigned char* row = &bmp[pixelsAt + size_t(kHeight - 1 - y) * stride];
    for (int x = 0; x < kWidth; ++x) row[x] = PixelIndex(x + 0.5, y + 0.5);
  }
  return bmp;
}

bool RegisterIcon() {
  static std::vector<unsigned char> icon = DrawIcon();
  static const win32::EmbeddedResource table[] = {{u"JPG", kDefaultTemplateIconId, icon.data(), icon.size()}};
  static const auto* registration = new win32::EmbeddedResourceRegistration(&table, table, std::size(table));
  return registration != nullptr;
}

}  // namespace

bool LoadDefaultTemplateIcon(CQVMemoryStream* s) {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] { registered = RegisterIcon(); });
  return registered && BKLoadResource(QV_THIS_MODULE(), kDefaultTemplateIconId, u"JPG", s);
}
