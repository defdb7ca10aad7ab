// The picker window: grid geometry, scrolling, hit testing and its
// notifications, selection and parameter edits, and what it shows.
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "DecorateInstance.h"
#include "DecorateMgr.h"
#include "QVDecorate.h"
#include "test_support.h"

using namespace decorate_test;

namespace {

struct Notice {
  unsigned code;
  intptr_t type;
  int64_t index;
};

void QV_STDCALL Record(unsigned code, intptr_t param, int64_t value, void* user) {
  static_cast<std::vector<Notice>*>(user)->push_back({code, param, value});
}

class Picker : public CatalogueTest {
 protected:
  CWin32DecorateInstance* Make(int width, int height, uint32_t background = 0xFFF1F1F1u) {
    tagDecorateInstanceInfo info{Harness().Host(width, height), nullptr, Record, &notices, background};
    instance.reset(QVCreateDecorateInstance(&info));
    EXPECT_TRUE(Harness().Pump());
    return static_cast<CWin32DecorateInstance*>(instance.get());
  }
  void TearDown() override {
    instance.reset();
    CatalogueTest::TearDown();
  }
  struct Deleter {
    void operator()(CDecorateInstance* p) const { QVDeleteDecorateInstance(p); }
  };
  std::unique_ptr<CDecorateInstance, Deleter> instance;
  std::vector<Notice> notices;
};

TEST_F(Picker, ColumnsContentHeightAndTheScrollBarFollowThePanel) {
  EXPECT_EQ(Make(500, 300)->Columns(), 5);  // (500 - 20) / 96
  EXPECT_EQ(Make(100, 300)->Columns(), 1);
  // The 12 filters in 5 columns: 3 rows of 76.
  CWin32DecorateInstance* p = Make(500, 200);
  EXPECT_EQ(p->ContentHeight(), 228);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(p->Window(), SB_VERT, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 228);
  EXPECT_EQ(si.nPage, 200u);
  // Content shorter than the panel: no scrolling, the content fills it.
  EXPECT_EQ(Make(500, 400)->ContentHeight(), 400);
}

TEST_F(Picker, ScrollingStaysWithinTheContentAndFollowsItWhenItShrinks) {
  CWin32DecorateInstance* p = Make(500, 100);
  ASSERT_EQ(p->ContentHeight(), 228);
  SendMessageW(p->Window(), WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_EQ(p->Scroll(), 100);
  SendMessageW(p->Window(), WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_EQ(p->Scroll(), 129);  // 228 - 100 + 1
  SendMessageW(p->Window(), WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
  EXPECT_EQ(p->Scroll(), 128);
  SendMessageW(p->Window(), WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  EXPECT_EQ(p->Scroll(), 128);
  SendMessageW(p->Window(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 0);
  EXPECT_EQ(p->Scroll(), 40);
  EXPECT_EQ(GetScrollPos(p->Window(), SB_VERT), 40);
  SendMessageW(p->Window(), WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0);
  EXPECT_EQ(p->Scroll(), 0);
  // Scrolled to the end, then the panel grows: the grid and the bar agree.
  SendMessageW(p->Window(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 129), 0);
  QVResizeView(500, 200, instance.get());
  EXPECT_EQ(p->Scroll(), 29);
  EXPECT_EQ(GetScrollPos(p->Window(), SB_VERT), 29);
  QVResizeView(500, 400, instance.get());
  EXPECT_EQ(p->Scroll(), 0);
}

TEST_F(Picker, ClicksSelectInsideABoxAndNotifyTheHost) {
  CWin32DecorateInstance* p = Make(595, 300);
  ASSERT_EQ(p->Columns(), 5);
  // In the cell of entry 1 but left of its box: nothing.
  Harness().Click(p->Window(), 100, 10);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].code, 100u);
  EXPECT_EQ(notices[0].index, -1);
  Harness().Click(p->Window(), 20, 20);
  EXPECT_EQ(notices.back().code, 100u);
  EXPECT_EQ(notices.back().type, DecorateFilter);
  EXPECT_EQ(notices.back().index, 0);
  EXPECT_EQ(QVGetSelectIndex(instance.get()), 0);
  Harness().DoubleClick(p->Window(), 20 + 96 * 2, 20 + 76);  // entry 7
  EXPECT_EQ(notices.back().code, 101u);
  EXPECT_EQ(notices.back().index, 7);
  // The right margin is wider than a cell here; a click there hits nothing.
  SendMessageW(p->Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(590, 20));
  EXPECT_EQ(notices.back().index, -1);
  // Below the last entry: nothing.
  Harness().Click(p->Window(), 20 + 96 * 3, 20 + 76 * 2);
  EXPECT_EQ(notices.back().index, -1);
}

TEST_F(Picker, TheSelectionSurvivesTheSameTypeAndCopiesAreTheCallers) {
  ASSERT_EQ(AddPicture(DecorateBanner, "b.png", 0xFFFF0000u), 1);
  CWin32DecorateInstance* p = Make(500, 300);
  QVSetSelectIndex(3, instance.get());
  QVSetDecorateType(DecorateFilter, instance.get());
  EXPECT_EQ(QVGetSelectIndex(instance.get()), 3);
  CDecorateObject* copy = QVGetSelectDecorate(instance.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetDecorateID(), 3u);
  QVFreeDecorateObject(copy);
  QVSetDecorateType(DecorateBanner, instance.get());
  EXPECT_EQ(QVGetSelectIndex(instance.get()), -1);
  EXPECT_EQ(QVGetSelectType(instance.get()), DecorateBanner);
  EXPECT_EQ(QVGetSelectDecorate(instance.get()), nullptr);
  EXPECT_EQ(p->ContentHeight(), 300);
  // Parameter edits go to the selected entry of the type shown.
  QVSetSelectIndex(0, instance.get());
  QVSetSelectParamValue(25, 0, instance.get());
  EXPECT_EQ(QVGetDecorateParamValue(DecorateBanner, 0, 0), 25);
}

TEST_F(Picker, EditingAnObjectShowsItsTypeSelectsItsEntryAndTakesItsValues) {
  ASSERT_EQ(AddPicture(DecorateBanner, "b0.png", 0xFFFF0000u), 1);
  ASSERT_EQ(AddPicture(DecorateBanner, "b1.png", 0xFF00FF00u), 1);
  Make(500, 300);
  std::unique_ptr<CDecorateObject> object(QVGetDecorateObject(DecorateBanner, 1));
  object->SetParamValue(10, 0);
  object->SetParamValue(70, 2);
  QVEditDecorate(nullptr, object.get(), instance.get());
  EXPECT_EQ(QVGetSelectType(instance.get()), DecorateBanner);
  EXPECT_EQ(QVGetSelectIndex(instance.get()), 1);
  EXPECT_EQ(QVGetDecorateParamValue(DecorateBanner, 1, 0), 10);
  EXPECT_EQ(QVGetDecorateParamValue(DecorateBanner, 1, 2), 70);
  EXPECT_EQ(QVGetDecorateParamValue(DecorateBanner, 0, 0), 0);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().code, 100u);
  EXPECT_EQ(notices.back().type, DecorateBanner);
  EXPECT_EQ(notices.back().index, 1);
}

bool Bluish(uint32_t argb) { return (argb & 0xFF) > 200 && ((argb >> 16) & 0xFF) < 100; }

TEST_F(Picker, TheGridShowsEachEntrysStillFormTheSelectionAndTheDisabledWash) {
  ASSERT_EQ(AddPicture(DecorateBanner, "b.png", 0xFFFF0000u), 1);
  CWin32DecorateInstance* p = Make(500, 300);
  // The built-in 400 x 225 sample fits the 80 x 60 box as 80 x 45.
  EXPECT_EQ(p->Thumb().width, 80);
  EXPECT_EQ(p->Thumb().height, 45);
  auto shot = Harness().Grab(p->Window());
  EXPECT_EQ(shot.At(2, 2), 0xFFF1F1F1u);
  const uint32_t grey = shot.At(8 + 40, 15 + 22);  // entry 0, grayscale
  EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
  EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
  EXPECT_EQ(shot.At(8 + 40, 12), 0xFFF1F1F1u);  // above the 45-high thumbnail
  Harness().Click(p->Window(), 30, 30);
  shot = Harness().Grab(p->Window());
  std::filesystem::create_directories(QV_CONTACT_SHEET_DIR);
  EXPECT_TRUE(shot.SavePng(std::string(QV_CONTACT_SHEET_DIR) + "/decorate-picker.png"));
  EXPECT_TRUE(Bluish(shot.At(8, 40)) || Bluish(shot.At(7, 40))) << std::hex << shot.At(8, 40);
  QVEnableView(FALSE, instance.get());
  shot = Harness().Grab(p->Window());
  EXPECT_NE(shot.At(2, 2), 0xFFF1F1F1u);
  QVEnableView(TRUE, instance.get());
  // Banners fill the whole box on transparent black.
  QVSetDecorateType(DecorateBanner, instance.get());
  shot = Harness().Grab(p->Window());
  EXPECT_EQ(shot.At(8 + 40, 8 + 30), 0xFFFF0000u);
  EXPECT_EQ(shot.At(8 + 96 + 40, 8 + 30), 0xFFF1F1F1u);
}

// The default store's photo frames as the picker shows them on its light
// grey: the white border keeps a dark edge that sets it off, and the film
// strip covers its corners, where no picture may show.
TEST_F(Picker, TheDefaultPhotoFramesReadOnThePickersBackground) {
  QVDeinitializeDecorate();
  std::filesystem::copy_file(QV_DEFAULT_DECORATE_STORE, store_, std::filesystem::copy_options::overwrite_existing);
  Reopen();
  CWin32DecorateInstance* p = Make(500, 300);
  QVSetDecorateType(DecoratePhotoFrame, instance.get());
  const auto shot = Harness().Grab(p->Window());
  std::filesystem::create_directories(QV_CONTACT_SHEET_DIR);
  EXPECT_TRUE(shot.SavePng(std::string(QV_CONTACT_SHEET_DIR) + "/decorate-picker-frames.png"));
  auto grey = [](uint32_t argb) { return ((argb >> 16 & 0xFF) + (argb >> 8 & 0xFF) + (argb & 0xFF)) / 3; };
  // The 80 x 45 thumbnails stand at (8 + 96 k, 16).
  EXPECT_LT(grey(shot.At(8, 16)), 200u) << std::hex << shot.At(8, 16);            // white border: its edge
  EXPECT_GT(grey(shot.At(8 + 4, 16 + 4)), 240u) << std::hex << shot.At(12, 20);  // and the white inside it
  for (auto [x, y] : {std::pair{96 + 8, 16}, std::pair{96 + 87, 16}, std::pair{96 + 8, 59}, std::pair{96 + 87, 59}})
    EXPECT_LT(grey(shot.At(x, y)), 40u) << x << "," << y << " " << std::hex << shot.At(x, y);  // film corners
}

TEST_F(Picker, ANewSampleChangesTheFilterThumbnails) {
  CWin32DecorateInstance* p = Make(500, 300);
  Frame sample(60, 60, 0xFF204080u);
  QVUpdateDecorateFrame(&sample.f, instance.get());
  EXPECT_EQ(p->Thumb().width, 60);
  EXPECT_EQ(p->Thumb().height, 60);
  auto shot = Harness().Grab(p->Window());
  EXPECT_EQ(shot.At(96 * 4 + 8 + 40, 38), 0xFFDFBF7Fu);  // entry 4, invert, on the new sample
  // A larger box fits the sample again.
  QVSetDecorateSize(120, 90, instance.get());
  EXPECT_EQ(p->Thumb().width, 90);
  EXPECT_EQ(p->Columns(), 3);
}

TEST(PickerWithoutWindow, APickerWithoutAPanelDrawsNothingAndAnswers) {
  tagDecorateInstanceInfo info{};
  CDecorateInstance* p = QVCreateDecorateInstance(&info);
  ASSERT_NE(p, nullptr);
  QVResizeView(300, 200, p);
  QVSetDecorateType(DecorateBanner, p);
  QVSetSelectParamValue(1, 0, p);
  EXPECT_EQ(QVGetSelectIndex(p), -1);
  EXPECT_EQ(QVGetSelectType(p), DecorateBanner);
  QVDeleteDecorateInstance(p);
  CDecorateInstance* none = QVCreateDecorateInstance(nullptr);
  EXPECT_NE(none, nullptr);
  QVDeleteDecorateInstance(none);
}

}  // namespace
