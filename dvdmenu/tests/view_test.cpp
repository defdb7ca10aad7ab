// The menu edit view in a host window: page placement, drawing, the
// selection by mouse and keys, activations and deletions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "DVDDocument.h"
#include "MenuDocument.h"
#include "MenuView.h"
#include "QVDVDMenu.h"
#include "menu_fixture.h"
#include "menu_test_support.h"
#include "win32/uiharness.h"

using namespace menutest;

namespace {

class MenuEditView : public MenuLibrary {
 protected:
  // Static, because the host takes a plain function pointer; the fixture comes back through user,
  // which Make sets to this.
  static void QV_STDCALL Callback(unsigned code, intptr_t type, int64_t value, void* user) {
    static_cast<MenuEditView*>(user)->notices_.push_back({code, type, value});
  }
  // Pumps once after creation, so the window has been painted before a test grabs it. The page is
  // passed by pointer and has to outlive the instance.
  CMenuInstance* Make(CMenuDocument* page, int layoutMode = 0, int w = 800, int h = 600) {
    MenuViewHost host{ui_.Host(w, h), &MenuEditView::Callback, this, layoutMode};
    CMenuInstance* inst = DMCreateMenuInstanceEx(page, &host);
    ui_.Pump();
    return inst;
  }
  HWND Window(CMenuInstance* inst) { return inst->View()->Window(); }
  // Paints the window again from its back buffer.
  void Repaint(CMenuInstance* inst) {
    InvalidateRect(Window(inst), nullptr, FALSE);
    ui_.Pump();
  }
  // Saves a picture for a person to look at; no test compares it.
  void Shot(CMenuInstance* inst, const char* name) {
    std::filesystem::create_directories(QV_CONTACT_SHEET_DIR);
    ui_.Grab(Window(inst)).SavePng(std::string(QV_CONTACT_SHEET_DIR) + "/dvdmenu_view_" + name + ".png");
  }
  win32::testing::UiHarness ui_;
  std::vector<Notice> notices_;
};

TEST_F(MenuEditView, PageRectangles) {
  CMenuDocument wide(1, CMenuDocument::kBuiltInTemplate, nullptr), normal(2, CMenuDocument::kBuiltInTemplate, nullptr);
  CMenuInstance* a = Make(&wide);
  CMenuInstance* b = Make(&normal);
  const Gdiplus::RectF ra = a->View()->PageRect(), rb = b->View()->PageRect();
  // A 16:9 page takes the full width of 800, so its height is 800 * 9 / 16 = 450 and (600 - 450) /
  // 2 = 75 is left above it. The 4:3 page fills the window exactly.
  EXPECT_EQ((std::vector<float>{ra.X, ra.Y, ra.Width, ra.Height}), (std::vector<float>{0, 75, 800, 450}));
  EXPECT_EQ((std::vector<float>{rb.X, rb.Y, rb.Width, rb.Height}), (std::vector<float>{0, 0, 800, 600}));
  DMDestoryMenuInstance(a);
  DMDestroyDVDPlay(b);  // any of the three destroy functions
}

TEST_F(MenuEditView, DrawsThePageWithThumbnailsNumbersAndGrid) {
  fixtures::VideoSpec spec;
  spec.width = 160, spec.height = 120, spec.seconds = 1.0;
  fixtures::WriteVideo(dir_ / "clip.mkv", spec);
  CDVDDocument doc(nullptr, nullptr);
  doc.GetTitles()->AddFile(fixtures::U16(dir_ / "clip.mkv").c_str(), nullptr, true);
  CMenuDocument* page = doc.GetMenuDocument(0);
  // Makes the previous button invalid, which the layout-mode and normal-mode clicks at the end of
  // the test depend on.
  page->SetPreviousValidate(false);
  CMenuInstance* inst = Make(page);
  const auto shot = ui_.Grab(Window(inst));
  EXPECT_EQ(shot.At(5, 5), 0xFFC0C0C0u);   // the hatch band above the page
  EXPECT_NE(shot.At(400, 80), shot.At(5, 5));
  // The title's thumbnail inside the frame's window.
  const Gdiplus::RectF page0 = inst->View()->PageRect();
  const SpumuxButton f = page->GetTitlePos(0);
  // A wide page is 1024 units across, so one unit is 800 / 1024 = 0.78125 window pixels.
  const float s = page0.Width / 1024;
  // The colours are compared as whole numbers, so red weighs most: FFFF00 counts as lit, 00FFFF as
  // dark. The 40 units left out on each side keep the frame's border from being counted.
  int lit = 0, dark = 0;
  for (int y = int(page0.Y + (f.y + 40) * s); y < int(page0.Y + (f.y + f.height - 40) * s); ++y)
    for (int x = int((f.x + 40) * s); x < int((f.x + f.width - 40) * s); ++x)
      ++((shot.At(x, y) & 0xFFFFFF) > 0xC0C0C0 ? lit : dark);
  EXPECT_GT(lit, 100);  // the picture's bright bars
  EXPECT_GT(dark, 100);
  Shot(inst, "page");
  DMShowGrid(1, inst);
  const auto grid = ui_.Grab(Window(inst));
  // Over the page only (the 16:9 page starts at y = 75), counted from its
  // corner, translucent: the page shows through, reddened, on the lines.
  const auto red = [](uint32_t c) { return int(c >> 16 & 0xFF) - int(c >> 8 & 0xFF); };
  struct Probe {
    int x, y;
    bool line;
  };
  // Lines lie 8 pixels apart, and every fifth is a major one. From the page's corner, x = 40 and y
  // = 80 are major and y = 16 is minor, while y = 84 falls between 80 and 88. The last two probes
  // have x on a line but lie above the page, where none may be drawn.
  const Probe probes[] = {
      {40, 300, true},  {43, 75 + 80, true},  {403, 75 + 16, true},  // major and minor lines
      {43, 300, false}, {43, 75 + 84, false},                        // between them
      {40, 5, false},   {8, 40, false},                              // the hatch band above the page
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    if (!p.line) {
      // Off the lines the grid must leave the pixel exactly as it was.
      EXPECT_EQ(grid.At(p.x, p.y), shot.At(p.x, p.y));
      continue;
    }
    EXPECT_NE(grid.At(p.x, p.y), shot.At(p.x, p.y));
    EXPECT_GT(red(grid.At(p.x, p.y)), red(shot.At(p.x, p.y)));
  }
  const auto redder = [&](int x, int y) { return red(grid.At(x, y)) - red(shot.At(x, y)); };
  EXPECT_GT(redder(40, 300), redder(403, 75 + 16));  // every fifth line stronger
  EXPECT_NE(grid.At(40, 300), 0xFFFF0000u);                       // but never opaque
  Shot(inst, "grid");
  DMDestoryMenuInstance(inst);

  CMenuInstance* layout = Make(page, 1);
  Shot(layout, "layout");
  // The previous button is hit in layout mode even while invalid.
  const Gdiplus::RectF prev = [&] {
    const SpumuxButton r = page->GetPreviousBtnPos();
    return Gdiplus::RectF(r.x * s, page0.Y + r.y * s, r.width * s, r.height * s);
  }();
  // s and page0 come from the closed instance but still fit: the window size and the page shape
  // are the same.
  ui_.Click(Window(layout), int(prev.X + prev.Width / 2), int(prev.Y + prev.Height / 2));
  EXPECT_EQ(DMGetSelectedType(layout), MenuSelectPrevious);
  DMDestoryMenuInstance(layout);
  CMenuInstance* normal = Make(page);
  ui_.Click(Window(normal), int(prev.X + prev.Width / 2), int(prev.Y + prev.Height / 2));
  EXPECT_EQ(DMGetSelectedType(normal), MenuSelectNone);
  DMDestoryMenuInstance(normal);
}

TEST_F(MenuEditView, ClicksKeysAndDoubleClicks) {
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, nullptr);
  // The page starts with one frame, so these two become frames 1 and 2.
  page.AddFrame(unsigned(kMenuTitleFrameId));
  page.AddFrame(unsigned(kMenuTitleFrameId));
  page.SetTitlePos({10, 10, 100, 100}, 0);
  page.SetTitlePos({200, 10, 100, 100}, 1);
  page.SetTitlePos({10, 150, 200, 200}, 2);
  CMenuInstance* inst = Make(&page);
  const HWND w = Window(inst);
  // Outside the page (above it): nothing; an empty part: type 0, -1.
  ui_.Click(w, 400, 30);
  EXPECT_TRUE(notices_.empty());
  ui_.Click(w, 700, 300);
  EXPECT_EQ(notices_, (std::vector<Notice>{{20001, 0, -1}}));
  EXPECT_EQ(DMGetSelectedIndex(inst), -1);
  notices_.clear();
  // Frame 2 spans window x 7..164, y 75 + 117..; a double-click at (100, 200).
  ui_.DoubleClick(w, 100, 200);
  ASSERT_FALSE(notices_.empty());
  // The upper 32 bits hold the frame, 2. Below them is the click measured from the page's corner:
  // x = 100 (0x64) in bits 16 to 31 and y = 200 - 75 = 125 (0x7D) in the low 16. Opening by key,
  // as below, leaves the position zero.
  EXPECT_EQ(notices_.back(), (Notice{20000, 1, int64_t(0x000000020064007DLL)}));
  notices_.clear();
  ui_.Key(w, VK_RETURN);
  EXPECT_EQ(notices_, (std::vector<Notice>{{20000, 1, int64_t(2) << 32}}));
  notices_.clear();
  // Nudging: Ctrl+Right moves 8 window pixels; Up stops 10 below the top.
  const Gdiplus::RectF before = inst->View()->SelectionRect();
  ui_.Key(w, VK_RIGHT, MK_CONTROL);
  EXPECT_FLOAT_EQ(inst->View()->SelectionRect().X, before.X + 8);
  // The frame starts about 117 pixels below the page's top, so 200 presses run well past the
  // limit.
  for (int i = 0; i < 200; ++i) ui_.Key(w, VK_UP);
  EXPECT_FLOAT_EQ(inst->View()->SelectionRect().Y, 75 + 10);
  // 200 units are 156.25 window pixels, so working the size out again from a rounded window
  // rectangle would change it.
  EXPECT_EQ(page.GetTitlePos(2).width, 200);  // moving keeps the size
  EXPECT_EQ(page.GetTitlePos(2).height, 200);
  // Dragging keeps the page size too.
  ui_.Mouse(w, WM_LBUTTONDOWN, 30, 95);
  // The button went down at page point (38, 25), which the nudged frame 2 now covers as well;
  // frame 0 is the one that must be taken. 23 pixels to the right are about 29 units.
  ui_.Mouse(w, WM_MOUSEMOVE, 53, 131, MK_LBUTTON);
  ui_.Mouse(w, WM_LBUTTONUP, 53, 131);
  EXPECT_EQ(page.GetTitlePos(0).width, 100);
  EXPECT_EQ(page.GetTitlePos(0).height, 100);
  EXPECT_GT(page.GetTitlePos(0).x, 10);
  notices_.clear();
  // Delete: frame 0 goes and is reported; with one frame left nothing goes.
  ui_.Key(w, VK_DELETE);
  EXPECT_EQ(notices_, (std::vector<Notice>{{20003, 1, 0}}));
  EXPECT_EQ(page.GetTitleCount(), 2);
  // Asks for the position at each call, as a deletion renumbers the frames behind it.
  const auto centre = [&](int i) {
    const SpumuxButton r = page.GetTitlePos(i);
    return std::pair<int, int>(int((r.x + r.width / 2) * 800 / 1024.0), int(75 + (r.y + r.height / 2) * 800 / 1024.0));
  };
  ui_.Click(w, centre(1).first, centre(1).second);
  ui_.Key(w, VK_DELETE);
  EXPECT_EQ(page.GetTitleCount(), 1);
  notices_.clear();
  ui_.Click(w, centre(0).first, centre(0).second);
  ui_.Key(w, VK_DELETE);
  EXPECT_EQ(page.GetTitleCount(), 1);
  EXPECT_EQ(notices_.size(), 1u);  // only the selection
  DMDestoryMenuInstance(inst);
}

// A drag step composed from the layers shows what a full redraw shows.
TEST_F(MenuEditView, LayersComposeLikeAFullRedraw) {
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, nullptr);
  page.AddFrame(unsigned(kMenuTitleFrameId));
  page.SetTitlePos({300, 100, 227, 188}, 1);
  const MenuText text = Text("Over and under", 200, 120);
  page.AddMenuText(&text);
  CMenuInstance* inst = Make(&page);
  const SpumuxButton r = page.GetTitlePos(0);
  ui_.Click(Window(inst), int((r.x + 20) * 800 / 1024.0), int(75 + (r.y + 20) * 800 / 1024.0));
  ASSERT_EQ(DMGetSelectedType(inst), MenuSelectFrame);
  inst->View()->Compose();
  Repaint(inst);
  const auto layered = ui_.Grab(Window(inst));
  // Without the stored layers the next Compose has to draw everything anew, which gives the
  // picture to compare with.
  inst->View()->DropLayers();
  inst->View()->Compose();
  Repaint(inst);
  const auto full = ui_.Grab(Window(inst));
  int differ = 0;
  for (int y = 0; y < full.height; ++y)
    for (int x = 0; x < full.width; ++x) {
      const uint32_t a = layered.At(x, y), b = full.At(x, y);
      // Blending in layers may round differently, so each colour channel may be off by 2. The
      // break counts a pixel once however many channels differ; alpha is not compared.
      for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) {
          ++differ;
          break;
        }
    }
  EXPECT_EQ(differ, 0);
  DMDestoryMenuInstance(inst);
}

TEST_F(MenuEditView, TextsAndEditsThroughTheLayer) {
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, nullptr);
  CMenuInstance* inst = Make(&page);
  const MenuText text = Text("Chapters", 600, 40);
  const int index = DMAddMenuText(&text, inst);
  ASSERT_EQ(index, 0);
  EXPECT_EQ(DMGetSelectedType(inst), MenuSelectText);
  const Gdiplus::RectF around = inst->View()->SelectionRect();
  EXPECT_GT(around.Width, 10);
  DMSetMenuAspect(0, inst);
  const Gdiplus::RectF after = inst->View()->SelectionRect();
  // The page narrows from 1024 to 768 units, so x = 600 becomes 450, which is 450 * 800 / 768 =
  // 468.75 in the window.
  EXPECT_NEAR(after.X, 600 * 0.75 * (800 / 768.0), 1.0);  // still around the text
  // Text 0 is already there, so 63 more reach the limit of 64 and the next is refused.
  for (int i = 1; i < 64; ++i) DMAddMenuText(&text, inst);
  EXPECT_EQ(DMAddMenuText(&text, inst), -1);
  DMDestoryMenuInstance(inst);

  // Without a parent window: no window, the page still changes.
  MenuViewHost none{nullptr, nullptr, nullptr, 0};
  // With no document passed in, the instance provides a page of its own, a wide one.
  CMenuInstance* headless = DMCreateMenuInstanceEx(nullptr, &none);
  ASSERT_TRUE(headless);
  EXPECT_EQ(headless->View()->Window(), nullptr);
  EXPECT_EQ(DMGetMenuDocument(headless)->GetAspect(), 1);
  EXPECT_EQ(DMAddFrame(kMenuTitleFrameId, headless), 1);
  DMSetBackgroundColor(0xFF123456, headless);
  EXPECT_EQ(DMGetMenuDocument(headless)->GetBgColor(), 0xFF123456u);
  EXPECT_EQ(DMLoadFromTemplate(12345, headless), 0);
  DMDestoryMenuInstance(headless);
  // A null instance or template is answered with -1.
  EXPECT_EQ(DMGetSelectedIndex(nullptr), -1);
  EXPECT_EQ(DMAddMenuText(&text, nullptr), -1);
  EXPECT_EQ(DMSaveAsTemplate(nullptr, 0), -1);
}

}  // namespace
