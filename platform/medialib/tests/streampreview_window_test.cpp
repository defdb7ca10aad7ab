#include <gtest/gtest.h>

#include <atomic>

#include "StreamPreview.h"
#include "VideoFrame.h"
#include "win32/uiharness.h"

namespace {

// Frames whose left half is transparent and right half opaque red.
class HalfRedSource : public CStreamSource {
 public:
  bool VideoValidate() override { return true; }
  bool AudioValidate() override { return false; }
  int GetFrameRate() override { return 10; }
  bool GetNextVideoFrame(tagVideoFrame& f) override {
    width = f.width;
    height = f.height;
    for (int y = 0; y < f.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(f.bits + size_t(y) * f.pitch);
      for (int x = 0; x < f.width; ++x) row[x] = x < f.width / 2 ? 0u : 0xFFFF0000u;
    }
    return true;
  }
  bool GetNextAudioFrame(tagAudioFrame&) override { return false; }
  std::atomic<int> width{0}, height{0};
};

TEST(StreamPreviewWindowTest, ShowsFramesOfTheWindowSizeOverTheBackground) {
  win32::testing::UiHarness ui;
  HWND host = ui.Host(160, 120);
  HalfRedSource source;
  CStreamPreview player(&source, host);
  player.SetPlayerBackground(nullptr, int(0xFF0000FFu), 0);
  player.Seek(0);  // shows the frame at the new position while stopped
  ASSERT_TRUE(ui.PumpUntil([&] { return ui.Grab(host).At(120, 60) == 0xFFFF0000u; }));
  const auto shot = ui.Grab(host);
  EXPECT_EQ(shot.At(20, 60), 0xFF0000FFu);  // the transparent half shows the background
  EXPECT_EQ(source.width, 160);
  EXPECT_EQ(source.height, 120);
}

}  // namespace
