/*
 * Exercises a growable byte stream: writing, reading, seeking, loading from and saving to files,
 * and handing its content to an IStream. Reads and writes share one position, so the tests seek
 * back before reading again, while Content looks at the whole buffer whatever the position is. The
 * file tests work in a scratch folder and include inputs that must give an empty stream instead of
 * a hang or a huge allocation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "QVMemoryStream.h"
#include "fifo_guard.h"
#include "test_paths.h"
#include "win32/istream.h"
#include "win32/wstring.h"

namespace {
std::string Content(const CQVMemoryStream& s) {
  return {static_cast<const char*>(s.GetData()), static_cast<size_t>(s.GetLength())};
}
std::u16string U(const std::filesystem::path& p) { return win32::FromUtf8(p.string()); }
}  // namespace

// A 40-byte block does not fit the initial 32, so the capacity becomes 40 + 2 * 32 = 104.
TEST(MemoryStream, WriteGrowsByExtraPlusTwiceTheCapacity) {
  CQVMemoryStream s;
  EXPECT_EQ(s.GetCapacity(), 32);
  char block[40] = {};
  ASSERT_TRUE(s.Write(block, 40));
  EXPECT_EQ(s.GetCapacity(), 104);
  EXPECT_EQ(s.GetLength(), 40);
  EXPECT_EQ(s.Tell(), 40);
  // WriteByte doubles instead.
  CQVMemoryStream b;
  for (int i = 0; i < 33; ++i) ASSERT_TRUE(b.WriteByte(static_cast<unsigned char>(i)));
  EXPECT_EQ(b.GetCapacity(), 64);
  EXPECT_EQ(b.GetLength(), 33);
}

TEST(MemoryStream, WriteInTheMiddleOverwritesAndExtendsOnlyPastTheEnd) {
  CQVMemoryStream s;
  s.Write("ABCDE", 5);
  // From position 3, "xyz" overwrites D and E and adds one byte, so the length goes from 5 to 6,
  // not 8.
  EXPECT_EQ(s.Seek(3, QVSeekBegin), 3);
  s.Write("xyz", 3);
  EXPECT_EQ(Content(s), "ABCxyz");
  int put = -1;
  EXPECT_TRUE(s.Write("q", 0, &put));
  EXPECT_EQ(put, 0);
  EXPECT_EQ(Content(s), "ABCxyz");
  EXPECT_FALSE(s.Write(nullptr, 3));
}

TEST(MemoryStream, PartialReadsFillTheLowBytesAndEndWithFalse) {
  const unsigned char bytes[] = {1, 2, 3, 4, 5, 6};
  CQVMemoryStream s(bytes, 6);
  int v = 0;
  ASSERT_TRUE(s.ReadDword(v));
  EXPECT_EQ(v, 0x04030201);
  // Two bytes are left, 05 and 06. They replace the low half of the value and the upper half keeps
  // AABB, so callers must preset the variable if they need clean high bytes.
  v = static_cast<int>(0xAABBCCDD);
  ASSERT_TRUE(s.ReadDword(v));
  EXPECT_EQ(static_cast<uint32_t>(v), 0xAABB0605u);
  EXPECT_EQ(s.Tell(), 6);
  EXPECT_FALSE(s.ReadDword(v));
  char dst[4];
  int got = 77;
  EXPECT_FALSE(s.Read(dst, 4, &got));
  // A read that fails at the end leaves the count untouched, so it means something only after a
  // read that returned true.
  EXPECT_EQ(got, 77);
  s.Seek(4, QVSeekBegin);
  EXPECT_TRUE(s.Read(dst, 4, &got));
  EXPECT_EQ(got, 2);
  short w = 0;
  s.Seek(0, QVSeekBegin);
  EXPECT_TRUE(s.ReadWord(w));
  EXPECT_EQ(w, 0x0201);
  EXPECT_FALSE(s.Read(nullptr, 1));
}

TEST(MemoryStream, SeekClampsToTheContent) {
  CQVMemoryStream s;
  s.Write("abc", 3);
  // Offsets from origin 2 count backwards from the end: with length 3, offset 1 gives 2 and offset
  // 5 gives -2, clamped to 0. An unknown origin such as 7 leaves the position where it was.
  struct Case {
    int start, offset, origin, expected;
  } cases[] = {
      {1, 5, 2, 0}, {1, -1, 0, 0}, {1, 100, 1, 3}, {1, 0, 2, 3}, {1, 7, 7, 1}, {0, 2, 1, 2}, {3, 1, 2, 2},
  };
  for (const Case& c : cases) {
    s.Seek(c.start, QVSeekBegin);
    EXPECT_EQ(s.Seek(c.offset, static_cast<QVSeekType>(c.origin)), c.expected)
        << c.offset << " from origin " << c.origin;
  }
}

TEST(MemoryStream, EmptyConstructions) {
  const auto dir = testsupport::ScratchDir();
  const unsigned char one = 1;
  CQVMemoryStream missing(U(dir / "missing.bin").c_str()), nullBytes(nullptr, 10), zero(&one, 0);
  for (const CQVMemoryStream* s : {&missing, &nullBytes, &zero}) {
    EXPECT_EQ(s->GetLength(), 0);
    EXPECT_EQ(s->GetCapacity(), 32);
  }
}

TEST(MemoryStream, OnlyRegularFilesOfSaneSizeAreRead) {
  const auto dir = testsupport::ScratchDir();
  ASSERT_TRUE(testsupport::MakeFifo(dir / "fifo"));
  std::filesystem::create_directory(dir / "folder");
  std::ofstream(dir / "huge.bin").close();
  // 1900 MiB is 1992294400 bytes, which still fits an int, so the refusal must come from a size
  // limit and not from overflow.
  std::filesystem::resize_file(dir / "huge.bin", 1900ull << 20);  // sparse: costs no disk
  for (const std::filesystem::path& path : {dir / "fifo", std::filesystem::path("/dev/zero"), dir / "folder", dir / "huge.bin"}) {
    int length = -1, capacity = -1;
    // Opening a FIFO for reading can block until a writer appears, so the construction runs under
    // a guard. The results are copied out because the stream lives only inside the lambda.
    ASSERT_TRUE(testsupport::EndsDespiteFifos({dir / "fifo"}, [&] {
      CQVMemoryStream s(U(path).c_str());
      length = s.GetLength();
      capacity = s.GetCapacity();
    })) << path;
    EXPECT_EQ(length, 0) << path;
    EXPECT_EQ(capacity, 32) << path;
  }
  std::ofstream(dir / "small.bin") << "whole";
  EXPECT_EQ(Content(CQVMemoryStream(U(dir / "small.bin").c_str())), "whole");
}

TEST(MemoryStream, SaveToFileRoundTripsAndFailsWithoutDamage) {
  const auto dir = testsupport::ScratchDir();
  CQVMemoryStream s;
  for (int i = 0; i < 1000; ++i) s.WriteDword(i * 7919);
  s.Seek(10, QVSeekBegin);  // saving ignores the position
  const auto file = dir / "out.bin";
  ASSERT_TRUE(s.SaveToFile(U(file).c_str()));
  CQVMemoryStream back(U(file).c_str());
  EXPECT_EQ(Content(back), Content(s));
  EXPECT_EQ(back.Tell(), 0);

  EXPECT_FALSE(s.SaveToFile(U(dir / "no-such-folder" / "x.bin").c_str()));
  // A failed save into a folder we cannot write leaves the target as it was.
  const auto ro = dir / "ro";
  std::filesystem::create_directories(ro);
  std::ofstream(ro / "keep.bin") << "old";
  // The file itself stays writable and only its folder is locked, so the expected failure means
  // saving needs to create or replace a folder entry rather than write in place.
  std::filesystem::permissions(ro, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (geteuid() != 0) {  // root writes anywhere
    EXPECT_FALSE(s.SaveToFile(U(ro / "keep.bin").c_str()));
    std::ifstream in(ro / "keep.bin");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
  }
  // Without write permission on the folder its entries could not be deleted later.
  std::filesystem::permissions(ro, std::filesystem::perms::owner_all);

  CQVMemoryStream empty;
  ASSERT_TRUE(empty.SaveToFile(U(dir / "empty.bin").c_str()));
  EXPECT_EQ(std::filesystem::file_size(dir / "empty.bin"), 0u);
}

TEST(MemoryStream, GetIStreamCopiesTheWholeContent) {
  CQVMemoryStream s;
  s.Write("hello", 5);
  s.Seek(2, QVSeekBegin);
  IStream* is = nullptr;
  ASSERT_TRUE(s.GetIStream(&is));
  // The new stream is positioned at its end, so a reader has to rewind it first.
  EXPECT_EQ(is->Position(), 5u);
  is->Seek(0, STREAM_SEEK_SET, nullptr);
  char buf[8] = {};
  ULONG got = 0;
  is->Read(buf, 8, &got);
  EXPECT_EQ(std::string(buf, got), "hello");
  is->Release();
  CQVMemoryStream empty;
  ASSERT_TRUE(empty.GetIStream(&is));
  EXPECT_EQ(is->Size(), 0u);
  is->Release();
  BKFreeMemoryStream(new CQVMemoryStream);
  BKFreeMemoryStream(nullptr);
}
