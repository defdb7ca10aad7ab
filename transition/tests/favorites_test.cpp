/*
 * Checks how the favourite and remain lists are loaded, saved, edited and freed, against records
 * built by hand. Tests put a record into a store in their own folder, or leave the store out, load
 * the lists, move rows by id and compare the ids in order. The rule behind most cases is that the
 * two lists together hold each catalogue row once, whatever the record says. The last tests use
 * the lists shared by the whole process instead of local ones.
 */
#include "FavoriteConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "QVTransition.h"
#include "ResourceLoad.h"
#include "TransitionIconMgr.h"
#include "folder_fixture.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace {

class FavoriteConfigTest : public TransitionFolderTest {
 protected:
  std::string StorePath() const { return (folder_ / kTransitionStoreName).string(); }

  // The favourites record as it lies in the store.
  std::vector<unsigned char> StoredRecord() const {
    // Reads the raw record from the store, without the list loader. A missing record gives an
    // empty vector, which no written record equals.
    CResourceLoad store(win32::FromUtf8(StorePath()).c_str());
    CQVMemoryStream s;
    if (!store.LoadResource(kFavoriteRecordId, &s)) return {};
    const auto* bytes = static_cast<const unsigned char*>(s.GetData());
    return {bytes, bytes + s.GetLength()};
  }

  void StoreRecord(const std::vector<unsigned char>& bytes) const {
    if (!std::filesystem::exists(StorePath())) {
      ASSERT_TRUE(win32::CreateResourceStore(StorePath()));
    }
    CResourceLoad store(win32::FromUtf8(StorePath()).c_str());
    CQVMemoryStream s(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_TRUE(store.UpdateResourceW(kFavoriteRecordId, &s));
  }

};

std::vector<int32_t> Ids(const TransitionList& list) {
  std::vector<int32_t> ids;
  for (int i = 0; i < list.Count(); ++i) ids.push_back(list.IdAt(i));
  return ids;
}

// A record written field by field, as the layout lays it out.
std::vector<unsigned char> Record(const std::vector<int32_t>& favorites, const std::vector<int32_t>& remains) {
  // Tag, count and ids of the favourites, then the same for the remain entries. {1, 3} and {0, 6}
  // give 48 + 4 + 8 bytes, then 44 + 4 + 8, so 116 in all.
  CQVMemoryStream s;
  auto tag = [&](const std::u16string& text) {
    s.Write(text.c_str(), static_cast<int>((text.size() + 1) * 2));
  };
  auto ids = [&](const std::vector<int32_t>& list) {
    s.WriteDword(static_cast<int>(list.size()));
    for (int32_t id : list) s.WriteDword(id);
  };
  tag(u"Favorite Transition ID:");
  ids(favorites);
  tag(u"Remain Transition ID:");
  ids(remains);
  const auto* bytes = static_cast<const unsigned char*>(s.GetData());
  return {bytes, bytes + s.GetLength()};
}

// Every catalogue row stands exactly once in the two lists together.
void ExpectEachRowOnce(const tagFavoriteConfig& config) {
  // Once sorted, the joined lists must equal the sorted catalogue, so a lost row, a row in both
  // lists and an unknown id each fail.
  std::vector<int32_t> all = Ids(config.favorites), remains = Ids(config.remains);
  all.insert(all.end(), remains.begin(), remains.end());
  std::sort(all.begin(), all.end());
  std::vector<int32_t> catalogue;
  for (const TransitionEntry& row : TransitionTable()) catalogue.push_back(row.id);
  std::sort(catalogue.begin(), catalogue.end());
  EXPECT_EQ(all, catalogue);
}

TEST_F(FavoriteConfigTest, WithoutAStoreEveryRowIsAFavouriteInCatalogueOrder) {
  tagFavoriteConfig config;
  EXPECT_TRUE(LoadFavoriteConfig(config));
  const TransitionList& f = config.favorites;
  ASSERT_EQ(f.Count(), 219);
  EXPECT_EQ(config.remains.Count(), 0);
  EXPECT_EQ(win32::ToUtf8(f.NameAt(0)), "None");
  EXPECT_EQ(f.IdAt(0), 0);
  EXPECT_EQ(f.IdAt(4), 6);
  EXPECT_EQ(f.IdAt(7), 4);
  int id = -1;
  EXPECT_EQ(win32::ToUtf8(f.InfoAt(218, &id)), "3D Water Wave");
  EXPECT_EQ(id, 405);
  // Outside the list: null names, id 0, and the id argument left alone.
  EXPECT_EQ(f.NameAt(-1), nullptr);
  EXPECT_EQ(f.NameAt(219), nullptr);
  EXPECT_EQ(f.IdAt(219), 0);
  id = 77;
  EXPECT_EQ(f.InfoAt(-1, &id), nullptr);
  EXPECT_EQ(id, 77);
}

TEST_F(FavoriteConfigTest, SavedListsHaveTheRecordLayoutAndReloadUnchanged) {
  tagFavoriteConfig config;
  LoadFavoriteConfig(config);
  for (const TransitionEntry& row : TransitionTable())
    if (row.id != 1 && row.id != 3) {
      ASSERT_GE(MoveToRemains(config, row.id), 0);
    }
  ASSERT_EQ(Ids(config.favorites), (std::vector<int32_t>{1, 3}));
  ASSERT_FALSE(std::filesystem::exists(StorePath()));
  ASSERT_TRUE(WriteFavoriteConfig(config));  // creates the missing store

  const std::vector<unsigned char> record = StoredRecord();
  EXPECT_EQ(record, Record({1, 3}, Ids(config.remains)));
  // The tags and counts take 100 bytes and the 2 and 217 ids 8 and 868, so 976. The favourite
  // count follows the first tag at 48; the remain count lies at 48 + 4 + 8 + 44 = 104.
  ASSERT_EQ(record.size(), 100u + 4 * 2 + 4 * 217);
  int32_t f = 0, r = 0;
  std::memcpy(&f, &record[48], 4);
  std::memcpy(&r, &record[96 + 4 * 2], 4);
  EXPECT_EQ(f, 2);
  EXPECT_EQ(r, 217);

  tagFavoriteConfig reloaded;
  LoadFavoriteConfig(reloaded);
  EXPECT_EQ(Ids(reloaded.favorites), Ids(config.favorites));
  EXPECT_EQ(Ids(reloaded.remains), Ids(config.remains));
}

// Two programs with the lists open, each moving a row and saving: the
// second save applies its move to what the first saved.
TEST_F(FavoriteConfigTest, ASaveKeepsTheMovesAnotherProgramSavedMeanwhile) {
  // Both load before either saves, so the second holds lists that are out of date when it writes.
  tagFavoriteConfig first, second;
  LoadFavoriteConfig(first);
  LoadFavoriteConfig(second);
  ASSERT_GE(MoveToRemains(first, 1), 0);
  ASSERT_GE(MoveToRemains(second, 3), 0);
  ASSERT_GE(MoveToRemains(second, 6), 0);
  ASSERT_GE(MoveToFavorites(second, 6), 0);  // and back
  ASSERT_TRUE(WriteFavoriteConfig(first));
  ASSERT_TRUE(WriteFavoriteConfig(second));
  // The save also brings the first program's move of 1 into the second's own lists, not just into
  // the store.
  EXPECT_EQ(Ids(second.remains), (std::vector<int32_t>{1, 3}));
  ExpectEachRowOnce(second);
  tagFavoriteConfig reloaded;
  LoadFavoriteConfig(reloaded);
  EXPECT_EQ(Ids(reloaded.remains), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(Ids(reloaded.favorites), Ids(second.favorites));
  // Saved moves are not applied twice: the first program moves 1 back.
  ASSERT_GE(MoveToFavorites(first, 1), 0);
  ASSERT_TRUE(WriteFavoriteConfig(first));
  // 1 has left the remain list, and 3, moved by the other program, is picked up from the store.
  EXPECT_EQ(Ids(first.remains), (std::vector<int32_t>{3}));
}

TEST_F(FavoriteConfigTest, ADamagedTagLoadsTheDefaults) {
  const std::vector<unsigned char> good = Record({1, 3}, {0, 6});
  // Byte 2 belongs to the second character of the first tag. The other tag starts at 48 + 4 + 8 =
  // 60, so byte 62 belongs to its second character. The flipped bit turns 'a' into 'A' and 'e'
  // into 'E': a change of case alone must reject the record.
  for (size_t damaged : {size_t{2}, size_t{52 + 8 + 2}}) {
    std::vector<unsigned char> bytes = good;
    bytes[damaged] ^= 0x20;
    StoreRecord(bytes);
    tagFavoriteConfig config;
    LoadFavoriteConfig(config);
    EXPECT_EQ(config.favorites.Count(), 219) << damaged;
    EXPECT_EQ(config.remains.Count(), 0) << damaged;
  }
}

TEST_F(FavoriteConfigTest, ARecordCutShortLoadsTheDefaults) {
  std::vector<unsigned char> bytes = Record({1, 3}, {0, 6, 9});
  // 118 of 120 bytes are left: the remain count still says 3, but the last id has only half its
  // bytes. The part that can be read must not be kept.
  bytes.resize(bytes.size() - 2);
  StoreRecord(bytes);
  tagFavoriteConfig config;
  LoadFavoriteConfig(config);
  EXPECT_EQ(config.favorites.Count(), 219);
}

TEST_F(FavoriteConfigTest, RepeatedAndSurplusIdsNeverOverfillTheLists) {
  // 300 favourites, each row of the catalogue named again and again, an id
  // that is not in the catalogue, and a remain list repeating favourites.
  std::vector<int32_t> favorites;
  for (int round = 0; round < 2; ++round)
    for (const TransitionEntry& row : TransitionTable())
      if (row.id % 2 == 0 && favorites.size() < 300) favorites.push_back(row.id);
  favorites.push_back(244);
  // 0 and 2 are already favourites and the second 3 is a repeat. The first mention of a row
  // decides, so the remain list begins 3, 5.
  StoreRecord(Record(favorites, {0, 2, 3, 3, 5}));
  tagFavoriteConfig config;
  LoadFavoriteConfig(config);
  EXPECT_LE(config.favorites.Count(), 219);
  EXPECT_EQ(config.favorites.IdAt(0), 0);
  EXPECT_EQ(config.favorites.IndexOfId(244), -1);
  // 3 and 5 were named only as remains; the other odd rows join them.
  EXPECT_EQ(config.remains.IdAt(0), 3);
  EXPECT_EQ(config.remains.IdAt(1), 5);
  ExpectEachRowOnce(config);
}

TEST_F(FavoriteConfigTest, MovesKeepTheListsSortedWhereTheyWereAndReportTheNewIndex) {
  // The record names only three rows; loading puts the other 216 into the remain list, which is
  // where 5 comes from below.
  StoreRecord(Record({1, 3, 9}, {}));
  tagFavoriteConfig config;
  LoadFavoriteConfig(config);
  ASSERT_EQ(Ids(config.favorites), (std::vector<int32_t>{1, 3, 9}));
  EXPECT_EQ(MoveToFavorites(config, 5), 2);
  EXPECT_EQ(Ids(config.favorites), (std::vector<int32_t>{1, 3, 5, 9}));
  EXPECT_EQ(config.remains.IndexOfId(5), -1);
  EXPECT_EQ(MoveToFavorites(config, 5), -1);  // no longer a remain entry
  EXPECT_EQ(MoveToRemains(config, 244), -1);
  EXPECT_EQ(FavoriteIndexOfId(config, 6), -1);  // only in the remain list
  EXPECT_EQ(FavoriteIndexOfId(config, 9), 3);
  ExpectEachRowOnce(config);
}

TEST_F(FavoriteConfigTest, AMovedRowLandsAfterTheLastSmallerIdOfAnUnsortedList) {
  tagFavoriteConfig config;
  LoadFavoriteConfig(config);  // catalogue order: 0 1 2 3 6 9 12 4 7 10 13 5 8 ...
  EXPECT_EQ(MoveToRemains(config, 5), 0);
  // Without 5 the list begins 0 1 2 3 6 9 12 4. The last id below 5 is the 4 at index 7, so 5 goes
  // to index 8 although larger ids stand before it. It had been at 11.
  EXPECT_EQ(MoveToFavorites(config, 5), 8);  // just after "Fade Down" (4)
  EXPECT_EQ(config.favorites.IdAt(7), 4);
  EXPECT_EQ(config.favorites.Count(), 219);
}

TEST_F(FavoriteConfigTest, CancelReturnsToTheSavedLists) {
  StoreRecord(Record({1, 3}, {}));
  tagFavoriteConfig config;
  LoadFavoriteConfig(config);
  ASSERT_EQ(MoveToFavorites(config, 6), 2);
  ASSERT_EQ(MoveToRemains(config, 1), 1);  // after 0, the only smaller id
  // Cancel reads the store again and undoes both moves: 219 rows less the 2 saved favourites leave
  // 217.
  EXPECT_TRUE(CancelFavoriteConfig(config));
  EXPECT_EQ(Ids(config.favorites), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(config.remains.Count(), 217);
}

TEST_F(FavoriteConfigTest, AStoreThatCannotBeRewrittenMakesTheSaveFailAndIsKept) {
  const std::string junk = "not a store";
  std::ofstream(StorePath()) << junk;
  tagFavoriteConfig config;
  LoadFavoriteConfig(config);
  MoveToRemains(config, 1);
  EXPECT_FALSE(WriteFavoriteConfig(config));
  std::ifstream in(StorePath());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
}

TEST_F(FavoriteConfigTest, TheProcessListsAreMadeEmptyAndFreed) {
  FreeFavoriteConfig();
  tagFavoriteConfig* config = GetFavoriteConfig();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->favorites.Count(), 0);
  EXPECT_EQ(GetFavoriteConfig(), config);
  LoadFavoriteConfig(*config);
  EXPECT_EQ(config->favorites.Count(), 219);
  FreeFavoriteConfig();
  // After the free, config points to lists that are gone and must not be used; this call makes
  // new, empty ones.
  EXPECT_EQ(GetFavoriteConfig()->favorites.Count(), 0);
  FreeFavoriteConfig();
}

}  // namespace

TEST_F(FavoriteConfigTest, TheStartReadsTheSavedFavourites) {
  // An earlier test may have left lists in the process, so they are dropped before the count of 0
  // is checked.
  FreeFavoriteConfig();
  StoreRecord(Record({1, 3}, {}));
  EXPECT_EQ(OrvoGetFavoriteTransitionCount(), 0) << "nothing before the start";
  ASSERT_TRUE(OrvoInitializeTransition());
  EXPECT_EQ(OrvoGetFavoriteTransitionCount(), 2);
  EXPECT_EQ(OrvoGetFavoriteTransitionID(0), 1);
  EXPECT_EQ(OrvoGetFavoriteTransitionID(1), 3);
  // 0 is also the id of "None", so this result alone does not tell an index outside the list from
  // that row.
  EXPECT_EQ(OrvoGetFavoriteTransitionID(2), 0);
  EXPECT_EQ(OrvoGetFavoriteTransitionID(-1), 0);
  OrvoDeinitializeTransition();
  EXPECT_EQ(OrvoGetFavoriteTransitionCount(), 0) << "nothing after the stop";
}
