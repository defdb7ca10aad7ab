// The catalogue: filters from the effect library, photo frame and banner
// ids, the store across catalogues, failed rewrites, damaged records and
// the flat exports' neutral results.
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "DecorateMgr.h"
#include "QVDecorate.h"
#include "QVMemoryStream.h"
#include "records.h"
#include "test_support.h"
#include "win32/resources.h"

using namespace decorate_test;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// Lists the ids in index order. Each entry arrives as a copy that the unique_ptr releases.
std::vector<unsigned> Ids(DecorateType type) {
  std::vector<unsigned> ids;
  for (int i = 0; i < QVGetDecorateCount(type); ++i) {
    std::unique_ptr<CDecorateObject> e(QVGetDecorateObject(type, i));
    ids.push_back(e->GetDecorateID());
  }
  return ids;
}

// The colour entry (type, index) draws in the middle of a small frame.
uint32_t StillColour(DecorateType type, int index) {
  // The frame starts at 0 and a refused draw also returns 0, so neither can pass for one of the
  // opaque colours above.
  Frame f(40, 30, 0);
  if (!QVDecorateFrame(&f.f, type, index)) return 0;
  return f.At(20, 15);
}

std::vector<char> FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // The stream buffer iterators take every byte as it is; formatted reading would skip white
  // space.
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::filesystem::path& p, const std::vector<char>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

using Catalogue = CatalogueTest;

TEST_F(Catalogue, FiltersAreTheEffectLibrarysEffectsInItsOrder) {
  // An assertion, not an expectation, because the loop below indexes ids up to 11.
  ASSERT_EQ(QVGetDecorateCount(DecorateFilter), 12);
  const auto ids = Ids(DecorateFilter);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(ids[i], unsigned(i));
    std::unique_ptr<CDecorateObject> e(QVGetDecorateObject(DecorateFilter, i));
    // Decoration ids count from 0 but effect ids from 1: the entry at index 4 has id 4 and effect
    // 5.
    EXPECT_EQ(static_cast<CFilterDecorate*>(e.get())->GetEffectID(), unsigned(i + 1));
  }
  // Brightness: one parameter named as the library names it, default 50.
  EXPECT_EQ(QVGetDecorateParamCount(DecorateFilter, 1), 1);
  EXPECT_EQ(std::u16string(QVGetDecorateParamName(DecorateFilter, 1, 0)), u"Brightness");
  EXPECT_EQ(QVGetDecorateParamValue(DecorateFilter, 1, 0), 50);
  EXPECT_EQ(QVGetDecorateParamCount(DecorateFilter, 10), 2);  // old film
  EXPECT_EQ(QVGetDecorateParamCount(DecorateFilter, 0), 0);   // grayscale
  // Invert draws on the still form.
  Frame f(4, 4, 0xFF102030u);
  ASSERT_EQ(QVDecorateFrame(&f.f, DecorateFilter, 4), 1);
  // Each colour channel is subtracted from 0xFF while alpha stays: 0x10 becomes 0xEF, 0x20 becomes
  // 0xDF and 0x30 becomes 0xCF.
  EXPECT_EQ(f.At(1, 1), 0xFFEFDFCFu);
  // A second start keeps the catalogue as it is.
  ASSERT_EQ(QVInitializeDecorate(), 1);
  EXPECT_EQ(QVGetDecorateCount(DecorateFilter), 12);
}

TEST_F(Catalogue, IdsCountPerTypeAndAReopenedCatalogueHasTheSameEntries) {
  // The banner is added first on purpose: it must not move the photo frames' numbering, which
  // still starts at 1000000.
  ASSERT_EQ(AddPicture(DecorateBanner, "b0.png", kBlue), 1);
  ASSERT_EQ(AddPicture(DecoratePhotoFrame, "p0.png", kRed), 1);
  const OrvoClipRect rect{0.1, 0.2, 0.5, 0.6};
  ASSERT_EQ(AddPicture(DecoratePhotoFrame, "p1.png", kGreen, &rect), 1);
  EXPECT_EQ(Ids(DecoratePhotoFrame), (std::vector<unsigned>{1000000, 1000001}));
  EXPECT_EQ(Ids(DecorateBanner), (std::vector<unsigned>{2000000}));
  // The id exists, but as a photo frame; the lookup must stay within the type asked for.
  EXPECT_EQ(QVGetDecorateIndexByID(DecorateBanner, 1000000), -1);
  EXPECT_EQ(QVGetDecorateIndexByID(DecoratePhotoFrame, 1000001), 1);
  EXPECT_EQ(QVGetDecorateIndexByID(static_cast<DecorateType>(7), 0), -1);
  // Default rectangles: the whole picture for a photo frame, nothing for a banner.
  EXPECT_EQ(QVGetDecorateParamValue(DecoratePhotoFrame, 0, 2), 100);
  EXPECT_EQ(QVGetDecorateParamValue(DecorateBanner, 0, 2), 0);

  Reopen();
  EXPECT_EQ(QVGetDecorateCount(DecorateFilter), 12);
  EXPECT_EQ(Ids(DecoratePhotoFrame), (std::vector<unsigned>{1000000, 1000001}));
  EXPECT_EQ(Ids(DecorateBanner), (std::vector<unsigned>{2000000}));
  // Rectangle fractions read back as percentages: x of 0.1 gives 10 at parameter 0, and the height
  // of 0.6 gives 60 at parameter 3.
  EXPECT_EQ(QVGetDecorateParamValue(DecoratePhotoFrame, 1, 0), 10);
  EXPECT_EQ(QVGetDecorateParamValue(DecoratePhotoFrame, 1, 3), 60);
  EXPECT_EQ(StillColour(DecoratePhotoFrame, 0), kRed);
  // The rectangle from 0.1, 0.2 with size 0.5 x 0.6 covers x 4 to 24 and y 6 to 24 of the 40 x 30
  // frame, so the sampled point at 20, 15 lies inside it.
  EXPECT_EQ(StillColour(DecoratePhotoFrame, 1), kGreen);
  // This banner's rectangle has no width, yet the still form must show its picture.
  EXPECT_EQ(StillColour(DecorateBanner, 0), kBlue);
}

TEST_F(Catalogue, DeletingKeepsTheOthersAndNoIdIsGivenOutTwice) {
  ASSERT_EQ(AddPicture(DecoratePhotoFrame, "p0.png", kRed), 1);
  ASSERT_EQ(AddPicture(DecoratePhotoFrame, "p1.png", kGreen), 1);
  ASSERT_EQ(AddPicture(DecoratePhotoFrame, "p2.png", kBlue), 1);
  ASSERT_EQ(QVDeleteDecorate(DecoratePhotoFrame, 0), 1);
  EXPECT_EQ(Ids(DecoratePhotoFrame), (std::vector<unsigned>{1000001, 1000002}));
  // Indexes close up after a delete: the green picture moves from 1 to 0 while its id stays
  // 1000001.
  EXPECT_EQ(StillColour(DecoratePhotoFrame, 0), kGreen);
  ASSERT_EQ(AddPicture(DecoratePhotoFrame, "p3.png", kRed), 1);
  EXPECT_EQ(Ids(DecoratePhotoFrame).back(), 1000003u);
  // Deleting the last one does not free its id, in this catalogue or the next.
  ASSERT_EQ(QVDeleteDecorate(DecoratePhotoFrame, 2), 1);
  Reopen();
  EXPECT_EQ(Ids(DecoratePhotoFrame), (std::vector<unsigned>{1000001, 1000002}));
  ASSERT_EQ(AddPicture(DecoratePhotoFrame, "p4.png", kRed), 1);
  EXPECT_EQ(Ids(DecoratePhotoFrame).back(), 1000004u);
  // A project naming a deleted one finds no picture rather than another's.
  CQVMemoryStream picture;
  ASSERT_TRUE(LoadStoredPicture(1000003, &picture));
  // The load succeeds for a deleted id but yields a single byte, so a deleted picture can be told
  // from one that cannot be loaded.
  EXPECT_EQ(picture.GetLength(), 1);
  // Filters cannot be deleted; indexes out of range change nothing.
  EXPECT_EQ(QVDeleteDecorate(DecorateFilter, 0), 0);
  // Three entries are left at this point, which makes 3 the first index past the end.
  EXPECT_EQ(QVDeleteDecorate(DecoratePhotoFrame, 3), 0);
  EXPECT_EQ(QVGetDecorateCount(DecorateFilter), 12);
}

TEST_F(Catalogue, ParameterChangesStayWithTheirEntry) {
  ASSERT_EQ(AddPicture(DecoratePhotoFrame, "p.png", kRed), 1);
  ASSERT_EQ(AddPicture(DecorateBanner, "b.png", kRed), 1);
  QVSetDecorateParamValue(75, DecorateFilter, 1, 0);
  QVSetDecorateParamValue(42, DecorateFilter, 0, 0);  // grayscale has none
  EXPECT_EQ(QVGetDecorateParamValue(DecorateFilter, 1, 0), 75);
  // Index 0 and parameter 0 exist under this type as well, so a change that ignored the type would
  // show up here.
  EXPECT_EQ(QVGetDecorateParamValue(DecoratePhotoFrame, 0, 0), 0);
  EXPECT_EQ(QVGetDecorateParamValue(DecorateBanner, 0, 0), 0);
  std::unique_ptr<CDecorateObject> copy(QVGetDecorateObject(DecorateFilter, 1));
  EXPECT_EQ(copy->GetParamValue(0), 75);  // later copies start from it
  QVSetDecorateParamValue(30, DecorateBanner, 0, 1);
  EXPECT_EQ(QVGetDecorateParamValue(DecorateBanner, 0, 1), 30);
  // The photo frame has the same index and parameter as the banner just changed, and must keep its
  // 0.
  EXPECT_EQ(QVGetDecorateParamValue(DecoratePhotoFrame, 0, 1), 0);
}

TEST_F(Catalogue, AddsThatCannotBeReadDecodedOrPlacedAreRefused) {
  const std::u16string missing = U16(dir_ / "missing.png");
  // The temporary stream closes at the end of the statement, so the text is on disk before the add
  // tries to decode it.
  std::ofstream(dir_ / "junk.png") << "not a picture";
  const std::u16string junk = U16(dir_ / "junk.png");
  const std::u16string good = U16(WritePng(dir_ / "good.png", 4, 4, kRed));
  const OrvoClipRect notANumber{std::nan(""), 0, 1, 1};
  EXPECT_EQ(QVAddDecorate(DecoratePhotoFrame, missing.c_str(), nullptr), 0);
  EXPECT_EQ(QVAddDecorate(DecoratePhotoFrame, junk.c_str(), nullptr), 0);
  EXPECT_EQ(QVAddDecorate(DecoratePhotoFrame, nullptr, nullptr), 0);
  EXPECT_EQ(QVAddDecorate(DecoratePhotoFrame, u"", nullptr), 0);
  EXPECT_EQ(QVAddDecorate(DecorateFilter, good.c_str(), nullptr), 0);
  // The picture itself is good here; the NaN in the rectangle alone must be enough to refuse the
  // add.
  EXPECT_EQ(QVAddDecorate(DecorateBanner, good.c_str(), &notANumber), 0);
  EXPECT_EQ(QVGetDecorateCount(DecoratePhotoFrame), 0);
  EXPECT_EQ(QVGetDecorateCount(DecorateBanner), 0);
  EXPECT_EQ(QVGetDecorateCount(DecorateFilter), 12);
  // The refused adds took no id.
  ASSERT_EQ(QVAddDecorate(DecorateBanner, good.c_str(), nullptr), 1);
  // The add refused for its rectangle was a banner too, so a first id of 2000000 shows that the
  // numbering did not move.
  EXPECT_EQ(Ids(DecorateBanner), (std::vector<unsigned>{2000000}));
}

TEST_F(Catalogue, AStoreThatCannotBeRewrittenFailsTheAddAndTheDeleteAndChangesNothing) {
  ASSERT_EQ(AddPicture(DecorateBanner, "b0.png", kRed), 1);
  const std::vector<char> good = FileBytes(store_);
  // The size stays the same and only the content is spoilt, so the rewrite has to fail on what it
  // finds in the file.
  WriteBytes(store_, std::vector<char>(good.size(), 'x'));  // no longer a store
  EXPECT_EQ(AddPicture(DecorateBanner, "b1.png", kGreen), 0);
  EXPECT_EQ(QVDeleteDecorate(DecorateBanner, 0), 0);
  // Both calls failed, so the list in memory must match the last good store: nothing added and
  // nothing removed.
  EXPECT_EQ(Ids(DecorateBanner), (std::vector<unsigned>{2000000}));
  WriteBytes(store_, good);
  ASSERT_EQ(AddPicture(DecorateBanner, "b1.png", kGreen), 1);
  // The id follows directly on 2000000, so the failed add used none up.
  EXPECT_EQ(Ids(DecorateBanner), (std::vector<unsigned>{2000000, 2000001}));
  ASSERT_EQ(QVDeleteDecorate(DecorateBanner, 0), 1);
  Reopen();
  // Reading the store afresh shows that the delete reached the file and not just the list in
  // memory.
  EXPECT_EQ(Ids(DecorateBanner), (std::vector<unsigned>{2000001}));
  EXPECT_EQ(StillColour(DecorateBanner, 0), kGreen);
}

TEST_F(Catalogue, AMissingStoreIsMadeByTheFirstAdd) {
  // The file has to go before Reopen, so that the catalogue is filled with no store present.
  std::filesystem::remove(store_);
  Reopen();
  EXPECT_EQ(QVGetDecorateCount(DecoratePhotoFrame), 0);
  ASSERT_EQ(AddPicture(DecoratePhotoFrame, "p.png", kRed), 1);
  // The entry can only come back from a file, so this proves that the add created one.
  Reopen();
  EXPECT_EQ(Ids(DecoratePhotoFrame), (std::vector<unsigned>{1000000}));
}

// A catalogue record that cannot be read whole: what it holds up to the
// damage is shown, and nothing rewrites it.
TEST_F(Catalogue, ADamagedCatalogueRecordIsReadAsFarAsItGoesAndNeverRewritten) {
  ASSERT_EQ(AddPicture(DecorateBanner, "b0.png", kRed), 1);
  ASSERT_EQ(AddPicture(DecorateBanner, "b1.png", kGreen), 1);
  CQVMemoryStream record;
  ASSERT_TRUE(LoadStoredPicture(CDecorateMgr::kCatalogueId, &record));
  const int cut = record.GetLength() - 120;  // into the second banner
  CResourceLoad store(U16(store_).c_str());
  // Stores the record again without its last 120 bytes; the first banner stays whole and the
  // second is cut.
  ASSERT_TRUE(store.UpdateResourceW(CDecorateMgr::kCatalogueId, record.GetData(), unsigned(cut)));
  Reopen();
  EXPECT_EQ(Ids(DecorateBanner), (std::vector<unsigned>{2000000}));
  const std::vector<char> before = FileBytes(store_);
  EXPECT_EQ(AddPicture(DecorateBanner, "b2.png", kBlue), 0);
  // The first banner is readable and listed, yet deleting it must fail as well: a rewrite from the
  // part that could be read would lose the rest for good.
  EXPECT_EQ(QVDeleteDecorate(DecorateBanner, 0), 0);
  // The results of 0 are not enough; comparing the bytes shows that neither call touched the file.
  EXPECT_EQ(FileBytes(store_), before);
}

// Another program's catalogue over the same store, read before this one
// adds: each add applies to what is stored, so no entry and no id is lost.
TEST_F(Catalogue, TwoProgramsAddingABannerEachKeepBothWithTheirOwnIds) {
  CDecorateMgr other(store_.string());
  // Filled while the store has no banners, so this catalogue's view is out of date as soon as the
  // next add is made.
  other.Fill();
  ASSERT_EQ(QVGetDecorateCount(DecorateBanner), 0);
  ASSERT_EQ(AddPicture(DecorateBanner, "b0.png", kRed), 1);
  const std::u16string green = U16(WritePng(dir_ / "b1.png", 40, 30, kGreen, 0));
  ASSERT_TRUE(other.AddDecorate(DecorateBanner, green.c_str(), nullptr));
  // Two entries, though this catalogue was filled with none and added one: its add took up the
  // stored banner first.
  ASSERT_EQ(other.Count(DecorateBanner), 2);
  EXPECT_EQ(other.Entry(DecorateBanner, 1)->GetDecorateID(), 2000001u);
  ASSERT_EQ(AddPicture(DecoratePhotoFrame, "p0.png", kBlue), 1);  // sees the other's banner first
  EXPECT_EQ(Ids(DecorateBanner), (std::vector<unsigned>{2000000, 2000001}));

  // A delete there and an add here: the deleted entry stays deleted, its id
  // is not given out again.
  ASSERT_TRUE(other.DeleteDecorate(DecorateBanner, 0));
  // This catalogue still lists 2000000 in memory. The add must neither write that entry back nor
  // reuse its number, so the new banner gets 2000002.
  ASSERT_EQ(AddPicture(DecorateBanner, "b2.png", kBlue), 1);
  Reopen();
  EXPECT_EQ(Ids(DecorateBanner), (std::vector<unsigned>{2000001, 2000002}));
  EXPECT_EQ(StillColour(DecorateBanner, 0), kGreen);
  // Added before the other catalogue's delete, the photo frame must survive that rewrite.
  EXPECT_EQ(Ids(DecoratePhotoFrame), (std::vector<unsigned>{1000000}));
}

TEST_F(Catalogue, FlatExportsGiveNeutralResultsForWhatIsNotThere) {
  EXPECT_EQ(QVGetDecorateCount(static_cast<DecorateType>(5)), 0);
  EXPECT_EQ(QVGetDecorateParamCount(DecoratePhotoFrame, 0), 0);
  EXPECT_EQ(QVGetDecorateParamName(DecorateFilter, 12, 0), nullptr);
  EXPECT_EQ(QVGetDecorateParamValue(DecorateFilter, -1, 0), 0);
  EXPECT_EQ(QVGetDecorateObject(DecorateBanner, 0), nullptr);
  EXPECT_EQ(QVDecorateFrame(nullptr, DecorateFilter, 0), 0);
  Frame f(4, 4);
  // With twelve filters, 12 is the first index past the end.
  EXPECT_EQ(QVDecorateFrame(&f.f, DecorateFilter, 12), 0);
  EXPECT_EQ(QVGetSelectIndex(nullptr), -1);
  EXPECT_EQ(QVGetSelectType(nullptr), DecorateFilter);
  EXPECT_EQ(QVGetSelectDecorate(nullptr), nullptr);
  EXPECT_EQ(QVGetDecorateType(nullptr), DecorateFilter);
  EXPECT_EQ(QVGetDecorateID(nullptr), 0u);
  EXPECT_EQ(QVGetDecorateParamCountEx(nullptr), 0);
  EXPECT_EQ(QVGetDecorateParamNameEx(0, nullptr), nullptr);
  EXPECT_EQ(QVGetDecorateParamValueEx(0, nullptr), 0);
  // These four calls return nothing; the check is that they come back at all when given null.
  QVSetDecorateParamValueEx(0, 1, nullptr);
  QVSetSelectParamValue(1, 0, nullptr);
  QVFreeDecorateObject(nullptr);
  QVDeleteDecorateInstance(nullptr);

  CDecorateObject* copy = QVGetDecorateObject(DecorateFilter, 1);
  QVSetDecorateTrackStart(20000000, copy);
  QVSetDecorateTrackLength(30000000, copy);
  EXPECT_EQ(copy->GetTrackStart(), 20000000);
  EXPECT_EQ(copy->GetTrackLength(), 30000000);
  // The parameter index comes first in this export: parameter 0 is set to 80.
  QVSetDecorateParamValueEx(0, 80, copy);
  EXPECT_EQ(QVGetDecorateParamValueEx(0, copy), 80);
  EXPECT_EQ(QVGetDecorateParamCountEx(copy), 1);
  EXPECT_EQ(QVGetDecorateID(copy), 1u);
  QVFreeDecorateObject(copy);
}

// Banners fetch their pictures on the timeline's thread while the UI
// thread adds and deletes: every store access goes through one lock.
TEST_F(Catalogue, BannersLoadTheirPicturesWhileTheStoreIsRewritten) {
  ASSERT_EQ(AddPicture(DecorateBanner, "b0.png", kRed, nullptr, 8, 8), 1);
  CQVMemoryStream record;
  std::unique_ptr<CDecorateObject> banner(QVGetDecorateObject(DecorateBanner, 0));
  // The thread reads the banner from these bytes, so it needs no access to the catalogue's list.
  ASSERT_TRUE(banner->WriteToStream(&record));
  std::atomic<bool> stop{false};
  std::atomic<int> drawn{0};
  std::thread timeline([&] {
    while (!stop) {
      // A new banner on every pass has no picture yet, so each pass has to load one while the main
      // thread rewrites the store.
      CBannerDecorate b;
      // Each pass has a stream of its own, because reading moves the position; record itself is
      // only read.
      CQVMemoryStream mine(static_cast<const unsigned char*>(record.GetData()), record.GetLength());
      if (b.ReadFromStream(&mine) && b.GetPicture().bits) {
        Frame f(16, 16, kBlue);
        // A banner's default rectangle is empty. Half the width and height of the 16 x 16 frame
        // cover 8 x 8 pixels from the top left corner.
        b.SetParamValue(50, 2);
        b.SetParamValue(50, 3);
        // Red over the blue background proves that the picture was drawn; a pass that draws
        // nothing is simply not counted.
        if (b.DecorateFrame(f.f, 0) && f.At(0, 0) == kRed) ++drawn;
      }
    }
  });
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(AddPicture(DecorateBanner, "more.png", kGreen, nullptr, 8, 8), 1);
    // Index 1 is the banner added just before; the one the thread draws stays at 0.
    ASSERT_EQ(QVDeleteDecorate(DecorateBanner, 1), 1);
  }
  while (drawn == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a banner drawn at last
  stop = true;
  // The thread uses record, stop and drawn by reference, so it must end before they go out of
  // scope.
  timeline.join();
  EXPECT_GT(drawn, 0);
  // After twenty adds and deletes only the first banner is left, with its id unchanged.
  EXPECT_EQ(Ids(DecorateBanner), (std::vector<unsigned>{2000000}));
}

}  // namespace
