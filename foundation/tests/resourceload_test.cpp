/*
 * Stores records in a resource store file under numeric ids, reads them back, and checks what
 * happens with missing, damaged or odd input. Most tests create a fresh store in a scratch folder,
 * open a CResourceLoad on its path, write with UpdateResourceW and compare through ReadBack. The
 * last test takes another route: it registers a table built into this module and loads from it
 * with BKLoadResource.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Basekit.h"
#include "ResourceLoad.h"
#include "test_paths.h"
#include "win32/module.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace {

std::string Content(const CQVMemoryStream& s) {
  return {static_cast<const char*>(s.GetData()), static_cast<size_t>(s.GetLength())};
}

// The marker text keeps a failed load apart from a record whose content merely looks empty or
// wrong.
std::string ReadBack(CResourceLoad& r, unsigned id) {
  CQVMemoryStream s;
  return r.LoadResource(id, &s) ? Content(s) : "<false>";
}

// Creates the store file on construction, so it must be declared before the reader that opens it.
// The UTF-16 path is kept as a member so that its c_str() stays valid while the store lives.
struct Store {
  std::filesystem::path file;
  std::u16string path;
  explicit Store(const std::filesystem::path& dir) : file(dir / "QVTransition2.dll") {
    path = win32::FromUtf8(file.string());
    EXPECT_TRUE(win32::CreateResourceStore(file.string()));
  }
};

std::string Bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

}  // namespace

// 16777214 is 0xFFFFFE and 4294967294 is 0xFFFFFFFE; both have the low half 0xFFFE, which is
// 65534. Likewise 70000 - 65536 = 4464.
TEST(ResourceLoad, IdsNameTheRecordOfTheirLow16Bits) {
  Store store(testsupport::ScratchDir());
  CResourceLoad r(store.path.c_str());
  CQVMemoryStream abc(reinterpret_cast<const unsigned char*>("abc"), 3);
  ASSERT_TRUE(r.UpdateResourceW(65534, &abc));
  EXPECT_EQ(ReadBack(r, 16777214), "abc");
  EXPECT_EQ(ReadBack(r, 4294967294u), "abc");
  ASSERT_TRUE(r.UpdateResourceW(4464, const_cast<char*>("low"), 3));
  EXPECT_EQ(ReadBack(r, 70000), "low");
  EXPECT_EQ(ReadBack(r, 5), "<false>");
}

TEST(ResourceLoad, ReadsAppendAtThePositionAndBuffersComeFromTheSharedHeap) {
  Store store(testsupport::ScratchDir());
  CResourceLoad r(store.path.c_str());
  ASSERT_TRUE(r.UpdateResourceW(9, const_cast<char*>("DATA"), 4));
  CQVMemoryStream s;
  // The two bytes leave the position at 2, so the load must add its data after them instead of
  // replacing the content.
  s.Write("xy", 2);
  ASSERT_TRUE(r.LoadResource(9, &s));
  EXPECT_EQ(Content(s), "xyDATA");
  EXPECT_EQ(s.Tell(), 6);
  void* buf = nullptr;
  unsigned len = 0;
  ASSERT_TRUE(r.LoadResource(9, &buf, len));
  EXPECT_EQ(std::string(static_cast<char*>(buf), len), "DATA");
  // The caller owns the buffer and gives it back through the loader; a null pointer is accepted.
  r.FreeResource(buf);
  r.FreeResource(nullptr);
  EXPECT_FALSE(r.LoadResource(9, static_cast<CQVMemoryStream*>(nullptr)));
}

// An empty stream is stored as a single zero byte, whereas a raw buffer with length 0 is refused.
TEST(ResourceLoad, EmptyStreamIsStoredAsOneZeroByte) {
  Store store(testsupport::ScratchDir());
  CResourceLoad r(store.path.c_str());
  CQVMemoryStream empty;
  ASSERT_TRUE(r.UpdateResourceW(3, &empty));
  EXPECT_EQ(ReadBack(r, 3), std::string(1, '\0'));
  EXPECT_FALSE(r.UpdateResourceW(3, nullptr, 4));
  EXPECT_FALSE(r.UpdateResourceW(3, const_cast<char*>("x"), 0));
}

TEST(ResourceLoad, ReplacingOneRecordLeavesTheOthersByteIdentical) {
  Store store(testsupport::ScratchDir());
  CResourceLoad r(store.path.c_str());
  std::string big(5000, '\0');
  // The pattern runs through all 256 byte values, zeros included, so a copy that stops at a
  // terminator would be noticed.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  ASSERT_TRUE(r.UpdateResourceW(1, big.data(), static_cast<unsigned>(big.size())));
  ASSERT_TRUE(r.UpdateResourceW(2, const_cast<char*>("two"), 3));
  ASSERT_TRUE(r.UpdateResourceW(3, const_cast<char*>("three"), 5));
  // Growing record 2 from 3 to 11 bytes would expose a neighbour being overwritten or found at a
  // stale offset.
  ASSERT_TRUE(r.UpdateResourceW(2, const_cast<char*>("TWO, longer"), 11));
  EXPECT_EQ(ReadBack(r, 1), big);
  EXPECT_EQ(ReadBack(r, 2), "TWO, longer");
  EXPECT_EQ(ReadBack(r, 3), "three");
  // A second reader of the same store sees the update as well.
  CResourceLoad other(store.path.c_str());
  EXPECT_EQ(ReadBack(other, 2), "TWO, longer");
}

TEST(ResourceLoad, MissingOrDamagedStoresFailBothWays) {
  const auto dir = testsupport::ScratchDir();
  const std::u16string missing = win32::FromUtf8((dir / "none.dll").string());
  CResourceLoad r(missing.c_str());
  EXPECT_EQ(ReadBack(r, 1), "<false>");
  EXPECT_FALSE(r.UpdateResourceW(1, const_cast<char*>("x"), 1));
  // A failed update must not create the store as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir / "none.dll"));

  const auto junk = dir / "junk.dll";
  std::ofstream(junk, std::ios::binary) << "MZ this is not a store";
  CResourceLoad j(win32::FromUtf8(junk.string()).c_str());
  EXPECT_EQ(ReadBack(j, 1), "<false>");
  EXPECT_FALSE(j.UpdateResourceW(1, const_cast<char*>("x"), 1));
  EXPECT_EQ(Bytes(junk), "MZ this is not a store");
}

TEST(ResourceLoad, LongPathsAreCutTo259Units) {
  // 259 units and the terminator make 260, the classic MAX_PATH size.
  const std::u16string longPath(300, u'a');
  CResourceLoad r(longPath.c_str());
  EXPECT_EQ(win32::StrLen(r.GetModulePath()), 259u);
}

TEST(ResourceLoad, BuiltInResourcesOfALoadedModule) {
  static const unsigned char png[] = {0x89, 'P', 'N', 'G'};
  static const win32::EmbeddedResource table[] = {{u"PNG", 101, png, sizeof(png)}};
  static const win32::EmbeddedResourceRegistration reg(&reg, table, 1);
  HMODULE self = QV_THIS_MODULE();
  CQVMemoryStream s;
  ASSERT_TRUE(BKLoadResource(self, 101, u"PNG", &s));
  EXPECT_EQ(s.GetLength(), 4);
  // 65637 has the low half 101, and the type name matches without regard to case.
  EXPECT_TRUE(BKLoadResource(self, 65536 + 101, u"png", &s));
  EXPECT_FALSE(BKLoadResource(self, 102, u"PNG", &s));
  EXPECT_FALSE(BKLoadResource(self, 101, u"JPG", &s));
  EXPECT_FALSE(BKLoadResource(nullptr, 101, u"PNG", &s));
  EXPECT_FALSE(BKLoadResource(self, 101, nullptr, &s));
}
