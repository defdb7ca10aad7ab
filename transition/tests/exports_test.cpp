/*
 * Drives the exported transition calls from outside: start and stop, the favourite and remain
 * lists, icons and the preview player. The list tests load from a folder without a store, which
 * makes every row a favourite, then move rows by id and check that counts, lookups and return
 * values agree. Icons are compared byte by byte with the picture file they came from. The preview
 * test follows handles from their start call to their end call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "FavoriteConfig.h"
#include "MultiClipObject.h"
#include "QVTransition.h"
#include "TransitionPreview.h"
#include "folder_fixture.h"
#include "media_fixtures.h"
#include "win32/wstring.h"

namespace {

// Each test starts from no favourites and keeps the store in its own folder.
class TransitionExportsTest : public TransitionFolderTest {
 protected:
  void SetUp() override {
    TransitionFolderTest::SetUp();
    // The lists belong to the process, not to the fixture, so what an earlier test left in them is
    // dropped before the test body runs.
    FreeFavoriteConfig();
  }
  void TearDown() override {
    // Runs after every test, also one that never called the start or has already stopped, so the
    // stop must accept both.
    OrvoDeinitializeTransition();
    TransitionFolderTest::TearDown();
  }
};

std::vector<char> FileBytes(const std::filesystem::path& path) {
  // Binary mode and the buffer iterators keep every byte, white space included.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<char> StreamBytes(CQVMemoryStream* s) {
  const char* data = static_cast<const char*>(s->GetData());
  return {data, data + s->GetLength()};
}

TEST_F(TransitionExportsTest, StartsWritesTheSamplesAndStopsFreeingTheFavourites) {
  EXPECT_EQ(OrvoGetFavoriteTransitionCount(), 0) << "the favourites come only from the start";
  EXPECT_EQ(OrvoGetRemainTransitionCount(), 0);
  ASSERT_TRUE(OrvoInitializeTransition());
  EXPECT_TRUE(std::filesystem::exists(folder_ / "A.jpg"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "B.jpg"));
  EXPECT_EQ(OrvoGetFavoriteTransitionCount(), kTransitionCount);
  EXPECT_TRUE(OrvoInitializeTransition());  // again: reloads, nothing doubles
  EXPECT_EQ(GetFavoriteConfig()->favorites.Count(), kTransitionCount);

  OrvoDeinitializeTransition();
  EXPECT_EQ(GetFavoriteConfig()->favorites.Count(), 0);
  EXPECT_EQ(OrvoGetFavoriteTransitionCount(), 0);

  // Rendering needs no start: "Fade" halfway mixes A and B.
  fixtures::OwnedFrame a(8, 8, 0xFF000000), b(8, 8, 0xFFFFFFFF), out(8, 8);
  tagTransitionFrames frames{&a.frame, &b.frame, &out.frame};
  tagTransitionParam fade{1, 1000, 500};
  EXPECT_EQ(OrvoDoTransition(&frames, &fade), 1);
  // An even mix of 0x00 and 0xFF lies near 0x7F. The bounds leave room for rounding but exclude
  // either picture shown alone.
  EXPECT_GT(out.At(4, 4) & 0xFF, 0x60u);
  EXPECT_LT(out.At(4, 4) & 0xFF, 0xA0u);
  EXPECT_EQ(OrvoDoTransition(nullptr, &fade), 0);
}

TEST_F(TransitionExportsTest, ListLookupsInsideAndOutsideTheLists) {
  ASSERT_TRUE(OrvoCancelFavoriteConfig());  // defaults: every row a favourite
  const int count = OrvoGetFavoriteTransitionCount();
  ASSERT_EQ(count, kTransitionCount);
  EXPECT_EQ(OrvoGetRemainTransitionCount(), 0);

  const int id = OrvoGetFavoriteTransitionID(5);
  const std::u16string name = OrvoGetFavoriteTransitionName(5);
  int got = -7;
  EXPECT_EQ(std::u16string(OrvoGetFavoriteTransitionInfo(5, &got)), name);
  EXPECT_EQ(got, id);
  EXPECT_EQ(QVTransitionIDToFavoriteIndex(id), 5);

  for (int outside : {-1, count}) {
    EXPECT_EQ(OrvoGetFavoriteTransitionID(outside), 0);
    EXPECT_EQ(OrvoGetFavoriteTransitionName(outside), nullptr);
    got = -7;
    EXPECT_EQ(OrvoGetFavoriteTransitionInfo(outside, &got), nullptr);
    EXPECT_EQ(got, -7);  // left as it was
  }

  // Out of the favourites and back.
  EXPECT_EQ(OrvoRemoveTransitionFromFavorite(id), 0);
  // Only a favourite can be removed: the id now stands in the remain list, so the same call gives
  // -1.
  EXPECT_EQ(OrvoRemoveTransitionFromFavorite(id), -1);
  EXPECT_EQ(QVTransitionIDToFavoriteIndex(id), -1);
  EXPECT_EQ(OrvoGetRemainTransitionCount(), 1);
  EXPECT_EQ(OrvoGetRemainTransitionID(0), id);
  EXPECT_EQ(std::u16string(OrvoGetRemainTransitionName(0)), name);
  got = -7;
  EXPECT_EQ(std::u16string(OrvoGetRemainTransitionInfo(0, &got)), name);
  EXPECT_EQ(got, id);
  got = -7;
  EXPECT_EQ(OrvoGetRemainTransitionInfo(1, &got), nullptr);
  // The remain lookup differs from the favourite one: outside the list it sets the id to 0 instead
  // of leaving it alone.
  EXPECT_EQ(got, 0);
  EXPECT_EQ(OrvoGetRemainTransitionName(-1), nullptr);
  EXPECT_EQ(OrvoGetRemainTransitionID(1), 0);

  const int back = OrvoAddTransitionToFavorite(id);  // placed by id
  // The default order is not sorted by id, so the row need not return to index 5. What must hold
  // is that the returned index is where the lookup then finds it.
  EXPECT_GE(back, 0);
  EXPECT_EQ(QVTransitionIDToFavoriteIndex(id), back);
  EXPECT_EQ(OrvoAddTransitionToFavorite(id), -1);
  EXPECT_EQ(OrvoAddTransitionToFavorite(0x7FFF0000), -1);
  EXPECT_EQ(OrvoGetRemainTransitionCount(), 0);
}

// The save falls between two sets of moves. In the store the first id is a remain entry and the
// second a favourite; the later moves swap them in memory. Cancel must bring back the saved state,
// neither the defaults nor the lists as last edited.
TEST_F(TransitionExportsTest, CancelRestoresWhatWasSaved) {
  ASSERT_TRUE(OrvoCancelFavoriteConfig());
  const int first = OrvoGetFavoriteTransitionID(0);
  const int second = OrvoGetFavoriteTransitionID(1);
  OrvoRemoveTransitionFromFavorite(first);
  ASSERT_TRUE(OrvoSaveFavoriteConfig());
  OrvoRemoveTransitionFromFavorite(second);
  OrvoAddTransitionToFavorite(first);
  ASSERT_TRUE(OrvoCancelFavoriteConfig());
  EXPECT_EQ(OrvoGetRemainTransitionCount(), 1);
  EXPECT_EQ(OrvoGetRemainTransitionID(0), first);
  EXPECT_EQ(QVTransitionIDToFavoriteIndex(second), 0);

  // A store that cannot be written is reported, and the lists stay as they are.
  std::ofstream(folder_ / "file") << "x";
  // A plain file stands where the path needs a folder, so no store can be created below it.
  UseTransitionFolder((folder_ / "file" / "sub").string());
  OrvoRemoveTransitionFromFavorite(second);
  EXPECT_FALSE(OrvoSaveFavoriteConfig());
  // A failed save takes back no move: the first row is there from the cancel, and the second has
  // joined it.
  EXPECT_EQ(OrvoGetRemainTransitionCount(), 2);
}

TEST_F(TransitionExportsTest, IconsByFavouriteIndexAndById) {
  ASSERT_TRUE(OrvoCancelFavoriteConfig());
  const int count = OrvoGetFavoriteTransitionCount();
  fixtures::OwnedFrame picture(80, 60, 0xFF3366CC);
  const std::filesystem::path jpg = folder_ / "icon.jpg";
  ASSERT_TRUE(saveFrameToFile(picture.frame, fixtures::U16(jpg).c_str(), EncoderJPEG, 90));
  const std::vector<char> jpgBytes = FileBytes(jpg);

  std::unique_ptr<CQVMemoryStream> builtIn(QVGetTransitionIconDataEx(0));
  ASSERT_NE(builtIn, nullptr);
  ASSERT_GT(builtIn->GetLength(), 0);

  const int id = OrvoGetFavoriteTransitionID(3);
  EXPECT_TRUE(QVUpdateTransitionIconData(3, fixtures::U16(jpg).c_str()));
  // The caller owns the returned streams, hence the unique_ptr. The icon was stored by index and
  // is read back by index and by id; its bytes equal the file's, so it is not encoded again.
  std::unique_ptr<CQVMemoryStream> byIndex(QVGetTransitionIconData(3)), byId(QVGetTransitionIconDataEx(id));
  EXPECT_EQ(StreamBytes(byIndex.get()), jpgBytes);
  EXPECT_EQ(StreamBytes(byId.get()), jpgBytes);

  // An index outside the favourites stands for id 0, which has the
  // built-in picture and takes no stored icon (a store record needs a
  // nonzero id).
  std::unique_ptr<CQVMemoryStream> outside(QVGetTransitionIconData(count));
  EXPECT_EQ(StreamBytes(outside.get()), StreamBytes(builtIn.get()));
  EXPECT_FALSE(QVUpdateTransitionIconData(-1, fixtures::U16(jpg).c_str()));
  std::unique_ptr<CQVMemoryStream> zero(QVGetTransitionIconDataEx(0));
  EXPECT_EQ(StreamBytes(zero.get()), StreamBytes(builtIn.get()));

  // Not a picture: refused, the icon kept.
  const std::u16string missing = fixtures::U16(folder_ / "none.jpg");
  EXPECT_FALSE(QVUpdateTransitionIconDataEx(id, missing.c_str()));
  EXPECT_FALSE(QVUpdateTransitionIconDataEx(id, nullptr));
  std::unique_ptr<CQVMemoryStream> kept(QVGetTransitionIconDataEx(id));
  EXPECT_EQ(StreamBytes(kept.get()), jpgBytes);
}

TEST_F(TransitionExportsTest, PreviewCallsRunAPreviewAndIgnoreNullHandles) {
  OrvoPlayTransition(nullptr, 1, 20000000);
  OrvoPauseTransition(nullptr);
  OrvoStopTransition(nullptr);
  OrvoEndPlayTransition(nullptr);

  const std::u16string missing = fixtures::U16(folder_ / "none.png");
  CTransitionPreview* preview = OrvoStartPlayTransition(nullptr, missing.c_str(), missing.c_str());
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->HasClips());  // the solid stand-ins
  OrvoPlayTransition(preview, 1, 20000000);
  EXPECT_TRUE(preview->HasPlayer());
  OrvoPauseTransition(preview);
  OrvoStopTransition(preview);
  // Stop removes the player but keeps the preview, so the same handle can play again.
  EXPECT_FALSE(preview->HasPlayer());
  OrvoPlayTransition(preview, 1, 20000000);
  OrvoEndPlayTransition(preview);  // with its player running

  auto clip = std::make_unique<CMultiClipObject>(0xFF0000FFu);
  CTransitionPreview* inert = OrvoStartPlayTransitionEx(nullptr, clip.get(), nullptr);
  ASSERT_NE(inert, nullptr);
  OrvoPlayTransition(inert, 1, 20000000);
  // With one clip missing, play makes no player, yet the handle exists and is still ended.
  EXPECT_FALSE(inert->HasPlayer());
  OrvoEndPlayTransition(inert);

  CTransitionPreview* borrowed = OrvoStartPlayTransitionEx(nullptr, clip.get(), clip.get());
  ASSERT_NE(borrowed, nullptr);
  OrvoPlayTransition(borrowed, 1, 5000000);
  OrvoEndPlayTransition(borrowed);
  // Ending a preview must not free a clip that was handed in; otherwise this call would read freed
  // memory and the unique_ptr would free the clip twice.
  EXPECT_TRUE(clip->VideoValidate());  // still the caller's
}

}  // namespace
