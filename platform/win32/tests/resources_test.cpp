/*
 * Checks a file-backed store of RT_RCDATA records, from single updates to seeding, rebuilding and
 * damaged input. Put runs one whole begin, update and commit cycle, and Get reopens the file for
 * each read, so a value passes between them only through the disk. Get answers with marker strings
 * that tell an unreadable store from a missing record. Each test works on files in a scratch
 * folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "test_paths.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

bool Put(const std::u16string& path, unsigned id, const std::string& bytes) {
  HANDLE u = BeginUpdateResourceW(path.c_str(), FALSE);
  if (!u) return false;
  if (!UpdateResourceW(u, RT_RCDATA, MAKEINTRESOURCEW(id), GetUserDefaultLangID(), bytes.data(),
                       static_cast<DWORD>(bytes.size()))) {
    // TRUE discards the pending update; the handle still has to be ended on this path.
    EndUpdateResourceW(u, TRUE);
    return false;
  }
  return EndUpdateResourceW(u, FALSE);
}

std::string Get(const std::u16string& path, unsigned id) {
  HMODULE m = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!m) return "<no store>";
  std::string out = "<none>";
  if (HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(id), RT_RCDATA)) {
    // The pointer belongs to the loaded module, so the bytes are copied into out before
    // FreeLibrary.
    auto* p = static_cast<const char*>(LockResource(LoadResource(m, r)));
    out.assign(p, SizeofResource(m, r));
  }
  FreeLibrary(m);
  return out;
}

}  // namespace

TEST(ResourceStore, RecordsByLow16BitsSurviveOtherUpdates) {
  const auto dir = testsupport::ScratchDir();
  const std::string file = (dir / "store.dll").string();
  const std::u16string path = win32::FromUtf8(file);
  ASSERT_TRUE(win32::CreateResourceStore(file));
  ASSERT_TRUE(Put(path, 65534, "abc"));
  ASSERT_TRUE(Put(path, 7, "seven"));
  // 16777214 is 0xFFFFFE; its low 16 bits are 0xFFFE, which is 65534, so this finds the first
  // record.
  EXPECT_EQ(Get(path, 16777214), "abc");
  EXPECT_EQ(Get(path, 7), "seven");
  // The new value is one byte longer than the old, so the neighbouring record must survive a
  // change of size.
  ASSERT_TRUE(Put(path, 7, "SEVEN!"));
  EXPECT_EQ(Get(path, 65534), "abc");
  EXPECT_EQ(Get(path, 7), "SEVEN!");
  EXPECT_EQ(Get(path, 8), "<none>");
}

TEST(ResourceStore, PerUserCopyStartsFromTheDeliveredStore) {
  const auto dir = testsupport::ScratchDir();
  const std::string delivered = (dir / "delivered.dll").string(), own = (dir / "user" / "own.dll").string();
  std::filesystem::create_directories(dir / "user");
  EXPECT_FALSE(win32::SeedResourceStore(delivered, own));  // nothing to copy
  EXPECT_FALSE(std::filesystem::exists(own));
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next call.
  std::ofstream(delivered, std::ios::binary) << "delivered";
  EXPECT_TRUE(win32::SeedResourceStore(delivered, own));
  std::ofstream(delivered, std::ios::binary) << "changed";
  EXPECT_TRUE(win32::SeedResourceStore(delivered, own));  // a copy is never replaced
  std::ifstream in(own, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "delivered");
}

TEST(ResourceStore, AWholeStoreReplacesTheOldOneOnlyWhenFilled) {
  const auto dir = testsupport::ScratchDir();
  const std::string file = (dir / "built.dll").string();
  const std::u16string path = win32::FromUtf8(file);
  ASSERT_TRUE(win32::CreateResourceStore(file));
  ASSERT_TRUE(Put(path, 1, "old"));
  // The failing pass runs first, while the record still holds "old"; in the other order that
  // expectation could not be met.
  for (const bool fills : {false, true}) {
    SCOPED_TRACE(fills);
    const bool built = win32::BuildResourceStore(file, [&](const std::string& fresh) {
      EXPECT_NE(fresh, file);
      // Put comes before fills, so the failing pass has already written "new" to the fresh file
      // when it reports false.
      return Put(win32::FromUtf8(fresh), 1, "new") && fills;
    });
    EXPECT_EQ(built, fills);
    EXPECT_EQ(Get(path, 1), fills ? "new" : "old");
    EXPECT_FALSE(std::filesystem::exists(file + ".new"));
  }
}

TEST(ResourceStore, MissingOrDamagedFilesFailWithoutTouchingThem) {
  const auto dir = testsupport::ScratchDir();
  const std::u16string missing = win32::FromUtf8((dir / "missing.dll").string());
  EXPECT_EQ(BeginUpdateResourceW(missing.c_str(), FALSE), nullptr);
  EXPECT_EQ(Get(missing, 1), "<no store>");

  const std::string good = (dir / "good.dll").string();
  ASSERT_TRUE(win32::CreateResourceStore(good));
  ASSERT_TRUE(Put(win32::FromUtf8(good), 3, "payload"));
  const std::string image = ReadAll(good);
  // Every truncation and a record whose size runs past the end are refused.
  for (size_t n = 0; n < image.size(); ++n) {
    const std::string cut = (dir / "cut.dll").string();
    std::ofstream(cut, std::ios::binary).write(image.data(), static_cast<std::streamsize>(n));
    // The 7 is the length of "payload": a cut at 34 bytes gives no store, one at 35 still reads
    // whole.
    EXPECT_EQ(Get(win32::FromUtf8(cut), 3), n >= 12 + 16 + 7 ? "payload" : "<no store>") << n;
  }
  std::string bad = image;
  bad[12 + 12] = 100;  // record size
  const std::string badPath = (dir / "bad.dll").string();
  std::ofstream(badPath, std::ios::binary) << bad;
  EXPECT_EQ(Get(win32::FromUtf8(badPath), 3), "<no store>");
  // A refused update must also leave the damaged file byte for byte as it was.
  EXPECT_FALSE(Put(win32::FromUtf8(badPath), 3, "x"));
  EXPECT_EQ(ReadAll(badPath), bad);
}
