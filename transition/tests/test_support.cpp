/*
 * Builds pixel frames in memory, each owning its bytes and a descriptor that points into them.
 * Pixel access goes through the bytes with the descriptor's pitch, so it still works after a test
 * nulls the descriptor's bits. The picture functions write every pixel by a fixed rule, so the
 * same arguments give the same frame.
 */
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TestFrame::TestFrame(int w, int h, int padding) : bytes_(static_cast<size_t>(w * 4 + padding) * h) {
  frame_.bits = bytes_.empty() ? nullptr : bytes_.data();
  frame_.width = w;
  frame_.height = h;
  frame_.pitch = w * 4 + padding;
  frame_.size = static_cast<int32_t>(bytes_.size());
}

TestFrame::TestFrame(const TestFrame& other) : bytes_(other.bytes_), frame_(other.frame_) {
  // The copied descriptor still points into the other frame's bytes; without this, drawing into
  // the copy would change the original.
  frame_.bits = bytes_.empty() ? nullptr : bytes_.data();
}

uint32_t& TestFrame::at(int x, int y) {
  return reinterpret_cast<uint32_t*>(bytes_.data() + static_cast<size_t>(y) * frame_.pitch)[x];
}

uint32_t TestFrame::at(int x, int y) const {
  uint32_t v;
  std::memcpy(&v, bytes_.data() + static_cast<size_t>(y) * frame_.pitch + x * 4, 4);
  return v;
}

void TestFrame::Fill(uint32_t argb) {
  for (int y = 0; y < height(); ++y)
    for (int x = 0; x < width(); ++x) at(x, y) = argb;
}

// Dropping the padding lets frames of different pitch be compared.
std::vector<uint32_t> TestFrame::Pixels() const {
  std::vector<uint32_t> out;
  out.reserve(static_cast<size_t>(width()) * height());
  for (int y = 0; y < height(); ++y)
    for (int x = 0; x < width(); ++x) out.push_back(at(x, y));
  return out;
}

TestFrame CoordinateFrame(int w, int h, int padding) {
  TestFrame f(w, h, padding);
  // At w = 480, columns 0 and 1 both get red 0; blue, 0 against 7 in row 0, separates them.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      f.at(x, y) = 0xFF000000u | static_cast<uint32_t>(x * 255 / w) << 16 | static_cast<uint32_t>(y * 255 / h) << 8 |
                   static_cast<uint32_t>((x * 7 + y * 13) & 0xFF);
  return f;
}

TestFrame SolidFrame(int w, int h, uint32_t argb) {
  TestFrame f(w, h);
  f.Fill(argb);
  return f;
}

TestFrame PictureA(int w, int h) {
  TestFrame f(w, h);
  // Below 8 pixels wide, w / 8 is 0 and would divide by zero.
  const int cell = std::max(4, w / 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool dark = ((x / cell) + (y / cell)) % 2;
      uint32_t c = dark ? 0xFF1F4FA0u : 0xFF9FC8F0u;
      if (x < w / 16) c = 0xFFF0F0F0u;
      f.at(x, y) = c;
    }
  return f;
}

TestFrame PictureB(int w, int h) {
  TestFrame f(w, h);
  const double cx = w / 2.0, cy = h / 2.0, ring = std::max(4.0, w / 12.0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // At w = 480 a ring is 40 wide: distance 100 gives 2.5, cut to 2, so even.
      const bool odd = static_cast<int>(std::hypot(x - cx, y - cy) / ring) % 2;
      uint32_t c = odd ? 0xFFE07020u : 0xFFF8D070u;
      if (y < h / 16) c = 0xFF402010u;
      f.at(x, y) = c;
    }
  return f;
}
