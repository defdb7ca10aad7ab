#pragma once
// Small frames for the drawing tests: a pixel buffer of the caller with a
// bitmap over it, so probes read exactly what drawing wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gdiplus/gdiplus.h"

namespace gdiplus_test {

struct Frame {
  Frame(int width, int height, uint32_t fill = 0) : w(width), h(height), px(size_t(width) * height, fill) {
    bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, w * 4, Gdiplus::PixelFormat32bppARGB,
                                               reinterpret_cast<BYTE*>(px.data()));
  }
  uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
  Gdiplus::Graphics graphics() { return Gdiplus::Graphics(bitmap.get()); }
  int w, h;
  std::vector<uint32_t> px;
  std::unique_ptr<Gdiplus::Bitmap> bitmap;
};

inline int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

// Every channel within tolerance.
inline ::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift : {24, 16, 8, 0})
    if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
  return ::testing::AssertionSuccess();
}

}  // namespace gdiplus_test
