// Per-pixel colour effects: each output pixel depends only on the same
// input pixel. Channel-wise effects go through a 256-entry table.
#include <array>
#include <cmath>

#include "effects.h"

namespace pixfx {
namespace {

using Table = std::array<uint8_t, 256>;

bool ApplyTable(const Frame& f, const Table& t) {
  MapPixels(f, [&](uint32_t p) {
    return A(p) | (uint32_t(t[R(p)]) << 16) | (uint32_t(t[G(p)]) << 8) | uint32_t(t[B(p)]);
  });
  return true;
}

bool Grayscale(const Frame& f, const int*) {
  MapPixels(f, [](uint32_t p) {
    const int l = Luma(p);
    return Pack(A(p), l, l, l);
  });
  return true;
}

// 50 leaves the picture; 0 and 100 shift every channel by -127 and +127.
bool Brightness(const Frame& f, const int* v) {
  const int shift = (v[0] - 50) * 127 / 50;
  Table t;
  for (int c = 0; c < 256; ++c) t[c] = uint8_t(Clamp255(c + shift));
  return ApplyTable(f, t);
}

// Distances from mid-grey scaled by value / 50: 0 is flat grey, 100 doubles.
bool Contrast(const Frame& f, const int* v) {
  Table t;
  for (int c = 0; c < 256; ++c) t[c] = uint8_t(Clamp255(128 + (c - 128) * v[0] / 50));
  return ApplyTable(f, t);
}

bool Invert(const Frame& f, const int*) {
  MapPixels(f, [](uint32_t p) { return p ^ 0x00FFFFFFu; });
  return true;
}

// Each channel snapped to the nearest of n evenly spaced levels.
bool Posterize(const Frame& f, const int* v) {
  const int steps = v[0] - 1;
  Table t;
  for (int c = 0; c < 256; ++c) t[c] = uint8_t((c * steps + 127) / 255 * 255 / steps);
  return ApplyTable(f, t);
}

}  // namespace

// The classic brown-toned matrix, in 1/1024.
uint32_t SepiaTone(uint32_t p, int intensity) {
  const int r = R(p), g = G(p), b = B(p);
  const int sr = Clamp255((r * 402 + g * 787 + b * 194) >> 10);
  const int sg = Clamp255((r * 357 + g * 702 + b * 172) >> 10);
  const int sb = Clamp255((r * 279 + g * 547 + b * 134) >> 10);
  return Pack(A(p), r + (sr - r) * intensity / 100, g + (sg - g) * intensity / 100, b + (sb - b) * intensity / 100);
}

namespace {

bool Sepia(const Frame& f, const int* v) {
  const int intensity = v[0];
  MapPixels(f, [intensity](uint32_t p) { return SepiaTone(p, intensity); });
  return true;
}

// Fully saturated colour of a hue in degrees.
std::array<int, 3> HueColour(int hue) {
  const int sector = hue / 60, rise = (hue % 60) * 255 / 60, fall = 255 - rise;
  switch (sector) {
    case 0: return {255, rise, 0};
    case 1: return {fall, 255, 0};
    case 2: return {0, 255, rise};
    case 3: return {0, fall, 255};
    case 4: return {rise, 0, 255};
    default: return {255, 0, fall};
  }
}

// The picture's luma laid over the hue's colour (an overlay blend: dark
// stays dark, mid-grey becomes the colour, white stays white), mixed with
// the picture by strength.
bool ColourTint(const Frame& f, const int* v) {
  const auto tint = HueColour(v[0]);
  const int strength = v[1];
  std::array<Table, 3> over;
  for (int ch = 0; ch < 3; ++ch)
    for (int l = 0; l < 256; ++l)
      over[ch][l] = uint8_t(l < 128 ? 2 * l * tint[ch] / 255 : 255 - 2 * (255 - l) * (255 - tint[ch]) / 255);
  MapPixels(f, [&](uint32_t p) {
    const int l = Luma(p), r = R(p), g = G(p), b = B(p);
    return Pack(A(p), r + (over[0][l] - r) * strength / 100, g + (over[1][l] - g) * strength / 100,
                b + (over[2][l] - b) * strength / 100);
  });
  return true;
}

}  // namespace

std::vector<EffectRow> ToneEffects() {
  return {
      {PixfxGrayscale, u"Grayscale", 0, {}, Grayscale},
      {PixfxBrightness, u"Brightness", 1, {{u"Brightness", 0, 100, 50}}, Brightness},
      {PixfxContrast, u"Contrast", 1, {{u"Contrast", 0, 100, 50}}, Contrast},
      {PixfxSepia, u"Sepia", 1, {{u"Intensity", 0, 100, 100}}, Sepia},
      {PixfxInvert, u"Invert", 0, {}, Invert},
      {PixfxPosterize, u"Posterize", 1, {{u"Levels", 2, 32, 4}}, Posterize},
      {PixfxColourTint, u"Colour Tint", 2, {{u"Hue", 0, 359, 30}, {u"Strength", 0, 100, 60}}, ColourTint},
  };
}

}  // namespace pixfx
