#pragma once
// Frames for the text effect tests and the benchmark: pixels owned by the
// test, probes, the box of what a drawing changed, and PNG output.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvoTypes.h"
#include "VideoFrame.h"

namespace texttest {

constexpr uint32_t kGrey = 0xFF808080u;

// Inclusive-exclusive pixel box; empty when nothing is inside.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

class TestFrame {
 public:
  TestFrame(int width, int height, uint32_t fill = kGrey);
  TestFrame(const TestFrame& other);
  TestFrame& operator=(const TestFrame&) = delete;

  const tagVideoFrame& frame() const { return frame_; }
  int width() const { return frame_.width; }
  int height() const { return frame_.height; }
  uint32_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * frame_.width + x]; }
  bool SameAs(const TestFrame& other) const { return pixels_ == other.pixels_; }
  // The box of the pixels that differ from the fill colour.
  PixelBox Changed() const;
  // How many pixels hold exactly this colour.
  int Count(uint32_t argb) const;

 private:
  std::vector<uint32_t> pixels_;
  uint32_t fill_;
  tagVideoFrame frame_{};
};

tagOrvoFont MakeFont(const char16_t* face, int size, uint32_t color, int style = 0);

// Through the drawing layer's PNG encoder; false when it could not be written.
bool SavePng(const tagVideoFrame& frame, const std::filesystem::path& path);

}  // namespace texttest
