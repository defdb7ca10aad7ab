// The resource library: ids, adding and deleting pictures, frame areas,
// templates, the built-in pictures and the default store.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>

#include "QVDVDMenu.h"
#include "ResourceLoad.h"
#include "media_fixtures.h"
#include "menu_test_support.h"
#include "menuart.h"
#include "test_paths.h"
#include "win32/module.h"
#include "win32/resources.h"

using namespace menutest;

namespace {

// Tests CMenuResMgr, which lists pictures, layouts and templates in an index and keeps picture
// data as numbered entries in a store file. A new picture gets a free id from the user or the
// system range of its kind, and the low 16 bits of an id name its entry, which ties ids of
// different kinds together. Built-in pictures have negative ids and need no store. Some tests
// patch index bytes and read them back to set up rare ids; the last one takes the route through
// the exported functions. Decode gives a null image for a null stream.
QImage Decode(CQVMemoryStream* s) {
  return s ? QImage::fromData(static_cast<const uchar*>(s->GetData()), s->GetLength()) : QImage();
}

// The store path names a file that does not exist until something is saved. Entry reads that file
// directly, past the manager, so tests see what reached the disk.
class MenuResources : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDir();
    store_ = (dir_ / kMenuStoreName).string();
    png_ = win32::FromUtf8((dir_ / "pic.png").string());
    fixtures::WritePng(dir_ / "pic.png", 30, 20);
  }
  std::vector<uint8_t> Entry(unsigned id) const { return StoredEntry(store_, id); }
  std::filesystem::path dir_;
  std::string store_;
  std::u16string png_;
};

TEST_F(MenuResources, NewIdsByRange) {
  CMenuResMgr mgr(store_);
  // AddResource returns the place in the list, 1 here because the built-in picture is at 0. The id
  // has to be asked for with that place.
  EXPECT_EQ(mgr.AddResource(MenuWideBackground, png_.c_str(), 1), 1);
  EXPECT_EQ(mgr.GetResourceID(MenuWideBackground, 1), 150001);
  // User ids (last argument 1) and system ids (0) count up separately but share one list, so list
  // order is not id order.
  EXPECT_EQ(mgr.AddResource(MenuWideBackground, png_.c_str(), 0), 2);
  EXPECT_EQ(mgr.GetResourceID(MenuWideBackground, 2), 2);
  EXPECT_EQ(mgr.AddResource(MenuWideBackground, png_.c_str(), 1), 3);
  EXPECT_EQ(mgr.GetResourceID(MenuWideBackground, 3), 150002);
  EXPECT_EQ(mgr.AddResource(MenuWideBackground, png_.c_str(), 0), 4);
  EXPECT_EQ(mgr.GetResourceID(MenuWideBackground, 4), 3);
  EXPECT_EQ(mgr.IsUserDefResource(MenuWideBackground, 1), 1);
  EXPECT_EQ(mgr.IsUserDefResource(MenuWideBackground, 2), 0);
  const struct {
    unsigned kind;
    int user, system;
  } firsts[] = {{MenuNormalBackground, 350001, 200001}, {MenuTitleFrame, 470001, 400001},
                {MenuPlayButton, 570001, 500001},       {MenuPreviousButton, 670001, 600001},
                {MenuNextButton, 770001, 700001}};
  for (const auto& f : firsts) {
    EXPECT_EQ(mgr.GetResourceID(f.kind, mgr.AddResource(f.kind, png_.c_str(), 1)), f.user) << f.kind;
    EXPECT_EQ(mgr.GetResourceID(f.kind, mgr.AddResource(f.kind, png_.c_str(), 0)), f.system) << f.kind;
  }
  // Layouts cannot be added from a picture file, and 8 is not a kind.
  EXPECT_EQ(mgr.AddResource(MenuWideLayout, png_.c_str(), 1), -1);
  EXPECT_EQ(mgr.AddResource(8, png_.c_str(), 1), -1);
}

TEST_F(MenuResources, NewIdsNeverShareAPictureEntry) {
  CMenuResMgr mgr("");
  std::vector<uint8_t> index = IndexOf(mgr);
  // 150001 - 2 * 65536 is 18929, so both ids name the same entry. The new picture must move on to
  // 150002, or it would overwrite the bytes of the old one.
  PutI32(index, kWideBackCount + 4, 18929);  // the entry that 150001 would name
  PutI32(index, kWideBackCount + 8, 18929);
  ASSERT_TRUE(ReadIndexBytes(mgr, index));
  EXPECT_EQ(mgr.GetResourceID(MenuWideBackground, mgr.AddResource(MenuWideBackground, png_.c_str(), 1)), 150002);
  // Template icons live under the template id: its entry is taken too.
  MenuTemplate t = Template(5068593, 1, 0);
  t.iconId = 5068593;
  // Both sides are 22321, so this template's icon blocks 350001, although it belongs to another
  // kind of item.
  ASSERT_EQ(5068593 & 0xFFFF, 350001 & 0xFFFF);
  mgr.AppendTemplate(2, t, false);
  const int index2 = mgr.AddResource(MenuNormalBackground, png_.c_str(), 1);
  EXPECT_EQ(mgr.GetResourceID(MenuNormalBackground, index2), 350002);
}

TEST_F(MenuResources, UserRangesByItem) {
  CMenuResMgr mgr("");
  std::vector<uint8_t> index = IndexOf(mgr);
  // Steps over the four-byte count to the first item, whose first two numbers are both set to the
  // id under test.
  const size_t entry = kNormalBackCount + 4;
  // The user range is closed at both ends: 350000 and 390000 belong to it, their outer neighbours
  // do not. Ids given out by AddResource start at 350001.
  for (auto [id, user] : {std::pair{390000, 1}, {390001, 0}, {350000, 1}, {349999, 0}}) {
    PutI32(index, entry, id);
    PutI32(index, entry + 4, id);
    // A fresh manager for each id, so that no earlier index can affect the answer.
    CMenuResMgr fixture("");
    ASSERT_TRUE(ReadIndexBytes(fixture, index));
    EXPECT_EQ(fixture.IsUserDefResource(MenuNormalBackground, 0), user) << id;
  }
  for (unsigned kind : {0u, 1u, 2u, 5u, 6u, 7u}) EXPECT_EQ(mgr.IsUserDefResource(kind, 0), 0);
  // 100001 is a system id for layouts and 600001 a user id. The same number can mean something
  // else for another kind.
  mgr.AppendLayout(1, Layout(100001, 1), false);
  mgr.AppendLayout(1, Layout(600001, 1), false);
  EXPECT_EQ(mgr.IsUserDefLayout(1, 0), 0);
  EXPECT_EQ(mgr.IsUserDefLayout(1, 1), 1);
  // An index past the end answers 0, just as a system item does.
  EXPECT_EQ(mgr.IsUserDefResource(MenuWideLayout, 5), 0);
}

TEST_F(MenuResources, FilesThatAreNotPicturesAreRefused) {
  CMenuResMgr mgr(store_);
  { std::ofstream(dir_ / "empty.png"); }
  { std::ofstream(dir_ / "text.png") << "no picture here"; }
  for (const char* name : {"missing.png", "empty.png", "text.png"}) {
    const std::u16string path = win32::FromUtf8((dir_ / name).string());
    EXPECT_EQ(mgr.AddResource(MenuTitleFrame, path.c_str(), 1), -1) << name;
  }
  EXPECT_EQ(mgr.AddResource(MenuTitleFrame, nullptr, 1), -1);
  // The built-in frame is still the only item, and a refused picture does not even create the
  // store file.
  EXPECT_EQ(mgr.GetResourceCount(MenuTitleFrame), 1);
  EXPECT_FALSE(std::filesystem::exists(store_));
}

TEST_F(MenuResources, DeletingItems) {
  CMenuResMgr mgr(store_);
  const int id = mgr.GetResourceID(MenuPlayButton, mgr.AddResource(MenuPlayButton, png_.c_str(), 1));
  // The lengths agree because the picture file is stored as it is, not encoded again.
  ASSERT_EQ(Entry(unsigned(id)).size(), std::filesystem::file_size(dir_ / "pic.png"));
  mgr.DeleteResource(MenuPlayButton, id);
  // Deleting a picture shrinks its entry to one byte; the entry itself stays.
  EXPECT_EQ(Entry(unsigned(id)).size(), 1u);
  mgr.DeleteResource(MenuPlayButton, 123);  // no such item
  EXPECT_EQ(mgr.GetResourceCount(MenuPlayButton), 1);
  // A built-in picture can leave the list too. Its bytes are not kept in the store, so no entry
  // appears for it.
  mgr.DeleteResource(MenuPlayButton, kMenuPlayButtonId);
  EXPECT_EQ(mgr.GetResourceCount(MenuPlayButton), 0);
  EXPECT_TRUE(Entry(unsigned(kMenuPlayButtonId)).empty());
  // A second manager on the same file shows that the empty list was written out and that the
  // built-in does not come back.
  CMenuResMgr reopened(store_);
  EXPECT_EQ(reopened.GetResourceCount(MenuPlayButton), 0);
}

TEST_F(MenuResources, DefaultTemplateFollowsDeletions) {
  CMenuResMgr mgr("");
  for (int id : {900001, 900002, 900003}) mgr.AppendTemplate(1, Template(id, 1, 0), false);
  mgr.SetDefaultTemplate(1, 900002);
  EXPECT_EQ(mgr.GetDefaultTemplateId(1), 900002);
  // The default goes by id: removing the template before it shifts the list but leaves the default
  // alone.
  mgr.DeleteTemplate(1, 900001);
  EXPECT_EQ(mgr.GetDefaultTemplateId(1), 900002);
  mgr.DeleteTemplate(1, 900002);
  // Deleting the default clears it, and the remaining template does not take its place.
  EXPECT_EQ(mgr.GetDefaultTemplateId(1), -1);
  EXPECT_EQ(mgr.GetTemplateCount(1), 1);
  // An id that is not in the list leaves the aspect without a default.
  mgr.SetDefaultTemplate(1, 42);
  EXPECT_EQ(mgr.GetDefaultTemplateId(1), -1);
  // Starts as true, so the false checked below must have been written by the call.
  bool found = true;
  // The fallback is a usable template, so callers need found to tell it from a hit. Aspect 2 has
  // no template at this point and gives null below.
  EXPECT_EQ(mgr.GetTemplate(42, 1, found)->id, 900003);  // the first, as the default was out of the list
  EXPECT_FALSE(found);
  EXPECT_EQ(mgr.GetTemplate(900003, 2, found), nullptr);
  EXPECT_FALSE(found);
  EXPECT_EQ(mgr.IsUserDefTemplate(1, 0), 0);
  mgr.AppendTemplate(2, Template(5000001, 2, 0), false);
  EXPECT_EQ(mgr.IsUserDefTemplate(0, 0), 1);
  MenuFrameItem frame{};
  EXPECT_TRUE(mgr.FillTemplateFrame(frame, 2, 1, 5000001));
  EXPECT_EQ(frame.rect, MenuRectFromDvd({11, 21, 160, 120}, 2));
  // The template has frames 0 and 1 and belongs to aspect 2, so frame 2 fails here and aspect 1 in
  // the next call.
  EXPECT_FALSE(mgr.FillTemplateFrame(frame, 2, 2, 5000001));
  EXPECT_FALSE(mgr.FillTemplateFrame(frame, 1, 0, 5000001));
}

TEST(MenuRects, ConversionsRoundAsStored) {
  // Both directions round to the nearest pixel, so a round trip can drift: at aspect 1, 227 * 720
  // / 1024 = 159.6 becomes 160, and 160 * 1024 / 720 = 227.6 becomes 228. At aspect 2 the same
  // width goes to 213 and returns to 227.
  const struct {
    SpumuxButton page;
    int aspect;
    SpumuxButton dvd, back;
  } cases[] = {
      {{100, 100, 227, 188}, 1, {70, 83, 160, 157}, {100, 100, 228, 188}},
      {{100, 100, 227, 188}, 2, {94, 83, 213, 157}, {100, 100, 227, 188}},
      {{0, 0, 1024, 576}, 1, {0, 0, 720, 480}, {0, 0, 1024, 576}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MenuRectToDvd(c.page, c.aspect), c.dvd);
    EXPECT_EQ(MenuRectFromDvd(c.dvd, c.aspect), c.back);
  }
}

TEST(MenuBuiltIns, PicturesOfTheStatedFormatsAndSizes) {
  CMenuResMgr mgr("");
  const struct {
    int id;
    const char* magic;
    int w, h;
  } pictures[] = {{-3, "\xFF\xD8", 1024, 576}, {-4, "BM", 768, 576}, {-5, "\x89PNG", 227, 188},
                  {-6, "\x89PNG", 40, 24},     {-7, "\x89PNG", 127, 24}, {-8, "\x89PNG", 90, 23}};
  for (const auto& p : pictures) {
    std::unique_ptr<CQVMemoryStream> s(mgr.GetResourceImage(p.id));
    ASSERT_TRUE(s) << p.id;
    // The signature is checked on the encoded bytes, because QImage would decode other formats
    // just as well.
    EXPECT_EQ(std::memcmp(s->GetData(), p.magic, std::strlen(p.magic)), 0) << p.id;
    const QImage img = Decode(s.get());
    EXPECT_EQ(img.size(), QSize(p.w, p.h)) << p.id;
    if (p.id == -4) {
      // Byte 28 of a BMP holds the low byte of its bits per pixel.
      EXPECT_EQ(static_cast<const uint8_t*>(s->GetData())[28], 8);  // palettised
    }
    if (p.id == -5) {
      // (113, 94) is the middle of the 227 x 188 picture; (3, 94) lies on its left border.
      EXPECT_EQ(qAlpha(img.pixel(113, 94)), 0);  // the window is clear
      EXPECT_EQ(qAlpha(img.pixel(3, 94)), 255);
    }
  }
  EXPECT_EQ(mgr.GetResourceImage(-9), nullptr);
  EXPECT_EQ(mgr.GetResourceImage(-10), nullptr);
  EXPECT_EQ(mgr.GetResourceImage(777), nullptr);
  EXPECT_EQ(mgr.GetFrameMaxWidth(kMenuTitleFrameId), 227);
  EXPECT_EQ(mgr.GetFrameMaxHeight(kMenuTitleFrameId), 188);
  // Unknown ids answer with zero sizes, an empty rectangle and a refused change, not with the
  // values of another frame.
  EXPECT_EQ(mgr.GetFrameMaxWidth(12345), 0);
  // The area is the whole picture, not the clear window inside it.
  EXPECT_EQ(mgr.GetFrameValidateRect(kMenuTitleFrameId), (SpumuxButton{0, 0, 227, 188}));
  EXPECT_EQ(mgr.GetFrameValidateRect(12345), SpumuxButton{});
  EXPECT_EQ(mgr.SetFrameValidateRect(1, 2, 3, 4, 12345), 0);
  for (auto [id, w, h] : {std::tuple{110u, 80, 45}, {109u, 80, 60}}) {
    CQVMemoryStream s;
    // These bitmaps belong to the module that holds GetMenuResMgr, which is found through the
    // function's address.
    ASSERT_TRUE(BKLoadResource(ModuleFromAddress(reinterpret_cast<const void*>(&GetMenuResMgr)), id, u"BMP", &s));
    EXPECT_EQ(Decode(&s).size(), QSize(w, h));
  }
}

// The default store holds the generated artwork, frame windows included;
// a contact sheet of every picture goes into the build folder.
TEST(MenuDefaultStore, HoldsTheArtworkAndDrawsAContactSheet) {
  const std::filesystem::path dir = testsupport::ScratchDir();
  const std::string copy = (dir / kMenuStoreName).string();
  // The manager works on a copy, so the default store itself cannot be changed by the test.
  std::filesystem::copy_file(QV_DEFAULT_MENU_STORE, copy);
  CMenuResMgr mgr(copy);
  EXPECT_EQ(mgr.GetResourceCount(MenuWideBackground), 4);
  EXPECT_EQ(mgr.GetResourceCount(MenuNormalBackground), 4);
  EXPECT_EQ(mgr.GetResourceCount(MenuTitleFrame), 3);
  EXPECT_EQ(mgr.GetFrameValidateRect(mgr.GetResourceID(MenuTitleFrame, 1)), (SpumuxButton{22, 28, 216, 148}));
  for (unsigned kind : {0u, 1u, 2u, 5u, 6u, 7u})
    EXPECT_EQ(mgr.IsUserDefResource(kind, mgr.GetResourceCount(kind) - 1), 0) << kind;

  // Eight columns and three rows of 200 x 130 cells, room for 24 pictures.
  QImage sheet(8 * 200, 3 * 130, QImage::Format_ARGB32);
  sheet.fill(QColor(128, 128, 128));
  QPainter p(&sheet);
  int cell = 0;
  for (unsigned kind : {0u, 1u, 2u, 5u, 6u, 7u})
    for (int i = 0; i < mgr.GetResourceCount(kind); ++i, ++cell) {
      std::unique_ptr<CQVMemoryStream> s(mgr.GetResourceIconData(kind, i));
      const QImage img = Decode(s.get());
      ASSERT_FALSE(img.isNull()) << kind << " " << i;
      // Cell 9, for example, is column 1 of row 1, and its box starts at (204, 134).
      const QRect box(cell % 8 * 200 + 4, cell / 8 * 130 + 4, 192, 122);
      // Fits the picture into the box in proportion but never enlarges it: 1024 x 576 shrinks to
      // 192 x 108, while 40 x 24 would scale up to 192 x 115 and is held at its own size.
      const QSize fit = img.size().scaled(box.size(), Qt::KeepAspectRatio).boundedTo(img.size());
      p.drawImage(QRect(box.topLeft(), fit), img);
    }
  // The painter has to release the image before it is saved.
  p.end();
  std::filesystem::create_directories(QV_CONTACT_SHEET_DIR);
  EXPECT_TRUE(sheet.save(QString::fromStdString(std::string(QV_CONTACT_SHEET_DIR) + "/dvdmenu_pictures.png")));
}

TEST(MenuExports, ForwardToTheLibrary) {
  const std::filesystem::path dir = testsupport::ScratchDir();
  // The path is set before the library starts. The scratch folder has no store, so the calls below
  // see the built-in items.
  SetMenuStorePath((dir / kMenuStoreName).string());
  ASSERT_EQ(OrvoInitializeDVDMenu(), 1);
  EXPECT_EQ(DMGetMenuResourceCount(MenuTitleFrame), 1);
  EXPECT_EQ(DMGetMenuResourceID(MenuTitleFrame, 0), -5);
  const SpumuxButton area = DMGetFrameValidateRect(-5);
  EXPECT_EQ(area, (SpumuxButton{0, 0, 227, 188}));
  EXPECT_EQ(DMGetDefaultMenuTemplate(1), -1);
  EXPECT_EQ(DMGetDefaultMenuTemplate(0), -1);
  CQVMemoryStream* icon = DMGetMenuResourceIconData(MenuPlayButton, 0);
  ASSERT_TRUE(icon);
  // The caller owns the stream it was handed and must free it.
  BKFreeMemoryStream(icon);
  EXPECT_EQ(DMGetMenuResourceIconData(MenuPlayButton, 1), nullptr);
  OrvoDeinitializeDVDMenu();
  // The path is set apart from starting and stopping the library, so it is reset for tests that
  // run later in the same process.
  SetMenuStorePath("");
}

}  // namespace
