// The .pxd record: sizes, byte-identical round trips, page counts, and
// damaged files refused whole.
#include <gtest/gtest.h>

#include "DVDDocument.h"
#include "MenuDocument.h"
#include "QVDVDMenu.h"
#include "menu_fixture.h"
#include "menu_test_support.h"

using namespace menutest;

namespace {

// Checks the binary record of a disc document at the level of its bytes: RecordOf yields what a
// document or page writes, and Read feeds a byte vector back through a memory stream. Records are
// patched at fixed offsets or cut short, and a reader must take a record whole or leave its
// document as it was. Titles may still be loading when a read returns, so tests that read a good
// record call WaitForCompleteLoad.
bool Read(CMBPersistence& p, const std::vector<uint8_t>& bytes) {
  CQVMemoryStream s(bytes.data(), int(bytes.size()));
  return p.ReadFromStream(&s);
}

// Fill gives the two pages different texts and frame places, so that swapped or dropped parts
// change the bytes.
class DVDRecord : public MenuLibrary {
 protected:
  void SetUp() override {
    // The base goes first, because the clip is written into its dir_.
    MenuLibrary::SetUp();
    fixtures::VideoSpec spec;
    spec.width = 64, spec.height = 48, spec.seconds = 1.0;
    fixtures::WriteVideo(dir_ / "clip.mkv", spec);
    clip_ = fixtures::U16(dir_ / "clip.mkv");
  }
  // Two pages with frames and texts, two titles.
  void Fill(CDVDDocument& doc) {
    doc.GetTitles()->AddFile(clip_.c_str(), nullptr, true);
    doc.GetTitles()->AddFile(clip_.c_str(), nullptr, true);
    doc.GetTitles()->SetOutFile(1, u"t2.vob");
    doc.SetDVDStandard(DVDStandardPAL);
    doc.SetDVDTempPath(u"/tmp/dvd");
    doc.SetBurnerIndex(2);
    doc.SetDVDSafeMode(1);
    // A built-in page has one frame, so two titles make two pages. The calls below need page 1 to
    // exist.
    ASSERT_EQ(doc.GetMenuCount(), 2);
    MenuText text = Text("Holiday", 120.5, 60.25);
    doc.GetMenuDocument(0)->AddMenuText(&text);
    doc.GetMenuDocument(1)->AddMenuText(&text);
    doc.GetMenuDocument(1)->AddMenuText(&text);
    doc.GetMenuDocument(1)->SetTitlePos({33, 44, 150, 100}, 0);
    doc.GetMenuDocument(0)->SetOutFile(u"menu0.vob");
  }
  std::u16string clip_;
};

TEST_F(DVDRecord, SizesOfTheParts) {
  CDVDDocument doc(nullptr, nullptr);
  // No pages and no titles: 1622 bytes come before the first page and 26 after the last. The
  // offsets in DamagedRecordsAreRefusedWhole build on the 1622.
  EXPECT_EQ(RecordOf(doc).size(), 1622u + 26);
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, nullptr);
  // The 3830 bytes include the one built-in frame of 592. Two texts of 1120 bring the page to
  // 6070.
  EXPECT_EQ(RecordOf(page).size(), 3830u);
  MenuText text = Text("a", 1, 2);
  page.AddMenuText(&text);
  page.AddMenuText(&text);
  EXPECT_EQ(RecordOf(page).size(), 3830u + 2 * 1120);
  page.AddFrame(unsigned(kMenuTitleFrameId));
  EXPECT_EQ(RecordOf(page).size(), 3830u + 2 * 1120 + 592);
}

TEST_F(DVDRecord, SaveLoadSaveIsByteIdentical) {
  CDVDDocument doc(nullptr, nullptr);
  Fill(doc);
  const std::u16string file = fixtures::U16(dir_ / "project.pxd");
  ASSERT_EQ(DMSaveDVDDocument(file.c_str(), &doc), 1);
  const std::vector<uint8_t> first = RecordOf(doc);

  CDVDDocument fresh(nullptr, nullptr);
  ASSERT_EQ(DMLoadDVDDocument(file.c_str(), &fresh), 1);
  // Titles load in the background, so the comparison waits until the document has settled.
  fresh.GetTitles()->WaitForCompleteLoad();
  EXPECT_EQ(fresh.GetDVDStandard(), DVDStandardPAL);
  EXPECT_EQ(fresh.GetMenuCount(), 2);
  EXPECT_EQ(RecordOf(fresh), first);
  // The stored pages are kept while the titles load.
  EXPECT_EQ(fresh.GetMenuDocument(1)->GetTitlePos(0), (SpumuxButton{33, 44, 150, 100}));
  EXPECT_EQ(fresh.GetMenuDocument(1)->GetMenuTextCount(), 2);
  EXPECT_EQ(fresh.GetTitleCount(), 2);
}

TEST_F(DVDRecord, PageCountsFollowTheFile) {
  CDVDDocument one(nullptr, nullptr), three(nullptr, nullptr);
  one.GetTitles()->AddFile(clip_.c_str(), nullptr, true);
  for (int i = 0; i < 3; ++i) three.GetTitles()->AddFile(clip_.c_str(), nullptr, true);
  ASSERT_EQ(one.GetMenuCount(), 1);
  ASSERT_EQ(three.GetMenuCount(), 3);
  // Both records are taken first, since each read below replaces the document the other record
  // came from.
  const std::vector<uint8_t> oneBytes = RecordOf(one), threeBytes = RecordOf(three);
  // The page list shrinks from three to one here and grows from one to three in the next read.
  ASSERT_TRUE(Read(three, oneBytes));
  EXPECT_EQ(three.GetMenuCount(), 1);
  ASSERT_TRUE(Read(one, threeBytes));
  EXPECT_EQ(one.GetMenuCount(), 3);
  one.GetTitles()->WaitForCompleteLoad();
  three.GetTitles()->WaitForCompleteLoad();
}

TEST_F(DVDRecord, DamagedRecordsAreRefusedWhole) {
  CDVDDocument doc(nullptr, nullptr);
  Fill(doc);
  std::vector<uint8_t> bytes = RecordOf(doc);
  // A tag in other letter case is the same tag; the version goes to the
  // element library, whatever it is.
  std::vector<uint8_t> lower = bytes;
  lower[0] = 'd';
  const uint32_t version = 0x01020304;
  // The version stands at byte 26, in the machine's own byte order.
  std::memcpy(&lower[26], &version, 4);
  CDVDDocument other(nullptr, nullptr);
  ASSERT_TRUE(Read(other, lower));
  EXPECT_EQ(g_DvdDocumentVersion.load(), version);
  // The version is a global, so the test value must not stay behind for later readers.
  g_DvdDocumentVersion = kMBCurrentDocumentVersion;
  other.GetTitles()->WaitForCompleteLoad();

  CDVDDocument target(nullptr, nullptr);
  // Differs from the PAL in the record, so a partly applied read would show in the comparison at
  // the end.
  target.SetDVDStandard(DVDStandardSECAM);
  const std::vector<uint8_t> before = RecordOf(target);
  for (size_t n = 0; n < bytes.size(); ++n) {
    ASSERT_FALSE(Read(target, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n))) << n;
  }
  // Counts above the limits: pages, frames, texts, titles.
  const size_t page0 = 1622, frames0 = page0 + 564;
  // After the frame count at 564 comes one frame of 592; with the parts behind it, the text count
  // lands 3306 bytes into page 0.
  const size_t texts0 = page0 + 568 + 592 + 1622 + 520 + 4;
  // Found from the end: two title records of 1061 bytes, and the four-byte count before them.
  const size_t titles = bytes.size() - 2 * 1061 - 4;
  // Pages take 16 frames and 64 texts, so 17 and 65 are the first values too many. The -1 would
  // pass a signed check against the upper limit alone.
  for (auto [at, value] : {std::pair{size_t(1618), 65}, {frames0, 17}, {texts0, 65}, {titles, 65},
                           {size_t(1618), -1}, {texts0, 0x7FFFFFFF}}) {
    std::vector<uint8_t> bad = bytes;
    std::memcpy(&bad[at], &value, 4);
    EXPECT_FALSE(Read(target, bad)) << at;
  }
  std::vector<uint8_t> wrongPage = bytes;
  wrongPage[page0] = 'X';
  EXPECT_FALSE(Read(target, wrongPage));
  // One comparison for the whole series: no refused read may leave a trace in target.
  EXPECT_EQ(RecordOf(target), before);
  EXPECT_EQ(target.GetMenuCount(), 0);
}

}  // namespace
