// The explorer window: geometry, scrolling ranges, pixels, captions, the
// windowless view and a screenshot for a person to look at.
#include <cstdlib>

#include "../src/CaptionFit.h"
#include "explorer_fixture.h"
#include "test_paths.h"

using namespace explorer_test;

namespace {

SCROLLINFO ScrollInfo(HWND hwnd, int bar) {
  // The size and the mask must be set before the call, or GetScrollInfo fills in nothing.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd, bar, &si);
  return si;
}

// Channels within a tolerance: blending may round either way.
::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance = 2) {
  // Channels are compared apart, alpha too: on the whole pixel one step of red would count as
  // 65536.
  for (int s : {24, 16, 8, 0}) {
    const int a = static_cast<int>((got >> s) & 0xFF), b = static_cast<int>((want >> s) & 0xFF);
    if (std::abs(a - b) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "0x" << got << " is not near 0x" << want;
  }
  return ::testing::AssertionSuccess();
}

// c with alpha a over opaque white.
uint32_t OverWhite(uint32_t argb) {
  // Adding 127 before the division rounds to the nearest value. Red 0x31 at alpha 0xAA gives (49 *
  // 170 + 255 * 85 + 127) / 255 = 118.
  const int a = static_cast<int>(argb >> 24);
  uint32_t out = 0xFF000000u;
  for (int s : {16, 8, 0}) out |= static_cast<uint32_t>((((argb >> s) & 0xFF) * a + 255 * (255 - a) + 127) / 255) << s;
  return out;
}

// Adds pictures of the given colours to a picture list and waits for them.
void AddPictures(CClipList& list, const std::vector<uint32_t>& colours, int w = 160, int h = 120) {
  for (uint32_t c : colours) {
    // The stream and the caption live for one pass of the loop, so the pointers in data are good
    // only during the AddItem call.
    std::unique_ptr<CQVMemoryStream> s(PictureStream(w, h, c));
    std::u16string caption = u"Picture " + win32::FromUtf8(std::to_string(list.GetCount() + 1));
    ExplorerItemData data{s.get(), caption.c_str(), nullptr, 0, nullptr};
    list.AddItem(&data, true);
  }
}

}  // namespace

// A cell is the thumbnail plus 16 pixels across and, in mode 0, 41 down: 120 x 90 gives 136 x 131,
// and 600 / 136 gives 4 columns. The extent is count / columns + 1 rows, so 10 items take 3 rows,
// 393 pixels.
TEST_F(ExplorerWindowTest, GridFollowsModeThumbnailSizeAndCount) {
  BoxList& list = boxes;
  MakeBoxView(10);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(view->GetCellWidth(), 136);
  EXPECT_EQ(view->GetCellHeight(), 131);
  EXPECT_EQ(view->GetColumns(), 4);
  EXPECT_EQ(view->GetExtent(), 393);
  EXPECT_EQ(ScrollInfo(Window(), SB_VERT).nMax, 0);  // fits: no scroll range

  // Twelve items fill three rows exactly, yet the extent counts a fourth: 4 * 131 = 524. With a
  // page of 400 the last position is 524 - 400 + 1 = 125, where the page down stops.
  list.AddBoxes(2);
  ui.Pump();
  EXPECT_EQ(view->GetExtent(), 524);
  SCROLLINFO si = ScrollInfo(Window(), SB_VERT);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 524);
  EXPECT_EQ(si.nPage, 400u);
  SendMessageW(Window(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(view->GetScrollPosition(), 125);
  EXPECT_EQ(GetScrollPos(Window(), SB_VERT), 125);

  struct Case {
    int mode;
    int cellWidth, cellHeight;
  };
  // Modes 1 and 2 are 25 pixels lower than mode 0, and mode 1 is 160 wider. Mode 0 comes last
  // because the sizes below rely on it.
  for (const Case& c : {Case{1, 296, 106}, Case{2, 136, 106}, Case{0, 136, 131}}) {
    view->SetViewMode(c.mode);
    EXPECT_EQ(view->GetCellWidth(), c.cellWidth) << c.mode;
    EXPECT_EQ(view->GetCellHeight(), c.cellHeight) << c.mode;
  }
  EXPECT_TRUE(view->SetThumbnailSize(200, 150));
  EXPECT_FALSE(view->SetThumbnailSize(200, 150));  // unchanged
  EXPECT_FALSE(view->SetThumbnailSize(0, 150));
  EXPECT_EQ(view->GetCellWidth(), 216);
  EXPECT_EQ(view->GetColumns(), 2);
  view->ResizeExplorer(900, 300);
  EXPECT_EQ(view->GetColumns(), 4);
  EXPECT_EQ(view->GetExtent(), (12 / 4 + 1) * 191);
}

TEST_F(ExplorerWindowTest, OneRowLayoutScrollsHorizontally) {
  // The host is replaced before the view is made, because MakeView takes its parent from it. A
  // height of 140 holds one row of 131, and the extent is 5 / 1 + 1 = 6 cells, 816 pixels.
  host = ui.Host(600, 140);
  tagExplorerInstanceInfo info{};
  info.oneRow = 1;
  MakeBoxView(5, info);
  EXPECT_EQ(view->GetRows(), 1);
  EXPECT_EQ(view->GetExtent(), 816);
  EXPECT_EQ(view->GetColumns(), 6);
  SCROLLINFO si = ScrollInfo(Window(), SB_HORZ);
  EXPECT_EQ(si.nMax, 816);
  EXPECT_EQ(si.nPage, 600u);
  // Item 4 ends at 5 * 136 = 680, so the view scrolls by just 80 to show it. The result says
  // whether it had to scroll.
  EXPECT_TRUE(view->EnsureVisible(4));
  EXPECT_EQ(view->GetScrollPosition(), 5 * 136 - 600);
  EXPECT_FALSE(view->EnsureVisible(4));
  EXPECT_TRUE(view->EnsureVisible(0));
  EXPECT_EQ(view->GetScrollPosition(), 0);
}

TEST_F(ExplorerWindowTest, PaintsOutlinesSelectionAndTheDisabledWash) {
  CImageItemList list;
  AddPictures(list, {0xFF2060C0, 0xFFC03020, 0xFF20A040});
  MakeView(&list);
  list.SetSelected(1, true);
  view->Redraw();
  auto shot = ui.Grab(Window());
  ASSERT_EQ(shot.width, 600);
  EXPECT_EQ(shot.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(shot.At(7, 8), 0xFFFFFFFFu);
  // Corners and edges of item 0's outline, which starts 8 pixels into the cell; x 7 and x 128 are
  // still background.
  for (auto [x, y] : {std::pair{8, 8}, {127, 8}, {8, 98}, {127, 98}, {60, 8}, {8, 50}})
    EXPECT_EQ(shot.At(x, y), 0xFFA6A19Du) << x << "," << y;
  EXPECT_EQ(shot.At(128, 50), 0xFFFFFFFFu);
  EXPECT_NE(shot.At(20, 20), 0xFFFFFFFFu);  // the thumbnail itself

  // Item 1's box starts at x 144: a two-pixel frame just outside its outline.
  for (auto [x, y] : {std::pair{142, 50}, {143, 50}, {264, 50}, {265, 50}, {200, 6}, {200, 7}, {200, 99}, {200, 100}})
    EXPECT_EQ(shot.At(x, y), 0xFF316AC5u) << x << "," << y;
  EXPECT_EQ(shot.At(141, 50), 0xFFFFFFFFu);
  // The wash is translucent, so the blend is compared with a tolerance: about 0xFF769CD8 over
  // white. The solid colours above must match exactly.
  EXPECT_TRUE(Near(shot.At(146, 108), OverWhite(0xAA316AC5)));  // the caption wash
  EXPECT_EQ(shot.At(10, 108), 0xFFFFFFFFu);                    // no wash under item 0

  // The disabled wash covers the empty space too, hence the sample near the far corner.
  view->EnableExplorer(FALSE);
  shot = ui.Grab(Window());
  EXPECT_TRUE(Near(shot.At(0, 0), OverWhite(0x88ECE9D8)));
  EXPECT_TRUE(Near(shot.At(590, 390), OverWhite(0x88ECE9D8)));
}

TEST_F(ExplorerWindowTest, ViewWithoutAParentWindowAcceptsEveryCall) {
  BoxList list;
  list.AddBoxes(3);
  // Neither a null parent nor a number that is no window handle gives the view a window. Each pass
  // deletes one box and adds one, so the second starts with three again.
  for (HWND parent : {static_cast<HWND>(nullptr), reinterpret_cast<HWND>(0x1234)}) {
    tagExplorerInstanceInfo info{};
    info.parent = parent;
    info.list = &list;
    CWin32ExplorerView windowless(info);
    windowless.AddSubject(&list);
    list.AddObserver(&windowless);
    EXPECT_EQ(windowless.GetWindow(), nullptr);
    windowless.ResizeExplorer(600, 400);
    windowless.EnableExplorer(FALSE);
    windowless.SetViewMode(1);
    EXPECT_TRUE(windowless.SetThumbnailSize(80, 60));
    windowless.Redraw();
    windowless.EnsureVisible(2);
    list.SortBy(CompareFileName, SortAscending);
    list.DeleteObject(2);
    list.AddBoxes(1);
    EXPECT_EQ(windowless.HitTest(10, 10), 0);
  }
  // Each view took itself off the list when its pass ended.
  EXPECT_EQ(list.GetObserverCount(), 0);
}

TEST(CaptionFitTest, OnlyCaptionsThatDoNotFitAreShortened) {
  win32::testing::UiHarness ui;
  Gdiplus::Bitmap canvas(200, 100);
  Gdiplus::Graphics g(&canvas);
  Gdiplus::Font font(u"Arial", 8.0f);
  Gdiplus::StringFormat format;
  format.SetAlignment(Gdiplus::StringAlignmentCenter);
  format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
  auto fit = [&](const std::u16string& s) {
    return explorer::FitCaption(g, font, format, s.c_str(), static_cast<int>(s.size()), 120, 25);
  };
  EXPECT_EQ(fit(u"beach.jpg"), u"beach.jpg");
  // Two lines is the limit that the shortened captions are measured against below.
  EXPECT_EQ(explorer::LinesHeld(g, font, 25), 2);
  EXPECT_EQ(fit(u"two short lines of caption text"), u"two short lines of caption text");
  const std::u16string cases[] = {
      u"a caption much too long to fit into the two lines under a thumbnail of the explorer.jpg",
      u"A\r\nB\r\nC\r\nD",  // tall but narrow: the estimate is larger than the caption
      u"W",                 // a single character stays whole
  };
  for (const std::u16string& c : cases) {
    const std::u16string shown = fit(c);
    if (c.size() == 1) {
      EXPECT_EQ(shown, c);
      continue;
    }
    // Three dots and at least one character of the caption. With fewer than three the substr below
    // would throw, so the test stops here.
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
    // Without its dots the text must be a real prefix: shorter than the caption and equal to its
    // start.
    EXPECT_LT(shown.size() - 3, c.size());
    EXPECT_EQ(c.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0);
    EXPECT_LE(explorer::WrappedLines(g, font, format, shown, 120), 2) << win32::ToUtf8(shown);
  }
}

// A grid of a dozen pictures of different shapes and colours, two of them
// selected, saved as contact-sheets/explorer.png.
TEST_F(ExplorerWindowTest, ScreenshotOfAGridOfPictures) {
  const auto dir = testsupport::ScratchDir();
  struct Picture {
    const char* name;
    int w, h;
    uint32_t a, b;
  };
  const Picture pictures[] = {
      {"sunrise.png", 640, 480, 0xFFFF8040, 0xFF4020A0},     {"harbour.jpg", 800, 450, 0xFF2080C0, 0xFFE0E0F0},
      {"tower.png", 300, 900, 0xFF606060, 0xFF80C0FF},       {"meadow.jpg", 1200, 800, 0xFF40A040, 0xFFF0E060},
      {"small.png", 60, 40, 0xFFE04080, 0xFF202020},         {"panorama.png", 1600, 300, 0xFF0040A0, 0xFFA0E0FF},
      {"a rather long file name of a holiday picture at the seaside.png", 500, 500, 0xFFC08040, 0xFF402010},
      {"snow.jpg", 640, 480, 0xFFF0F0FF, 0xFFA0B0D0},        {"night.png", 640, 360, 0xFF101030, 0xFF6060C0},
      {"portrait.jpg", 480, 640, 0xFFD0A080, 0xFF604030},    {"forest.png", 800, 600, 0xFF104010, 0xFF80C040},
      {"sunset.jpg", 1024, 576, 0xFFFFC040, 0xFFC02040},
  };
  std::vector<std::u16string> paths;
  for (const Picture& p : pictures) paths.push_back(WritePicture(dir / p.name, p.w, p.h, p.a, p.b));
  // raw points into the strings of paths, so paths must stay unchanged while the files are added.
  auto raw = Raw(paths);
  ExplorerInstance* explorer = MakeExplorer();
  ASSERT_NE(explorer, nullptr);
  EXPECT_EQ(OrvoAddFiles(raw.data(), static_cast<int>(raw.size()), explorer), 0);
  // Loading goes on after OrvoAddFiles returns. The test waits for the end notice, then pumps
  // messages until the list counts all twelve, before it selects by index.
  ASSERT_TRUE(log.WaitFor(ExplorerLoadEnded));
  ASSERT_TRUE(ui.PumpUntil([&] { return KEGetClipCount(explorer) == 12; }));
  ui.Pump();
  KESetSelectedIndex(1, explorer);
  KESetSelectedIndex(6, explorer);
  ui.Pump();

  auto shot = ui.Grab(win32::WidgetWindow(win32::WidgetOf(host)));
  // The environment variable chooses the folder; without it the sheets go below the working
  // directory.
  const auto sheets = std::filesystem::path(std::getenv("QV_CONTACT_SHEETS") ? std::getenv("QV_CONTACT_SHEETS")
                                                                             : "contact-sheets");
  std::filesystem::create_directories(sheets);
  ASSERT_TRUE(shot.SavePng((sheets / "explorer.png").string()));
  EXPECT_EQ(shot.At(8, 8), 0xFFA6A19Du);
  // The same list in details, as explorer-details.png.
  OrvoSetViewMode(ExplorerViewDetails, explorer);
  ui.Pump();
  shot = ui.Grab(win32::WidgetWindow(win32::WidgetOf(host)));
  ASSERT_TRUE(shot.SavePng((sheets / "explorer-details.png").string()));
  // The explorer reports to log, so it is destroyed while the fixture still holds log.
  OrvoDestroyExplorer(explorer);
}
