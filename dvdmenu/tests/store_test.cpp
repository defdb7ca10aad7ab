// The store index: layout, round trips, damaged input, and how the store
// file itself is treated.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ResourceLoad.h"
#include "media_fixtures.h"
#include "menu_test_support.h"
#include "qvlog.h"
#include "test_paths.h"
#include "win32/resources.h"

using namespace menutest;

namespace {

TEST(MenuStoreIndex, FreshLibraryHasOnlyItsBuiltInItems) {
  CMenuResMgr mgr("");
  // Both arrays are indexed by kind. Kinds 3 and 4 have nothing built in, so they give count 0 and
  // ID -1; the built-in IDs start at -3 and cannot be mistaken for that -1.
  const int counts[8] = {1, 1, 1, 0, 0, 1, 1, 1};
  const int ids[8] = {-3, -4, -5, -1, -1, -6, -7, -8};
  for (unsigned kind = 0; kind < 8; ++kind) {
    EXPECT_EQ(mgr.GetResourceCount(kind), counts[kind]) << kind;
    EXPECT_EQ(mgr.GetResourceID(kind, 0), ids[kind]) << kind;
    EXPECT_EQ(mgr.IsUserDefResource(kind, 0), 0) << kind;
  }
  EXPECT_EQ(mgr.GetResourceCount(8), 0);
  EXPECT_EQ(mgr.GetResourceID(8, 0), -1);
  EXPECT_EQ(mgr.GetResourceIconData(8, 0), nullptr);
  EXPECT_EQ(mgr.GetResourceID(0, 1), -1);
  EXPECT_EQ(mgr.GetResourceID(0, -1), -1);
  // The two calls number the page shapes differently: GetTemplateCount takes 1 for wide and 0 for
  // normal, GetDefaultTemplateId takes 1 and 2.
  for (int wide : {0, 1}) {
    EXPECT_EQ(mgr.GetTemplateCount(wide), 0);
    EXPECT_EQ(mgr.GetDefaultTemplateId(wide ? 1 : 2), -1);
  }
  EXPECT_EQ(IndexOf(mgr).size(), 394u);
}

TEST(MenuStoreIndex, RoundTripIsByteIdentical) {
  CMenuResMgr mgr("");
  const size_t bare = IndexOf(mgr).size();
  mgr.AppendTemplate(1, Template(900001, 3, 2), false);
  // A template costs 408 bytes plus 1120 per text, so this one takes the index from 394 to 3042
  // bytes. Its three frames add nothing, as the 408 bytes have room for the maximum of 16.
  EXPECT_EQ(IndexOf(mgr).size(), bare + 408 + 2 * 1120);
  mgr.AppendTemplate(1, Template(900002, 16, 0), false);
  mgr.AppendTemplate(2, Template(3000001, 1, 1), false);
  mgr.AppendLayout(1, Layout(100001, 4), false);
  mgr.AppendLayout(2, Layout(800001, 16), false);
  mgr.SetFrameValidateRect(3, 4, 50, 60, kMenuTitleFrameId);
  const std::vector<uint8_t> first = IndexOf(mgr);

  CMenuResMgr again("");
  ASSERT_TRUE(ReadIndexBytes(again, first));
  EXPECT_EQ(IndexOf(again), first);
  EXPECT_EQ(again.GetTemplateCount(1), 2);
  EXPECT_EQ(again.GetTemplateID(0, 0), 3000001);
  bool found = false;
  const MenuTemplate* t = again.GetTemplate(900001, 1, found);
  ASSERT_TRUE(found);
  ASSERT_EQ(t->texts.size(), 2u);
  EXPECT_EQ(t->texts[1].pos.y, 1.0 / 3 + 1);  // doubles bit-exact
  EXPECT_EQ(again.Layouts(2)[0].frames[5].x, 0.5 + 1.0 / 7);
  EXPECT_EQ(again.GetFrameValidateRect(kMenuTitleFrameId), (SpumuxButton{3, 4, 50, 60}));
}

TEST(MenuStoreIndex, TagsAndCounts) {
  CMenuResMgr source("");
  source.AppendLayout(1, Layout(100001, 2), false);
  const std::vector<uint8_t> index = IndexOf(source);

  // "Back Image List" in another letter case is the same tag.
  std::vector<uint8_t> lower = index;
  const std::u16string tag = u"back image list";
  // The tag takes the 32 bytes ahead of the count: 15 UTF-16 characters are 30 bytes, and the last
  // 2 hold the terminator, which this copy leaves in place.
  std::memcpy(&lower[kWideBackCount - 32], tag.data(), tag.size() * 2);
  CMenuResMgr a("");
  EXPECT_TRUE(ReadIndexBytes(a, lower));
  EXPECT_EQ(a.Layouts(1).size(), 1u);

  // "Template List" must match exactly: reading stops, every list keeps its
  // built-in state.
  std::vector<uint8_t> wrong = index;
  wrong[0] = 't';
  CMenuResMgr b("");
  // This layout was there before the read and must survive it, while the layout inside the refused
  // index must not appear.
  b.AppendLayout(2, Layout(800001, 1), false);
  EXPECT_FALSE(ReadIndexBytes(b, wrong));
  EXPECT_EQ(b.Layouts(1).size(), 0u);
  EXPECT_EQ(b.Layouts(2).size(), 1u);

  // A count above the list's starting capacity is taken whole; a negative
  // one reads as none.
  CMenuResMgr many("");
  for (int i = 0; i < 20; ++i) many.AppendLayout(1, Layout(100001 + i, i % 17), false);
  CMenuResMgr c("");
  ASSERT_TRUE(ReadIndexBytes(c, IndexOf(many)));
  EXPECT_EQ(c.GetResourceCount(MenuWideLayout), 20);
  std::vector<uint8_t> negative = index;
  // After a count read as zero the next tag is expected at once, so the 8-byte entry behind the
  // count has to go; left in, it would be taken for the start of that tag.
  negative.erase(negative.begin() + kWideBackCount + 4, negative.begin() + kWideBackCount + 12);
  PutI32(negative, kWideBackCount, -7);
  CMenuResMgr d("");
  EXPECT_TRUE(ReadIndexBytes(d, negative));
  EXPECT_EQ(d.GetResourceCount(MenuWideBackground), 0);
  EXPECT_EQ(d.GetResourceCount(MenuNormalBackground), 1);
}

// Every cut of a full index, and counts that promise more than the bytes
// hold, are refused without reading past the end or allocating for them.
TEST(MenuStoreIndex, CutAndOversizedIndexesAreRefused) {
  CMenuResMgr source("");
  source.AppendTemplate(1, Template(900001, 2, 2), false);
  source.AppendTemplate(2, Template(3000001, 1, 1), false);
  source.AppendLayout(1, Layout(100001, 3), false);
  const std::vector<uint8_t> index = IndexOf(source);
  for (size_t n = 0; n < index.size(); ++n) {
    CMenuResMgr cut("");
    ASSERT_FALSE(ReadIndexBytes(cut, std::vector<uint8_t>(index.begin(), index.begin() + n))) << n;
  }
  // The text count of the first template, at 436: the record starts at 32, behind the 28-byte tag
  // and the 4-byte list count, and these are the last 4 of its 408 bytes.
  const size_t templateTexts = 28 + 8 + 400;
  // Two templates with three texts push the background count back by 4176 bytes. At 8 bytes an
  // entry, 0x10000000 entries need 2^31 bytes, more than a signed 32-bit size holds; 65536 need
  // 524288, which fits a size but not the data.
  for (size_t at : {size_t(28), templateTexts, kWideBackCount + 2 * 408 + 3 * 1120})
    for (int32_t count : {0x7FFFFFFF, 0x10000000, 65536}) {
      std::vector<uint8_t> big = index;
      PutI32(big, at, count);
      CMenuResMgr huge("");
      EXPECT_FALSE(ReadIndexBytes(huge, big)) << at << " " << count;
    }
  std::vector<uint8_t> frames = index;
  PutI32(frames, 28 + 8 + 16, 17);  // frame count of the first template
  CMenuResMgr tooMany("");
  EXPECT_FALSE(ReadIndexBytes(tooMany, frames));
}

// Gives each test a scratch folder with a small PNG and only the path of a store, so the test
// itself decides what a manager finds there.
class MenuStoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDir();
    store_ = (dir_ / kMenuStoreName).string();
    fixtures_png_ = (dir_ / "pic.png").string();
    WritePicture(fixtures_png_);
  }
  static void WritePicture(const std::string& path) { fixtures::WritePng(path, 24, 16); }
  std::u16string Png() const { return win32::FromUtf8(fixtures_png_); }
  // Goes to the store file by entry ID, so a test can tell what was written from what a manager
  // merely remembers.
  std::vector<uint8_t> Entry(unsigned id) const { return StoredEntry(store_, id); }
  std::filesystem::path dir_;
  std::string store_, fixtures_png_;
};

TEST_F(MenuStoreFile, MissingStoreIsMadeAtTheFirstChange) {
  {
    CMenuResMgr mgr(store_);
    EXPECT_FALSE(std::filesystem::exists(store_));
    EXPECT_EQ(mgr.AddResource(MenuWideBackground, Png().c_str(), 1), 1);
  }
  ASSERT_TRUE(std::filesystem::exists(store_));
  CMenuResMgr reopened(store_);
  // Item 0 is the built-in background, so the first added picture is item 1. The manager that
  // added it is gone, so the ID has to come from the file.
  EXPECT_EQ(reopened.GetResourceID(MenuWideBackground, 1), 150001);
  std::unique_ptr<CQVMemoryStream> picture(reopened.GetResourceIconData(MenuWideBackground, 1));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetLength(), int(std::filesystem::file_size(fixtures_png_)));
}

TEST_F(MenuStoreFile, FileThatIsNotAStoreIsNeverReplaced) {
  { std::ofstream(store_) << "not a store at all"; }
  CMenuResMgr mgr(store_);
  EXPECT_EQ(mgr.AddResource(MenuWideBackground, Png().c_str(), 1), 1);
  std::ifstream in(store_);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a store at all");
  // The picture still shows in this process.
  std::unique_ptr<CQVMemoryStream> picture(mgr.GetResourceIconData(MenuWideBackground, 1));
  EXPECT_TRUE(picture);
}

// A damaged index keeps the lists read whole, is kept beside the store as
// a copy, is written afresh (the user told once), and later changes last.
TEST_F(MenuStoreFile, DamagedIndexIsKeptAsACopyAndWrittenAfresh) {
  std::vector<uint8_t> index;
  {
    CMenuResMgr mgr(store_);
    // Without the false passed in the index tests, each append is saved at once: the entry is read
    // back below while this manager is still open.
    mgr.AppendTemplate(1, Template(900001, 2, 1));
    mgr.AppendLayout(1, Layout(100001, 3));
    index = Entry(kMenuIndexEntry);
  }
  ASSERT_FALSE(index.empty());
  std::vector<uint8_t> cut(index.begin(), index.end() - 10);  // in the last list
  {
    CResourceLoad store(win32::FromUtf8(store_).c_str());
    ASSERT_TRUE(store.UpdateResourceW(kMenuIndexEntry, cut.data(), unsigned(cut.size())));
  }
  std::ifstream damaged(store_, std::ios::binary);
  // Taken after the damage and before a manager opens the store, as the copy must match this state
  // byte for byte.
  const std::string before{std::istreambuf_iterator<char>(damaged), {}};
  std::vector<std::string> notices;
  // The sink refers to the local notices, so it is taken down again before the test ends.
  qvlog::SetNoticeSink([&](const std::string& text) { notices.push_back(text); });
  {
    CMenuResMgr mgr(store_);
    EXPECT_EQ(mgr.GetTemplateCount(1), 1);  // what was read is kept
    EXPECT_EQ(mgr.Layouts(1).size(), 1u);
    EXPECT_EQ(mgr.AddResource(MenuWideBackground, Png().c_str(), 1), 1);
  }
  {
    // This second opening must find the index whole again; another copy or notice here would break
    // the counts of one checked below.
    CMenuResMgr reopened(store_);
    EXPECT_EQ(reopened.GetTemplateID(1, 0), 900001);
    EXPECT_EQ(reopened.Layouts(1).size(), 1u);
    EXPECT_EQ(reopened.GetResourceID(MenuWideBackground, 1), 150001);
    EXPECT_FALSE(Entry(150001).empty());
  }
  qvlog::SetNoticeSink({});
  const auto copies = testsupport::FilesStartingWith(dir_, std::string(kMenuStoreName) + ".damaged-");
  ASSERT_EQ(copies.size(), 1u);
  std::ifstream copy(copies[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), before);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(copies[0].string()), std::string::npos) << notices[0];
}

}  // namespace
