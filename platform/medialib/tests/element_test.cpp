/*
 * Checks that an element survives being written to a stream or a file and read back, and that
 * damaged input is refused without changing the element. It also checks the setters, captions and
 * copies, the ordering of two elements, and the file size and date functions. TestElement supplies
 * elements with a chosen path, while WriteBytes and WriteExifJpeg put files with known contents
 * into the test's scratch folder. The damage tests first produce one good record, then spoil
 * copies of it, so each refusal comes down to the one change made.
 */
#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ElementObject.h"
#include "QVMemoryStream.h"
#include "test_paths.h"
#include "win32/wstring.h"

namespace fs = std::filesystem;

namespace {

// Goes through UTF-8. Where a test takes c_str() of the result inside a call, the temporary string
// lives just until that statement ends, so a pointer kept longer needs a named string.
std::u16string U16(const fs::path& p) { return win32::FromUtf8(p.string()); }

// An element with a path the tests can set.
class TestElement : public CElementObject {
 public:
  // Leaves the path unset, which GetFilePath reports as null.
  TestElement() = default;
  explicit TestElement(const char16_t* path) { SetFilePath(path); }
  using CElementObject::SetFilePath;
};

// The unnamed stream closes at the end of the statement, so the bytes are in the file when this
// returns. An existing file is replaced.
void WriteBytes(const fs::path& p, const std::vector<unsigned char>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Stream buffer iterators keep whitespace bytes, which formatted reading would skip. A file that
// cannot be opened gives an empty vector.
std::vector<unsigned char> ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// A JPEG stream holding only an EXIF segment with the given DateTimeOriginal.
void WriteExifJpeg(const fs::path& p, const char* stamp) {
  ExifData* data = exif_data_new();
  exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
  ExifEntry* e = exif_entry_new();
  // The entry has to belong to a directory before it is initialized, because libexif takes the
  // byte order from the entry's parents.
  exif_content_add_entry(data->ifd[EXIF_IFD_EXIF], e);
  exif_entry_initialize(e, EXIF_TAG_DATE_TIME_ORIGINAL);
  // A stamp such as "2001:02:03 04:05:06" has 19 characters, so 20 bytes are copied with its
  // terminator. The entry's own size caps the copy.
  std::memcpy(e->data, stamp, std::min<size_t>(e->size, std::strlen(stamp) + 1));
  // The directory holds its own reference, so the entry lives on until the data is released.
  exif_entry_unref(e);
  unsigned char* buf = nullptr;
  unsigned int len = 0;
  exif_data_save_data(data, &buf, &len);
  exif_data_unref(data);
  // The segment length is stored high byte first and counts its own two bytes: 300 bytes of EXIF
  // give 302, written as 0x01 0x2E.
  std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xE1, static_cast<unsigned char>((len + 2) >> 8),
                                     static_cast<unsigned char>((len + 2) & 0xFF)};
  jpeg.insert(jpeg.end(), buf, buf + len);
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  // libexif allocated this buffer for the caller, who must release it once the bytes are copied.
  free(buf);
  WriteBytes(p, jpeg);
}

}  // namespace

// The reader must stop exactly where the element record ends, or the number written after it would
// come back wrong.
TEST(ElementObject, RecordRoundTripsAndPrecedesSubclassData) {
  TestElement a(u"/media/holiday.jpg");
  // Larger than 32 bits can hold, so a start cut down to 32 bits anywhere on the way would show.
  a.SetTrackStart(12345678901LL);
  a.SetTrackLength(50000000);
  const unsigned char ext[] = {1, 2, 3, 4, 5};
  a.SetExternData((void*)ext, 5);
  CQVMemoryStream s;
  ASSERT_TRUE(a.WriteToStream(&s));
  s.WriteDword(0x55AA);  // a subclass part follows the element record
  s.Seek(0, QVSeekBegin);

  TestElement b;
  ASSERT_TRUE(b.ReadFromStream(&s));
  int tail = 0;
  ASSERT_TRUE(s.ReadDword(tail));
  EXPECT_EQ(tail, 0x55AA);
  EXPECT_EQ(b.GetTrackStart(), 12345678901LL);
  EXPECT_EQ(b.GetTrackLength(), 50000000);
  EXPECT_EQ(std::u16string(b.GetFilePath()), u"/media/holiday.jpg");
  EXPECT_EQ(std::u16string(b.GetFileName()), u"holiday.jpg");
  unsigned char out[8] = {};
  EXPECT_EQ(b.GetExternData(out, 8), 5);
  EXPECT_EQ(std::memcmp(out, ext, 5), 0);
}

TEST(ElementObject, DamagedRecordsAreRefusedAndLeaveTheElementAsItWas) {
  TestElement a(u"/a/b.png");
  a.SetTrackLength(7);
  CQVMemoryStream good;
  ASSERT_TRUE(a.WriteToStream(&good));
  // Points into the good stream's buffer, so that stream must stay alive and unwritten while the
  // damaged copies are made.
  const auto* bytes = static_cast<const unsigned char*>(good.GetData());
  const int n = good.GetLength();

  // Every truncation fails; the target keeps its values.
  for (int cut = 0; cut < n; ++cut) {
    CQVMemoryStream s(bytes, cut);
    TestElement b(u"/keep");
    b.SetTrackLength(99);
    EXPECT_FALSE(b.ReadFromStream(&s)) << cut;
    EXPECT_EQ(b.GetTrackLength(), 99);
    EXPECT_EQ(std::u16string(b.GetFilePath()), u"/keep");
    // A refused read puts the stream back where it started, so the caller can try something else
    // from there.
    EXPECT_EQ(s.Tell(), 0);
  }
  // A wrong tag (case differs), and an impossible path length.
  std::vector<unsigned char> wrongTag(bytes, bytes + n);
  wrongTag[0] = 'e';
  CQVMemoryStream s1(wrongTag.data(), n);
  TestElement b;
  EXPECT_FALSE(b.ReadFromStream(&s1));
  std::vector<unsigned char> hugePath(bytes, bytes + n);
  // The sum is 50, where the path length starts. Byte 53 is its highest byte in little-endian
  // order, so 0x7F there makes the length at least 0x7F000000, far beyond the record.
  const int pathLenAt = 30 + 4 + 8 + 8;
  hugePath[pathLenAt + 3] = 0x7F;
  CQVMemoryStream s2(hugePath.data(), n);
  EXPECT_FALSE(b.ReadFromStream(&s2));
  EXPECT_FALSE(b.ReadFromStream(nullptr));
  EXPECT_FALSE(b.WriteToStream(nullptr));
}

TEST(ElementObject, FileEnvelope) {
  const fs::path dir = testsupport::ScratchDir();
  const std::u16string file = U16(dir / "element.bin");
  TestElement a(u"/x/y.wav");
  a.SetTrackStart(42);
  ASSERT_TRUE(a.WriteToFile(file.c_str()));
  TestElement b;
  ASSERT_TRUE(b.ReadFromFile(file.c_str()));
  EXPECT_EQ(b.GetTrackStart(), 42);
  EXPECT_EQ(std::u16string(b.GetFilePath()), u"/x/y.wav");

  const std::vector<unsigned char> good = ReadBytes(dir / "element.bin");
  ASSERT_EQ(std::memcmp(good.data(), "MBPF", 4), 0);
  struct Damage {
    const char* what;
    size_t at;
    unsigned char value;
  };
  // Each case adds a value to one byte of the good file. Adding 1 at offset 8 makes the stated
  // length one too large, and 0x80 at offset 11 changes its top bit.
  const Damage cases[] = {{"magic", 1, 'X'}, {"version", 4, 2}, {"length", 8, 1}, {"length", 11, 0x80}};
  for (const auto& d : cases) {
    std::vector<unsigned char> bad = good;
    // The sum is made as an int and cut back to a byte, so it wraps at 256.
    bad[d.at] = static_cast<unsigned char>(bad[d.at] + d.value);
    WriteBytes(dir / "bad.bin", bad);
    TestElement c;
    EXPECT_FALSE(c.ReadFromFile(U16(dir / "bad.bin").c_str())) << d.what;
  }
  // One byte too few and one too many: the file's size has to match its envelope exactly.
  std::vector<unsigned char> truncated(good.begin(), good.end() - 1);
  WriteBytes(dir / "short.bin", truncated);
  std::vector<unsigned char> longer = good;
  longer.push_back(0);
  WriteBytes(dir / "long.bin", longer);
  TestElement c;
  EXPECT_FALSE(c.ReadFromFile(U16(dir / "short.bin").c_str()));
  EXPECT_FALSE(c.ReadFromFile(U16(dir / "long.bin").c_str()));
  EXPECT_FALSE(c.ReadFromFile(U16(dir / "missing.bin").c_str()));
  EXPECT_FALSE(c.ReadFromFile(nullptr));

  // Only regular files are read, a FIFO without waiting for a writer, and a
  // large foreign file is refused on its envelope before it is taken in.
  ASSERT_EQ(mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
  EXPECT_FALSE(c.ReadFromFile(U16(dir / "fifo.bin").c_str()));
  EXPECT_FALSE(c.ReadFromFile(U16(dir).c_str()));
  {
    std::vector<unsigned char> head = good;
    // Twelve bytes reach to the end of the length field, so the large file starts with an envelope
    // in which just the first byte is wrong.
    head.resize(12);
    head[0] = 'X';
    WriteBytes(dir / "large.bin", head);
    // The wide type is needed because 19 << 30 does not fit in 32 bits. The result, 2040109465, is
    // still below the largest signed 32-bit value.
    fs::resize_file(dir / "large.bin", (uintmax_t(19) << 30) / 10);  // sparse, 1.9 GiB
    EXPECT_FALSE(c.ReadFromFile(U16(dir / "large.bin").c_str()));
    fs::remove(dir / "large.bin");
  }
  // The same element went through the failed reads above and still has its initial start.
  EXPECT_EQ(c.GetTrackStart(), 0);
  // A write into a folder that does not exist fails and creates nothing.
  EXPECT_FALSE(a.WriteToFile(U16(dir / "no" / "such.bin").c_str()));
  EXPECT_FALSE(fs::exists(dir / "no"));
}

// The setters return whether the value changed, not the new value: clearing a set focus gives
// true.
TEST(ElementObject, SelectionAndFocusReportChanges) {
  TestElement e;
  EXPECT_FALSE(e.SetSelected(false));
  EXPECT_TRUE(e.SetSelected(true));
  EXPECT_FALSE(e.SetSelected(true));
  EXPECT_TRUE(e.GetSelected());
  EXPECT_TRUE(e.SetFocus(true));
  EXPECT_FALSE(e.SetFocus(true));
  EXPECT_TRUE(e.SetFocus(false));
  EXPECT_FALSE(e.GetFocus());
}

TEST(ElementObject, ExternReservedCaptionAndCopies) {
  TestElement e(u"C:\\pics\\a.jpg");
  // A backslash separates folders too, even though the tests run on a system with forward slashes.
  EXPECT_EQ(std::u16string(e.GetFileName()), u"a.jpg");
  // Until a caption is set, the file name stands in for it.
  EXPECT_EQ(std::u16string(e.GetCaption()), u"a.jpg");
  EXPECT_FALSE(e.UpdateCaption(nullptr));
  std::u16string caption = u"Beach";
  EXPECT_TRUE(e.UpdateCaption(caption.data()));
  EXPECT_EQ(std::u16string(e.GetCaption()), u"Beach");

  unsigned char data[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  e.SetExternData(data, 10);
  data[0] = 0;  // the element holds its own copy
  unsigned char out[4] = {};
  // A short buffer receives as many bytes as fit, and the count copied is returned. A null buffer
  // asks for the full stored length instead, 10 here.
  EXPECT_EQ(e.GetExternData(out, 4), 4);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(e.GetExternData(nullptr, 0), 10);
  // A length of zero drops the stored data, even with a valid pointer.
  e.SetExternData(data, 0);
  EXPECT_EQ(e.GetExternData(out, 4), 0);

  int marker = 0;
  e.SetReservedData(77, &marker);
  unsigned id = 0;
  void* ptr = nullptr;
  e.GetReservedData(&id, &ptr);
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(ptr, &marker);
  // Either output may be null when the caller does not want it.
  e.GetReservedData(nullptr, nullptr);
  EXPECT_EQ(e.GetReserved1(), 77u);
  EXPECT_EQ(e.GetReserved2(), &marker);

  e.SetSelected(true);
  e.SetTrackStart(5);
  TestElement copy;
  copy = e;
  EXPECT_TRUE(copy.GetSelected());
  EXPECT_EQ(copy.GetTrackStart(), 5);
  EXPECT_EQ(std::u16string(copy.GetCaption()), u"Beach");
  EXPECT_EQ(copy.GetReserved1(), 77u);

  TestElement none;
  EXPECT_EQ(none.GetFilePath(), nullptr);
  EXPECT_EQ(none.GetFileName(), nullptr);
  EXPECT_EQ(std::u16string(none.GetCaption()), u"");
}

TEST(ElementObject, ElementEqualForEveryCompareType) {
  const fs::path dir = testsupport::ScratchDir();
  WriteBytes(dir / "img2.jpg", std::vector<unsigned char>(10, 1));
  WriteBytes(dir / "img10.jpg", std::vector<unsigned char>(20, 1));
  // img2 was modified later but taken earlier.
  WriteExifJpeg(dir / "img2.jpg", "2001:02:03 04:05:06");
  WriteExifJpeg(dir / "img10.jpg", "2015:06:07 08:09:10");
  // Both stamps have the same length, so the files start out equally large. Ten more bytes make
  // img10 the larger one.
  fs::resize_file(dir / "img10.jpg", fs::file_size(dir / "img2.jpg") + 10);
  // The times are set last, since writing or resizing a file would move its modification time to
  // now.
  fs::last_write_time(dir / "img10.jpg", fs::file_time_type::clock::now() - std::chrono::hours(48));
  fs::last_write_time(dir / "img2.jpg", fs::file_time_type::clock::now());

  const std::u16string p2 = U16(dir / "img2.jpg"), p10 = U16(dir / "img10.jpg");
  TestElement a(p2.c_str()), b(p10.c_str());
  a.SetTrackStart(100);
  b.SetTrackStart(50);
  a.SetTrackLength(1);
  b.SetTrackLength(2);
  struct Row {
    CompareType type;
    int expected;  // sign of a against b
  };
  // File names compare by the value of their digits: img2 comes before img10, though plain
  // character order would put the 1 first.
  const Row rows[] = {{CompareTrackStart, 1},  {CompareTrackLength, -1}, {CompareFileName, -1},
                      {CompareFileSize, -1},   {CompareModifyDate, 1},   {CompareTakeDate, -1}};
  for (const Row& r : rows) {
    const int ab = a.ElementEqual(&b, r.type), ba = b.ElementEqual(&a, r.type);
    // Just the sign counts, so a comparison may return any positive or negative number. Swapping
    // the two elements must flip it.
    EXPECT_EQ((ab > 0) - (ab < 0), r.expected) << r.type;
    EXPECT_EQ((ba > 0) - (ba < 0), -r.expected) << r.type;
    EXPECT_EQ(a.ElementEqual(&a, r.type), 0) << r.type;
  }
}

TEST(FileInfo, SizesAndDates) {
  const fs::path dir = testsupport::ScratchDir();
  WriteBytes(dir / "plain.bin", std::vector<unsigned char>(1234, 0));
  const std::u16string plain = U16(dir / "plain.bin");
  EXPECT_EQ(GetObjectSize(plain.c_str()), 1234);
  const auto mtime = GetModifyDate(plain.c_str());
  EXPECT_GT(mtime, 0);
  EXPECT_EQ(GetTakeDateTime(plain.c_str()), mtime);  // no EXIF: the modification date

  WriteExifJpeg(dir / "photo.jpg", "2010:01:02 03:04:05");
  std::tm tm{};
  // Years count from 1900 and months from 0, so this is January 2010. The -1 below lets mktime
  // decide about daylight saving time.
  tm.tm_year = 110;
  tm.tm_mon = 0;
  tm.tm_mday = 2;
  tm.tm_hour = 3;
  tm.tm_min = 4;
  tm.tm_sec = 5;
  tm.tm_isdst = -1;
  // EXIF times carry no zone and are taken as local time. The result counts units of 100
  // nanoseconds, hence ten million for each second.
  EXPECT_EQ(GetTakeDateTime(U16(dir / "photo.jpg").c_str()), int64_t(std::mktime(&tm)) * 10000000);

  WriteExifJpeg(dir / "zero.jpg", "0000:00:00 00:00:00");
  const std::u16string zero = U16(dir / "zero.jpg");
  // An all-zero stamp counts as no date, so the modification date is used as it is for a file
  // without EXIF.
  EXPECT_EQ(GetTakeDateTime(zero.c_str()), GetModifyDate(zero.c_str()));

  // The cast gives the three list entries one common type, which a bare nullptr would prevent.
  for (const char16_t* bad : {static_cast<const char16_t*>(nullptr), u"", u"/no/such/file"}) {
    EXPECT_EQ(GetObjectSize(bad), -1);
    EXPECT_EQ(GetModifyDate(bad), -1);
    EXPECT_EQ(GetTakeDateTime(bad), -1);
  }
}

// Both values are global, so this holds as long as no earlier test in the same process has changed
// them.
TEST(ElementObject, DocumentVersionsStartAtTheCurrentVersion) {
  EXPECT_EQ(g_DocumentVersion.load(), 0x01000000u);
  EXPECT_EQ(g_DvdDocumentVersion.load(), 0x01000000u);
}
