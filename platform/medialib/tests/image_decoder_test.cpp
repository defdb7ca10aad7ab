/*
 * Feeds the decoder a still PNG, an animated GIF and bytes that are no picture, each through a
 * memory stream. A test seeks to a time, asks for a frame and looks at single pixels. One frame is
 * reused for successive calls, even after the size changes, and is released once at the end.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "MBImageDecorder.h"
#include "QVMemoryStream.h"
#include "VideoFrame.h"
#include "media_fixtures.h"
#include "test_paths.h"

namespace {
// The pitch is in bytes, so the row is found before the cast to 32-bit pixels. Coordinates are not
// checked.
uint32_t Pixel(const tagVideoFrame& f, int x, int y) {
  return reinterpret_cast<const uint32_t*>(f.bits + size_t(y) * f.pitch)[x];
}
}  // namespace

TEST(ImageDecoder, StillPictureAtTheAskedSize) {
  const auto dir = testsupport::ScratchDir();
  fixtures::WritePng(dir / "banner.png", 80, 40, 0xFF00FF00);
  CQVMemoryStream bytes(fixtures::U16(dir / "banner.png").c_str());
  bytes.Seek(0, QVSeekEnd);  // the decoder reads from the first byte anyway
  CMBImageDecorder dec(&bytes);
  ASSERT_EQ(dec.GetPictureCount(), 1);
  EXPECT_EQ(dec.GetWidth(), 80);
  EXPECT_EQ(dec.GetHeight(), 40);

  tagVideoFrame frame{};
  // With a single picture, any time leads to that picture.
  ASSERT_TRUE(dec.SeekTime(123456789));
  ASSERT_TRUE(dec.GetNextVideoFrame(frame, 0));  // the picture's own size
  EXPECT_EQ(frame.width, 80);
  EXPECT_EQ(frame.height, 40);
  EXPECT_EQ(Pixel(frame, 79, 39), 0xFF00FF00u);

  int w = 160, h = 120;
  // The size is passed by reference and comes back as the one really used. Here the picture is
  // stretched by 2 across and 3 down, so its proportions are not kept.
  ASSERT_TRUE(dec.ResizeVideo(w, h));
  EXPECT_EQ(w, 160);
  ASSERT_TRUE(dec.GetNextVideoFrame(frame, 0));
  EXPECT_EQ(frame.width, 160);
  EXPECT_EQ(frame.height, 120);
  EXPECT_EQ(Pixel(frame, 0, 0), 0xFF000000u);  // the dark corner, stretched
  // This falls near (75, 36) in the source, well outside the dark corner.
  EXPECT_EQ(Pixel(frame, 150, 110), 0xFF00FF00u);
  // Sizes are limited to 1 at the low end and 8192 at the high end, and the limited values are
  // written back.
  w = 0;
  h = 100000;
  dec.ResizeVideo(w, h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 8192);
  freeFrame(frame);
}

TEST(ImageDecoder, AnimationLoopsThroughItsPictures) {
  const auto dir = testsupport::ScratchDir();
  fixtures::WriteAnimatedGif(dir / "anim.gif", 16, 16, {0xE0, 0x03, 0x1C}, 500);  // red, blue, green
  CQVMemoryStream bytes(fixtures::U16(dir / "anim.gif").c_str());
  CMBImageDecorder dec(&bytes);
  ASSERT_EQ(dec.GetPictureCount(), 3);
  tagVideoFrame frame{};
  // Times are in units of 100 nanoseconds, so each picture lasts 5000000. Time 6000000 falls in
  // the second picture and 11000000 in the third, while 16000000 wraps to 1000000, in the first.
  const auto colorAt = [&](int64_t t) {
    dec.SeekTime(t);
    EXPECT_TRUE(dec.GetNextVideoFrame(frame, 0));
    // Alpha is masked off so that the shifts below leave a single colour channel.
    return Pixel(frame, 8, 8) & 0x00FFFFFF;
  };
  const uint32_t red = colorAt(0), blue = colorAt(6000000), green = colorAt(11000000);
  EXPECT_GT(red >> 16, 0x80u);
  EXPECT_GT(blue & 0xFF, 0x80u);
  EXPECT_GT((green >> 8) & 0xFF, 0x80u);
  EXPECT_EQ(colorAt(15000000 + 1000000), red);  // the loop starts again after 1.5 s
  freeFrame(frame);
}

TEST(ImageDecoder, BytesThatAreNoPictureGiveNothing) {
  const unsigned char junk[] = "definitely not a picture";
  CQVMemoryStream bytes(junk, sizeof junk);
  // A null stream must behave like unreadable bytes: no pictures, and a frame left without pixels,
  // so there is nothing to free.
  for (CQVMemoryStream* s : {&bytes, static_cast<CQVMemoryStream*>(nullptr)}) {
    CMBImageDecorder dec(s);
    EXPECT_EQ(dec.GetPictureCount(), 0);
    EXPECT_FALSE(dec.SeekTime(0));
    tagVideoFrame frame{};
    EXPECT_FALSE(dec.GetNextVideoFrame(frame, 0));
    EXPECT_EQ(frame.bits, nullptr);
  }
}
