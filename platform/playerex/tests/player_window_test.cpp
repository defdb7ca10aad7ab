// The clip player in a panel: both views drawn, and the drags in the output
// view reported as 102 and 103.
#include <gtest/gtest.h>

#include <QWidget>

#include <cstring>
#include <filesystem>

#include "media_fixtures.h"
#include "player_events.h"
#include "test_paths.h"
#include "win32/uiharness.h"

namespace {

// The player is given this colour to paint with, so a pixel that differs from it means something
// was drawn there.
constexpr uint32_t kBackground = 0xFFE8E8E8;

// For a 600 x 260 panel: each view 288 x 224 below a caption line; the
// 320 x 240 clip fills 288 x 216 of it.
constexpr int kOutX = 304, kOutY = 32, kOutW = 288, kOutH = 216;

// TearDown destroys the player before the members go, so ev and the host window outlive it.
struct PlayerWindowTest : ::testing::Test {
  win32::testing::UiHarness ui;
  std::filesystem::path dir = testsupport::ScratchDir();
  PlayerEvents ev;
  HWND host = nullptr;
  PlayerHandle player = nullptr;

  void SetUp() override {
    fixtures::VideoSpec spec;
    spec.seconds = 2.0;
    fixtures::WriteVideo(dir / "pattern.mkv", spec);
    host = ui.Host(600, 260);
    const tagPlayerCreateInfo rec = ev.Record(host, kBackground);
    player = OrvoCreatePlayerInstance(&rec, 1);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(OrvoInitFile(fixtures::U16(dir / "pattern.mkv").c_str(), player));
    // The tests grab and drag the picture at once, so set-up ends only when it is on screen.
    ASSERT_TRUE(ShowsPicture());
  }
  // This also runs when set-up failed, possibly with a null player, which the call ignores.
  void TearDown() override { OrvoDestroyPlayerInstance(player); }

  bool ShowsPicture() {
    // Looks at the middle of the output picture, 304 + 144 = 448 across and 32 + 108 = 140 down.
    return ui.PumpUntil([&] { return ui.Grab(host).At(kOutX + kOutW / 2, kOutY + kOutH / 2) != kBackground; });
  }
  // The window the user's mouse meets: the picture, deepest in the panel.
  HWND Under(int x, int y) {
    QWidget* panel = win32::WidgetOf(host);
    QWidget* child = panel->childAt(x, y);
    // childAt gives null where no child lies, and then the panel itself takes the mouse.
    return child ? win32::WidgetWindow(child) : host;
  }
  void Drag(int x0, int y0, int x1, int y1) {
    // The target is chosen once, at the press, and gets the whole drag even where the pointer
    // leaves it. All coordinates are the panel's.
    HWND target = Under(x0, y0);
    ui.Mouse(target, WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
    ui.Mouse(target, WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, MK_LBUTTON);
    ui.Mouse(target, WM_MOUSEMOVE, x1, y1, MK_LBUTTON);
    // The button is already up in this message, so it carries no MK_LBUTTON.
    ui.Mouse(target, WM_LBUTTONUP, x1, y1);
    ui.Pump();
  }
  std::string Shot(const char* name) { return (std::filesystem::current_path() / name).string(); }
};

TEST_F(PlayerWindowTest, ShowsSourceAndOutputSideBySide) {
  const auto shot = ui.Grab(host);
  // Saved before the checks, so the picture is there to look at when one fails.
  shot.SavePng(Shot("playerex_views.png"));
  EXPECT_EQ(shot.At(2, 2), kBackground);
  // The source view spans 8 to 296 and the output view starts at 304.
  EXPECT_EQ(shot.At(300, 130), kBackground);  // between the views
  EXPECT_NE(shot.At(8 + 144, 32 + 108), kBackground);
}

TEST_F(PlayerWindowTest, DraggingACropInTheOutputViewReportsItInSourcePixels) {
  OrvoEnableCrop(TRUE, player);
  Drag(kOutX + 36, kOutY + 27, kOutX + 180, kOutY + 135);  // a quarter in, to five eighths
  // A whole drag gives one event, although the mouse moved twice.
  ASSERT_EQ(ev.Count(PlayerEventCrop), 1);
  int left, top, width, height;
  UnpackPlayerArea(ev.events.back().second, left, top, width, height);
  // One view pixel is 320 / 288 source pixels: 36 across becomes 40, and the 144 dragged become
  // 160. The tolerance allows for rounding to whole pixels.
  EXPECT_NEAR(left, 40, 2);
  EXPECT_NEAR(top, 30, 2);
  EXPECT_NEAR(width, 160, 2);
  EXPECT_NEAR(height, 120, 2);
  OrvoClipRect crop{};
  OrvoGetCrop(&crop, player);
  // The stored crop must be exactly the reported whole pixels, not the raw mouse position.
  EXPECT_DOUBLE_EQ(crop.x, left / 320.0);
  EXPECT_DOUBLE_EQ(crop.height, height / 240.0);
  ASSERT_TRUE(ShowsPicture());
  ui.Grab(host).SavePng(Shot("playerex_cropped.png"));
}

TEST_F(PlayerWindowTest, DraggingTheWatermarkMovesItAndReportsItsArea) {
  const auto mark = dir / "mark.png";
  fixtures::WritePng(mark, 20, 20, 0xFFFF0000);
  tagWatermarkInfo info{};
  info.kind = WatermarkImage;
  info.region = {0.1, 0.1, 0.25, 0.25};
  info.transparency = 255;
  const std::u16string path = fixtures::U16(mark);
  // The count includes the terminator, at two bytes a unit.
  std::memcpy(info.text, path.c_str(), (path.size() + 1) * 2);
  OrvoSetWatermark(&info, player);
  // The mark spans about 29 to 101 across and 22 to 76 down in the view, so this point is inside
  // it. The press must wait until it is drawn.
  ASSERT_TRUE(ui.PumpUntil([&] { return ui.Grab(host).At(kOutX + 50, kOutY + 40) == 0xFFFF0000u; }));
  Drag(kOutX + 50, kOutY + 40, kOutX + 50 + 144, kOutY + 40 + 54);  // half across, a quarter down
  ASSERT_EQ(ev.Count(PlayerEventWatermark), 1);
  int left, top, width, height;
  UnpackPlayerArea(ev.events.back().second, left, top, width, height);
  // The mark starts at 0.1 * 320 = 32, and 144 of 288 view pixels add 160.
  EXPECT_NEAR(left, 32 + 160, 2);
  EXPECT_NEAR(top, 24 + 60, 2);
  // Moving must not resize: a quarter of 320 x 240 stays 80 x 60.
  EXPECT_EQ(width, 80);
  EXPECT_EQ(height, 60);
  // This point lay outside the mark before the drag.
  ASSERT_TRUE(ui.PumpUntil([&] { return ui.Grab(host).At(kOutX + 50 + 150, kOutY + 40 + 60) == 0xFFFF0000u; }));
  ui.Grab(host).SavePng(Shot("playerex_watermark.png"));
}

}  // namespace
