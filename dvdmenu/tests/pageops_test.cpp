// Templates and layouts applied to pages and saved from them, and pages
// built from the default store's designs.
#include <gtest/gtest.h>

#include <QImage>

#include "DVDDocument.h"
#include "MenuDocument.h"
#include "menu_fixture.h"
#include "menu_test_support.h"

using namespace menutest;

namespace {

// Moves designs between the library and pages in both directions: templates and layouts are
// appended to the library and applied to a page, and finished pages are saved back as stored
// items. Designs use a 720 x 480 space, so coordinates change scale on the way in and out. A
// template replaces the frames and texts of a page, while a layout moves its frames and adds those
// it lacks. The last test goes the whole way from video titles through a CDVDDocument to pictures
// on disk.
class PageOperations : public MenuLibrary {};

TEST_F(PageOperations, ApplyTemplateReplacesFramesAndTexts) {
  Mgr()->AppendTemplate(1, Template(900001, 2, 0), false);
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, nullptr);
  // With the built-in frame this makes four, more than the template's two, so applying it must
  // also remove frames.
  for (int i = 0; i < 3; ++i) page.AddFrame(unsigned(kMenuTitleFrameId));
  const MenuText text = Text("t", 10, 10);
  for (int i = 0; i < 3; ++i) page.AddMenuText(&text);
  // An unknown id and a null page both fail, and the page keeps its four frames.
  EXPECT_FALSE(Mgr()->ApplyTemplate(1, 900002, &page));
  EXPECT_FALSE(Mgr()->ApplyTemplate(1, 900001, nullptr));
  EXPECT_EQ(page.GetTitleCount(), 4);
  ASSERT_TRUE(Mgr()->ApplyTemplate(1, 900001, &page));
  EXPECT_EQ(page.GetTitleCount(), 2);
  EXPECT_EQ(page.GetMenuTextCount(), 0);
  EXPECT_EQ(page.GetTitlePos(1), MenuRectFromDvd({11, 21, 160, 120}, 1));
  EXPECT_EQ(page.GetBgColor(), 0xFF102030u);
  EXPECT_EQ(page.GetPlayBtnPos(), MenuRectFromDvd({300, 400, 28, 17}, 1));
  // Texts scale from the 720 x 480 space.
  Mgr()->AppendTemplate(2, Template(3000001, 1, 2), false);
  CMenuDocument normal(2, 3000001, nullptr);
  ASSERT_EQ(normal.GetMenuTextCount(), 2);
  // The factors 768 / 720 and 576 / 480 are floats widened to double. A plain double 1.2 differs
  // from 1.2f by far more than EXPECT_DOUBLE_EQ allows, so the casts must stay.
  EXPECT_DOUBLE_EQ(normal.GetMenuTextPos(1)->x, 13.5 * double(1.0666667f));
  EXPECT_DOUBLE_EQ(normal.GetMenuTextPos(1)->y, (1.0 / 3 + 1) * double(1.2f));
}

TEST_F(PageOperations, LayoutsMoveFramesInsideTheCanvas) {
  MenuLayout l = Layout(100001, 2);
  l.frames[0] = {600, 10};
  // 470 * 1.2 is 564, too low for a frame 188 high, and the page has no frame 1 yet: this entry
  // covers both adding a frame and moving it up.
  l.frames[1] = {20, 470};
  Mgr()->AppendLayout(1, l, false);
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, nullptr);
  page.SetTitlePos({5, 5, 300, 100}, 0);
  EXPECT_FALSE(Mgr()->ApplyLayout(100002, &page));
  ASSERT_TRUE(Mgr()->ApplyLayout(100001, &page));
  ASSERT_EQ(page.GetTitleCount(), 2);
  // Frame 0 keeps its size of 300 x 100. 600 * 1.4222 is about 853, which would end past 1014, so
  // x is pulled back to 714; y is 10 * 1.2.
  EXPECT_EQ(page.GetTitlePos(0), (SpumuxButton{714, 12, 300, 100}));
  // A new frame takes the built-in picture's size; y is kept above 566.
  EXPECT_EQ(page.GetTitlePos(1), (SpumuxButton{28, 566 - 188, 227, 188}));
  // The product, about 427.1, is cut to whole pixels.
  EXPECT_EQ(page.GetPlayBtnPos().x, int(300.3 * double(1.4222223f)));
}

TEST_F(PageOperations, SavingPagesAsTemplatesAndLayouts) {
  CMenuDocument page(2, CMenuDocument::kBuiltInTemplate, nullptr);
  const MenuText text = Text("Hello", 96, 48);
  page.AddMenuText(&text);
  // The first argument chooses user (1) or system (0) ids and the second is the aspect. SaveLayout
  // below takes the aspect first and the user flag second, and the compiler cannot tell them
  // apart.
  const int index = Mgr()->SaveAsTemplate(1, 2, &page);
  ASSERT_EQ(index, 0);
  // The list calls take a wide flag, where 0 means 4:3, not the aspect value 2 used for saving.
  EXPECT_EQ(Mgr()->GetTemplateID(0, 0), 5000001);
  EXPECT_EQ(Mgr()->IsUserDefTemplate(0, 0), 1);
  std::unique_ptr<CQVMemoryStream> icon(Mgr()->GetTemplateIconData(0, 0));
  ASSERT_TRUE(icon);
  const auto* bytes = static_cast<const uint8_t*>(icon->GetData());
  // FF D8 opens a JPEG.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_EQ(QImage::fromData(bytes, icon->GetLength()).size(), QSize(192, 144));
  // The icon is filed under the template's own id, so templates and pictures compete for store
  // entries.
  EXPECT_EQ(StoredEntry(Mgr()->StorePath(), 5000001).size(), size_t(icon->GetLength()));
  bool found = false;
  const MenuTemplate* t = Mgr()->GetTemplate(5000001, 2, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(t->frames[0].rect, MenuRectToDvd(page.GetTitlePos(0), 2));
  // 720 / 768 is 0.9375, so 96 is stored as 90. Text positions are doubles, while frame rectangles
  // are rounded to whole numbers.
  EXPECT_DOUBLE_EQ(t->texts[0].pos.x, 96 * 0.9375);

  CMenuDocument wide(1, CMenuDocument::kBuiltInTemplate, nullptr);
  // Saved with the system flag, so the id is 900001 and not one of the user range.
  ASSERT_TRUE(Mgr()->SaveAsTemplate(0, 1, &wide) >= 0);
  EXPECT_EQ(Mgr()->GetTemplateID(1, 0), 900001);
  std::unique_ptr<CQVMemoryStream> wideIcon(Mgr()->GetTemplateIconData(1, 0));
  ASSERT_TRUE(wideIcon);
  EXPECT_EQ(QImage::fromData(static_cast<const uchar*>(wideIcon->GetData()), wideIcon->GetLength()).size(),
            QSize(256, 144));

  ASSERT_EQ(Mgr()->SaveLayout(1, 1, &wide, nullptr), 0);
  const MenuLayout& layout = Mgr()->Layouts(1)[0];
  EXPECT_EQ(layout.id, 600001);
  EXPECT_EQ(layout.iconId, 800001);
  // A layout keeps the place unrounded: 398 * 0.703125 is 279.84375.
  EXPECT_DOUBLE_EQ(layout.frames[0].x, wide.GetTitlePos(0).x * 0.703125);
  std::unique_ptr<CQVMemoryStream> layoutIcon(Mgr()->GetResourceIconData(MenuWideLayout, 0));
  ASSERT_TRUE(layoutIcon);
  EXPECT_EQ(QImage::fromData(static_cast<const uchar*>(layoutIcon->GetData()), layoutIcon->GetLength()).size(),
            QSize(80, 45));
  ASSERT_EQ(Mgr()->SaveLayout(2, 1, &page, nullptr), 0);
  EXPECT_EQ(Mgr()->Layouts(2)[0].id, 1300001);
  EXPECT_EQ(Mgr()->Layouts(2)[0].iconId, 850001);
}

TEST_F(PageOperations, PicturesFromFilesBecomeSystemItems) {
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, nullptr);
  fixtures::WritePng(dir_ / "bg.png", 64, 36, 0xFF804020);
  fixtures::WritePng(dir_ / "frame.png", 50, 40, 0xFF208040);
  page.SetBackgroundFile(fixtures::U16(dir_ / "bg.png").c_str());
  page.SetFramePath(0, fixtures::U16(dir_ / "frame.png").c_str());
  // A background taken from a file has the id -1 until the page is saved.
  ASSERT_EQ(page.GetBgImageId(), -1);
  ASSERT_GE(Mgr()->SaveAsTemplate(1, 1, &page), 0);
  // Saving adds the pictures to the library and rewrites the ids in the page itself, so page and
  // template name the same items. The pictures get system ids although the template is saved with
  // the user flag.
  EXPECT_EQ(page.GetBgImageId(), 2);  // the first system 16:9 background
  EXPECT_EQ(page.GetFrameItem(0)->id, 400001);
  bool found = false;
  const MenuTemplate* t = Mgr()->GetTemplate(2000001, 1, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(t->backgroundId, 2);
  EXPECT_EQ(t->frames[0].id, 400001);
  EXPECT_EQ(Mgr()->IsUserDefResource(MenuTitleFrame, Mgr()->GetResourceCount(MenuTitleFrame) - 1), 0);
}

// Pages from the default store's templates, drawn with their titles, for a
// look at the designs.
TEST_F(PageOperations, DefaultStoreDesigns) {
  // The current manager has to go before the copy, so that the next Mgr() call opens the copied
  // store.
  DeleteMenuResMgr();
  std::filesystem::copy_file(QV_DEFAULT_MENU_STORE, dir_ / kMenuStoreName);
  for (int wide : {1, 0}) {
    EXPECT_EQ(Mgr()->GetTemplateCount(wide), 2);
    EXPECT_EQ(Mgr()->GetResourceCount(wide ? MenuWideLayout : MenuNormalLayout), 2);
    EXPECT_EQ(Mgr()->GetDefaultTemplateId(wide ? 1 : 2), Mgr()->GetTemplateID(wide, 0));
    EXPECT_TRUE(std::unique_ptr<CQVMemoryStream>(Mgr()->GetTemplateIconData(wide, 1)));
  }
  fixtures::VideoSpec spec;
  spec.width = 160, spec.height = 120, spec.seconds = 1.0;
  fixtures::WriteVideo(dir_ / "clip.mkv", spec);
  for (int aspect : {1, 2}) {
    CDVDDocument doc(nullptr, nullptr);
    doc.SetDVDAspect(aspect);
    // Pages of this template hold four titles, so the fifth needs a second page.
    for (int i = 0; i < 5; ++i) doc.GetTitles()->AddFile(fixtures::U16(dir_ / "clip.mkv").c_str(), nullptr, true);
    ASSERT_EQ(doc.GetMenuCount(), 2);
    EXPECT_EQ(doc.GetMenuDocument(0)->GetTitleCount(), 4);
    for (int p = 0; p < 2; ++p) {
      fixtures::OwnedFrame frame(aspect == 1 ? 1024 : 768, 576);
      // Chooses the page the next frame is drawn from, so it must come before the pull.
      doc.SetPlayContext(DVDPlayMenu, p);
      ASSERT_TRUE(doc.GetNextVideoFrame(frame.frame));
      doc.DrawSelectFrame(frame.frame);
      // The QImage borrows the pixels without copying them, so frame must live until the save is
      // done.
      QImage img(reinterpret_cast<const uchar*>(frame.pixels.data()), frame.frame.width, frame.frame.height,
                 QImage::Format_ARGB32);
      std::filesystem::create_directories(QV_CONTACT_SHEET_DIR);
      const std::string name = std::string(QV_CONTACT_SHEET_DIR) + "/dvdmenu_page_" +
                               (aspect == 1 ? "wide" : "normal") + std::to_string(p) + ".png";
      EXPECT_TRUE(img.save(QString::fromStdString(name)));
    }
  }
}

}  // namespace
