#pragma once
// Laying pixels over opaque black, as the document does with every frame
// it delivers: each 8-bit channel c of a pixel with alpha a becomes
// c x a / 255 rounded to the nearest, alpha 255.
#include <cstdint>

namespace timeline {

// The exact value for one pixel.
inline uint32_t OverBlack(uint32_t argb) {
  const uint32_t a = argb >> 24;
  // c x a / 255, rounded, without a division (exact for 8-bit values).
  auto scaled = [a](uint32_t c) {
    const uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
  };
  return 0xFF000000u | scaled((argb >> 16) & 0xFF) << 16 | scaled((argb >> 8) & 0xFF) << 8 | scaled(argb & 0xFF);
}

// The same for a row of pixels, in place; opaque pixels are only read.
void RowOverBlack(uint32_t* row, int width);

}  // namespace timeline
