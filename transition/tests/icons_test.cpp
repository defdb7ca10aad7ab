/*
 * Pins down which picture an icon lookup yields: the one stored for the id, else the one in a
 * second store, else a single built-in picture. Most cases run in a scratch folder through the
 * shared manager, while the precedence and build-time cases construct managers on stores they
 * name. Contents are compared as encoded bytes, and decoding serves mainly to check sizes.
 * Replacement, refusal and sample cases first put something in place, then show what a later call
 * changed or left.
 */
#include "TransitionIconMgr.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "FavoriteConfig.h"
#include "TransitionCatalogue.h"
#include "folder_fixture.h"
#include "win32/wstring.h"

namespace {

// The length is passed explicitly because JPG data contains zero bytes, at which a plain C string
// would end.
std::string Bytes(const CQVMemoryStream& s) {
  return std::string(static_cast<const char*>(s.GetData()), static_cast<size_t>(s.GetLength()));
}

// Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened gives an
// empty string, not an error.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes that do not decode give a null image of size 0 by 0, so each size check also proves that
// decoding worked.
QImage Decode(const std::string& bytes) {
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "JPG");
}

class TransitionIconsTest : public TransitionFolderTest {
 protected:
  std::string Icon(int id) {
    // The caller owns the returned stream, hence the unique_ptr. A null result becomes an empty
    // string.
    std::unique_ptr<CQVMemoryStream> s(GetTransitionIconMgr()->GetIconData(id));
    return s ? Bytes(*s) : std::string();
  }

  // A small JPG file of our own.
  std::filesystem::path PictureFile(const char* name, Qt::GlobalColor colour) {
    // At 32 by 24 the picture cannot be mistaken for the 80 by 60 built-in one.
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(colour);
    const std::filesystem::path path = folder_ / name;
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string()), "JPG"));
    return path;
  }

};

TEST_F(TransitionIconsTest, WithoutAStoreEveryIdHasTheBuiltInPicture) {
  const std::string icon = Icon(0);
  // Without this, two failed lookups would compare equal below and the test would pass on nothing.
  ASSERT_FALSE(icon.empty());
  EXPECT_EQ(Icon(201), icon);
  EXPECT_EQ(Icon(12345), icon);  // not in the catalogue
  EXPECT_EQ(Decode(icon).size(), QSize(80, 60));
  std::unique_ptr<CQVMemoryStream> s(GetTransitionIconMgr()->GetIconData(5));
  // The stream arrives at its start, so a reader need not seek first.
  EXPECT_EQ(s->Tell(), 0);
}

TEST_F(TransitionIconsTest, AStoredIconIsReturnedByteForByte) {
  const auto file = PictureFile("icon.jpg", Qt::red);
  EXPECT_TRUE(GetTransitionIconMgr()->SetIconData(201, win32::FromUtf8(file.string()).c_str()));
  // Equal bytes mean the file is stored as it is, neither scaled to 80 by 60 nor encoded again.
  EXPECT_EQ(Icon(201), FileBytes(file));
  EXPECT_EQ(Icon(202), Icon(0));
  EXPECT_EQ(Decode(Icon(202)).size(), QSize(80, 60));
}

TEST_F(TransitionIconsTest, AFileThatIsNoPictureNeverReplacesAnIcon) {
  const auto good = PictureFile("good.jpg", Qt::blue);
  // A good icon goes in first, so a refused call that still wrote or cleared the record would show
  // in the last check.
  ASSERT_TRUE(GetTransitionIconMgr()->SetIconData(7, win32::FromUtf8(good.string()).c_str()));
  std::ofstream(folder_ / "broken.jpg") << "JFIF? no";
  for (const std::filesystem::path& bad : {folder_ / "missing.jpg", folder_ / "broken.jpg"})
    EXPECT_FALSE(GetTransitionIconMgr()->SetIconData(7, win32::FromUtf8(bad.string()).c_str())) << bad;
  EXPECT_FALSE(GetTransitionIconMgr()->SetIconData(7, nullptr));
  EXPECT_EQ(Icon(7), FileBytes(good));
}

TEST_F(TransitionIconsTest, IconCallsLeaveTheFavouritesRecordAlone) {
  tagFavoriteConfig config;
  LoadFavoriteConfig(config);
  MoveToRemains(config, 1);
  // The favourites are on disk before any icon call, and are read back into a fresh config
  // afterwards.
  ASSERT_TRUE(WriteFavoriteConfig(config));
  const auto file = PictureFile("icon.jpg", Qt::green);
  EXPECT_FALSE(GetTransitionIconMgr()->SetIconData(0xFFFE, win32::FromUtf8(file.string()).c_str()));
  // The low 16 bits of 0xFFFFFE are 0xFFFE, so a lookup that cut the id to 16 bits would ask for
  // the number refused above.
  EXPECT_EQ(Icon(0xFFFFFE), Icon(0));
  tagFavoriteConfig reloaded;
  LoadFavoriteConfig(reloaded);
  EXPECT_EQ(reloaded.remains.IdAt(0), 1);
}

TEST_F(TransitionIconsTest, SamplePicturesAreWrittenOnlyWhenMissing) {
  // Plain text is enough here: the file's existence decides, not whether it is a picture.
  std::ofstream(folder_ / "A.jpg") << "the user's own A";
  WriteSamplePictures();
  EXPECT_EQ(FileBytes(folder_ / "A.jpg"), "the user's own A");
  const QImage b = Decode(FileBytes(folder_ / "B.jpg"));
  EXPECT_EQ(b.size(), QSize(400, 225));
  // With A gone, the second call has to create it, which shows that the first call skipped it only
  // because it existed.
  std::filesystem::remove(folder_ / "A.jpg");
  WriteSamplePictures();
  EXPECT_EQ(Decode(FileBytes(folder_ / "A.jpg")).size(), QSize(400, 225));
  // The two samples are different pictures.
  EXPECT_NE(FileBytes(folder_ / "A.jpg"), FileBytes(folder_ / "B.jpg"));
}

// The user's own icons win over those delivered with the library, which
// win over the built-in picture.
TEST_F(TransitionIconsTest, OwnIconsComeBeforeDeliveredOnes) {
  const auto own = PictureFile("own.jpg", Qt::red), delivered = PictureFile("delivered.jpg", Qt::blue);
  std::filesystem::create_directories(folder_ / "library");
  const std::u16string ownStore = win32::FromUtf8((folder_ / "own.dll").string());
  const std::u16string deliveredStore = win32::FromUtf8((folder_ / "library" / kTransitionStoreName).string());
  {
    // The inner scope ends this manager before another one is built on the same store.
    CTransitionIconMgr library(deliveredStore.c_str());
    ASSERT_TRUE(library.SetIconData(201, win32::FromUtf8(delivered.string()).c_str()));
    // Id 202 exists only in the delivered store and 201 in both, so the two lookups separate
    // fallback from precedence.
    ASSERT_TRUE(library.SetIconData(202, win32::FromUtf8(delivered.string()).c_str()));
  }
  CTransitionIconMgr user(ownStore.c_str(), deliveredStore.c_str());
  ASSERT_TRUE(user.SetIconData(201, win32::FromUtf8(own.string()).c_str()));
  auto icon = [&user](int id) {
    std::unique_ptr<CQVMemoryStream> s(user.GetIconData(id));
    return s ? Bytes(*s) : std::string();
  };
  EXPECT_EQ(icon(201), FileBytes(own));
  EXPECT_EQ(icon(202), FileBytes(delivered));
  EXPECT_EQ(icon(203), Icon(0));  // the built-in picture
}

// The store made at build time: each row's own picture, drawn from its
// transition, so the picker's icons tell the rows apart. All 219 go on a
// contact sheet for a look.
TEST(DefaultTransitionIcons, EveryRowHasAPictureOfItsOwn) {
  const std::u16string path = win32::FromUtf8(QV_DEFAULT_TRANSITION_STORE);
  CTransitionIconMgr store(path.c_str());
  auto icon = [&store](int id) {
    std::unique_ptr<CQVMemoryStream> s(store.GetIconData(id));
    return s ? Bytes(*s) : std::string();
  };
  const int sample[] = {0, 1, 63, 200, 400};
  // Each id is compared with those before it, which makes ten pairs for the five samples.
  for (size_t i = 0; i < std::size(sample); ++i) {
    EXPECT_EQ(Decode(icon(sample[i])).size(), QSize(80, 60)) << sample[i];
    for (size_t j = 0; j < i; ++j) EXPECT_NE(icon(sample[i]), icon(sample[j])) << sample[i] << " " << sample[j];
  }

  const auto table = TransitionTable();
  constexpr int kColumns = 16, kGap = 4;
  // The row count rounds up: 219 icons need (219 + 15) / 16 = 14 rows, giving a sheet of 1348 by
  // 900 pixels.
  QImage sheet(kColumns * (80 + kGap) + kGap, static_cast<int>((table.size() + kColumns - 1) / kColumns) * (60 + kGap) + kGap,
               QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  std::set<std::string> distinct;
  for (size_t i = 0; i < table.size(); ++i) {
    const int id = table[i].id;
    const std::string bytes = icon(id);
    // Id 0 cannot name a record, so it alone keeps the built-in picture.
    CQVMemoryStream record;
    // LoadRecord reports only what the store itself holds, so a row that merely fell back to the
    // built-in picture fails here although icon(id) still returns bytes.
    EXPECT_EQ(store.LoadRecord(static_cast<unsigned>(id), &record), id != 0) << id;
    const QImage picture = Decode(bytes);
    EXPECT_EQ(picture.size(), QSize(80, 60)) << id;
    distinct.insert(bytes);
    // Icon 17, for example, lies in column 1 of row 1, with its corner at (88, 68).
    painter.drawImage(kGap + static_cast<int>(i % kColumns) * (80 + kGap),
                      kGap + static_cast<int>(i / kColumns) * (60 + kGap), picture);
  }
  // Painting must end before the image is saved.
  painter.end();
  // Any two rows with identical bytes make the set smaller than the table.
  EXPECT_EQ(distinct.size(), table.size());
  const std::filesystem::path folder = QV_CONTACT_SHEET_DIR;
  // Saving an image does not create missing folders.
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(sheet.save(QString::fromStdString((folder / "transitions-icons.png").string()), "PNG"));
}

TEST_F(TransitionIconsTest, TheBuiltInPicturesHaveTheirSizes) {
  const struct {
    unsigned id;
    QSize size;
  } pictures[] = {{kFallbackIconId, {80, 60}}, {kSamplePictureAId, {400, 225}}, {kSamplePictureBId, {400, 225}}};
  for (const auto& p : pictures) {
    CQVMemoryStream s;
    ASSERT_TRUE(LoadBuiltInPicture(p.id, &s)) << p.id;
    EXPECT_EQ(Decode(Bytes(s)).size(), p.size) << p.id;
  }
  CQVMemoryStream none;
  // An unknown id is reported as a failure here; the fallback picture is not substituted at this
  // level.
  EXPECT_FALSE(LoadBuiltInPicture(105, &none));
}

}  // namespace
