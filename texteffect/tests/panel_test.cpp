// The preview in a panel on screen: the caption slides in over a picture.
// Two shots of the panel go into the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "QVTextEffect.h"
#include "TextEffectInstance.h"
#include "VideoFrame.h"
#include "gui_harness.h"
#include "test_paths.h"
#include "win32/wstring.h"

namespace {

// Times are in units of 100 nanoseconds, so this is one second.
constexpr int64_t kSecond = 10000000;
constexpr int kWidth = 320;
constexpr int kHeight = 180;

// The caption colour set below, FFE020, passes with 255, 224 and 32. The background stays out
// because its red never goes above 160. Blended glyph edges may fail the test, which shifts the
// mean only slightly.
bool IsCaption(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return r > 200 && g > 200 && b < 90;
}

// Mean x of the caption's pixels; -1 when none shows.
double CaptionX(const win32::testing::Capture& shot) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (IsCaption(shot.At(x, y))) sum += x, ++n;
  // Up to 20 matching pixels also count as no caption, so a sliver at the panel's edge gives -1
  // and not a position.
  return n > 20 ? sum / n : -1;
}

// A dusk sky over a dark blue hill line, nothing yellow in it.
std::u16string WriteBackground(const std::filesystem::path& path) {
  tagVideoFrame frame{};
  EXPECT_TRUE(mallocFrame(frame, kWidth, kHeight));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Runs from 0 at the top towards 1 at the bottom. Blue falls from 120 towards 80 while green
      // rises from 30 towards 70, so blue stays ahead of green over the whole sky, which the pixel
      // check in the test relies on.
      const double t = double(y) / kHeight;
      const bool hill = y > kHeight * 0.7 + 12 * std::sin(x / 30.0);
      const uint32_t r = hill ? 20 : uint32_t(40 + 120 * t), g = hill ? 30 : uint32_t(30 + 40 * t),
                     b = hill ? 70 : uint32_t(120 - 40 * t);
      // The pitch counts bytes, so the row offset is added before the cast to 32-bit pixels.
      reinterpret_cast<uint32_t*>(frame.bits + y * frame.pitch)[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  const std::u16string out = win32::FromUtf8(path.string());
  EXPECT_TRUE(saveFrameToFile(frame, out.c_str(), EncoderPNG, 100));
  freeFrame(frame);
  return out;
}

TEST(TextEffectPanel, CaptionSlidesInOverThePicture) {
  win32::testing::UiHarness& ui = TextEffectHarness();
  const std::filesystem::path dir = testsupport::ScratchDir();
  HWND panel = ui.Host(kWidth, kHeight);
  const tagTextEffectInstanceInfo info{panel, nullptr, nullptr};
  CTextEffectContext* context = TFMallocTextEffectContext();
  QVSetTextEffectCaptionEx(u"Hello", context);
  tagOrvoFont font{};
  // The font is read from the context first, so the fields not set below keep the context's
  // values.
  context->GetFont(&font);
  font.size = 40;
  font.style = 1;
  font.color = 0xFFFFE020;
  QVSetTextEffectFontEx(&font, context);
  CTextEffectInstance* preview = QVInitTextEffectInstance(WriteBackground(dir / "dusk.png").c_str(), context, &info);
  // "In" from the left over 3 s, then it stays.
  QVSetEntranceEffectIndex(1, preview);
  QVSetEntranceEffectDirection(TextDirection::Left, preview);
  QVSetEntranceEffectVPosition(TextPosition::Center, preview);
  QVSetEntranceEffectHPosition(TextPosition::Center, preview);
  QVSetRemainEffectVPosition(TextPosition::Center, preview);
  QVSetRemainEffectHPosition(TextPosition::Center, preview);
  // A slow slide leaves time to grab the caption at two clearly different places.
  QVSetEntranceEffectDuration(3 * kSecond, preview);
  QVSetRemainEffectDuration(3 * kSecond, preview);
  QVSetExitEffectDuration(kSecond, preview);
  QVPlayTextEffect(preview);

  win32::testing::Capture first, later;
  // The lambda assigns each grab to the outer variable, so when the wait ends it holds the very
  // shot that met the condition, and the position is measured and saved from that one.
  ASSERT_TRUE(ui.PumpUntil([&] { return CaptionX(first = ui.Grab(panel)) >= 0; }, 60000));
  const double x0 = CaptionX(first);
  // The caption must have moved at least 20 pixels and passed 0.4 * 320 = 128. With a first mean
  // of 30, 128 is the limit that counts; the centre it is heading for is 160.
  ASSERT_TRUE(ui.PumpUntil([&] { return CaptionX(later = ui.Grab(panel)) > std::max(x0 + 20, kWidth * 0.4); }, 60000));
  // The picture shows around the caption.
  const uint32_t sky = later.At(5, 5);
  EXPECT_GT(sky & 0xFF, (sky >> 8) & 0xFF);  // bluish, not black
  const std::filesystem::path shots = QV_SCREENSHOT_DIR;
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(first.SavePng((shots / "texteffect-preview-1.png").string()));
  EXPECT_TRUE(later.SavePng((shots / "texteffect-preview-2.png").string()));

  // Playing stops before the instance goes, and the context it was made with is freed last.
  QVStopTextEffect(preview);
  QVDeinitTextEffectInstance(preview);
  TFFreeTextEffectContext(context);
}

}  // namespace
