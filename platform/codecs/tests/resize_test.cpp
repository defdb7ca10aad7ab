// Scaling frames: sizes either way, colours kept, transparent pixels not
// bleeding, bad frames refused.
#include <gtest/gtest.h>

#include "VideoFrame.h"
#include "codecs.h"

namespace {

struct Frame {
  tagVideoFrame f{};
  Frame(int w, int h, uint32_t argb) {
    EXPECT_TRUE(mallocFrame(f, w, h));
    fillFrame(f, argb);
  }
  ~Frame() { freeFrame(f); }
  uint32_t At(int x, int y) const { return reinterpret_cast<const uint32_t*>(f.bits + y * f.pitch)[x]; }
  uint32_t& Set(int x, int y) { return reinterpret_cast<uint32_t*>(f.bits + y * f.pitch)[x]; }
};

TEST(ResizeImage, ScalesDownAndUpKeepingColoursAndHalves) {
  // Left half red, right half blue, 400 x 225 to 80 x 45 and back up.
  Frame src(400, 225, 0xFFFF0000u);
  for (int y = 0; y < 225; ++y)
    for (int x = 200; x < 400; ++x) src.Set(x, y) = 0xFF0000FFu;
  Frame small(80, 45, 0);
  ASSERT_EQ(OrvoResizeImage(&small.f, &src.f), 1);
  EXPECT_EQ(small.At(5, 20), 0xFFFF0000u);
  EXPECT_EQ(small.At(75, 20), 0xFF0000FFu);
  Frame big(800, 450, 0);
  ASSERT_EQ(OrvoResizeImage(&big.f, &small.f), 1);
  EXPECT_EQ(big.At(10, 10), 0xFFFF0000u);
  EXPECT_EQ(big.At(790, 440), 0xFF0000FFu);
}

TEST(ResizeImage, TransparentPixelsDoNotDarkenOpaqueNeighbours) {
  // White opaque left half beside transparent black: the blended edge stays white.
  Frame src(64, 8, 0x00000000u);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) src.Set(x, y) = 0xFFFFFFFFu;
  Frame dst(24, 3, 0);
  ASSERT_EQ(OrvoResizeImage(&dst.f, &src.f), 1);
  const uint32_t edge = dst.At(11, 1);
  ASSERT_GT(edge >> 24, 0u);
  EXPECT_GE(edge & 0xFF, 0xF0u);
  EXPECT_EQ(dst.At(22, 1) >> 24, 0u);
}

TEST(ResizeImage, RefusesBadFramesAndLeavesTheDestination) {
  Frame src(4, 4, 0xFF112233u), dst(2, 2, 0xFF445566u);
  tagVideoFrame noBits = src.f;
  noBits.bits = nullptr;
  tagVideoFrame shortPitch = src.f;
  shortPitch.pitch = 8;
  EXPECT_EQ(OrvoResizeImage(nullptr, &src.f), 0);
  EXPECT_EQ(OrvoResizeImage(&dst.f, nullptr), 0);
  EXPECT_EQ(OrvoResizeImage(&dst.f, &noBits), 0);
  EXPECT_EQ(OrvoResizeImage(&dst.f, &shortPitch), 0);
  EXPECT_EQ(dst.At(1, 1), 0xFF445566u);
}

}  // namespace
