// The "Timeline Document" record: its exact layout, round trips, and
// damaged records refused with the document left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "DecorateObject.h"
#include "QVMemoryStream.h"
#include "TextEffect.h"
#include "TimeLineDoc.h"
#include "media_fixtures.h"
#include "test_paths.h"
#include "timeline_fixtures.h"

namespace fs = std::filesystem;
using tlt::kSecond;

namespace {

// Builds the expected bytes by hand, so the record's layout is checked against something other
// than the document's own writer. The calls chain and append to b in the order written, which
// makes an expression read like the record itself.
class Bytes {
 public:
  // Writes the tag as two-byte units closed by a two-byte zero, so n characters take 2 * (n + 1)
  // bytes: the 13 of "Decorate List" take 28.
  Bytes& Tag(std::u16string_view tag) {
    for (char16_t c : tag) U16(c);
    return U16(0);
  }
  // Low byte first whatever the host's byte order: 0x01000000 becomes 00 00 00 01. The parameter
  // is unsigned so that the shifts stay plain, and -1 is passed as 0xFFFFFFFF.
  Bytes& I32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // The low half goes first, which keeps all eight bytes little-endian: 176400 (0x2B110) becomes
  // 10 B1 02 and five zeros.
  Bytes& I64(uint64_t v) { return I32(static_cast<uint32_t>(v)).I32(static_cast<uint32_t>(v >> 32)); }
  Bytes& Zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  std::vector<uint8_t> b;

 private:
  Bytes& U16(char16_t c) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
    return *this;
  }
};

// Overwrites four bytes in place, low byte first, so everything behind them keeps its offset. The
// index is not checked: offset + 3 must lie inside the vector.
void PutI32(std::vector<uint8_t>& bytes, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads a record into a fresh document and waits until every track has
// taken its elements in.
bool ReadAndWait(CTimeLineDoc& doc, const std::vector<uint8_t>& bytes) {
  // A refused record returns before the loop, so the tracks are waited for only after a read that
  // succeeded.
  if (!tlt::ReadRecord(doc, bytes)) return false;
  for (CClipList* track : {doc.GetMediaList(), doc.GetMusicList(), doc.GetTextList(), doc.GetDecorateList()})
    track->WaitForCompleteLoad();
  return true;
}

// 36 bytes of tag, six dwords from offset 36, two qwords at 60 and 68, 848 bytes from 76, then
// four dwords at 924, 928, 932 and 936: 36 + 24 + 16 + 848 + 16 = 940. The fixed offsets patched
// in the tests below come from this sum.
constexpr size_t kHeaderBytes = 940;
// Each empty list is its tag and a zero count. The four tags have 20, 17, 16 and 13 characters,
// which gives 42 + 4, 36 + 4, 34 + 4 and 28 + 4 bytes.
constexpr size_t kEmptyListBytes = 46 + 40 + 38 + 32;

}  // namespace

TEST(Record, AnEmptyDocumentWritesTheFixedLayout) {
  CTimeLineDoc doc;
  Bytes expected;
  // The dword after the tag is followed by the default frame size and sound format. The 176400
  // further on is their byte rate: 44100 * 2 channels * 2 bytes.
  expected.Tag(u"Timeline Document").I32(0x01000000).I32(480).I32(270).I32(44100).I32(2).I32(16);
  expected.I64(1000000).I64(176400).Zeros(848).I32(0).I32(0xFFFFFFFF).I32(0xFFFFFFFF).I32(0);
  ASSERT_EQ(expected.b.size(), kHeaderBytes);
  expected.Tag(u"Transition Clip List").I32(0).Tag(u"Music Object List").I32(0);
  expected.Tag(u"Text Object List").I32(0).Tag(u"Decorate List").I32(0);
  EXPECT_EQ(tlt::RecordOf(doc), expected.b);
  EXPECT_EQ(expected.b.size(), kHeaderBytes + kEmptyListBytes);
}

// Setters given unusable values must leave the old ones standing, so each group of bad calls is
// followed by a check that the last good values survive, first in the getters and then in the
// record.
TEST(Record, SettingsAndExternDataTravelInTheRecord) {
  CTimeLineDoc doc;
  doc.SetFrameSize(0, 100);
  doc.SetFrameDuration(0);
  doc.SetFrameDuration(-1);
  int w = 0, h = 0;
  doc.GetVideoSize(w, h);
  // Packs both sizes into one number, so a single check shows that 480 x 270 outlived the zero
  // width.
  EXPECT_EQ(w * 1000 + h, 480270);
  EXPECT_EQ(doc.GetFrameDuration(), 1000000);

  doc.SetFrameSize(640, 360);
  doc.SetFrameDuration(400000);
  doc.SetSampleFormat(48000, 1, 16);  // the byte rate follows the format
  doc.SetSampleFormat(0, 2, 16);      // a format without bytes is ignored
  // Neither half may take effect: the header expected below still has 640 x 360 and one channel.
  doc.SetParameter(0, 0, 48000, -1, 16);
  doc.SetOutType(3);
  doc.SetOutXmlID(0x0203FFFF, 17);
  const char ten[] = "0123456789";
  doc.SetExternData(const_cast<char*>(ten), 10);
  char four[4] = {};
  // A buffer smaller than the data gets only its first bytes, and the result is the number copied,
  // not the 10 stored.
  EXPECT_EQ(doc.GetExternData(four, 4), 4);
  EXPECT_EQ(std::string(four, 4), "0123");
  EXPECT_EQ(doc.GetExternData(nullptr, 4), 0);

  const std::vector<uint8_t> bytes = tlt::RecordOf(doc);
  Bytes head;
  head.Tag(u"Timeline Document").I32(0x01000000).I32(640).I32(360).I32(48000).I32(1).I32(16).I64(400000).I64(96000);
  // Must come before std::equal, which reads as many bytes from the record as head holds without
  // checking the record's end.
  ASSERT_GE(bytes.size(), head.b.size());
  EXPECT_TRUE(std::equal(head.b.begin(), head.b.end(), bytes.begin()));
  // Offsets 924 and 936 are the low bytes of the output type and of the extern data's size. The
  // data itself starts at 940, right behind the header, and pushes the lists back by its length.
  EXPECT_EQ(bytes[924], 3);
  EXPECT_EQ(bytes[936], 10);
  EXPECT_EQ(std::string(bytes.begin() + 940, bytes.begin() + 950), "0123456789");

  CTimeLineDoc copy;
  ASSERT_TRUE(tlt::ReadRecord(copy, bytes));
  int rate = 0, channels = 0, bits = 0;
  copy.GetSampleFormat(rate, channels, bits);
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(copy.GetOutProfileXmlID(), 0x0203FFFFu);
  EXPECT_EQ(copy.GetOutFormatXmlID(), 17u);
  EXPECT_EQ(tlt::RecordOf(copy), bytes);

  doc.SetExternData(const_cast<char*>(ten), 0);  // a zero size drops the data
  EXPECT_EQ(doc.GetExternData(four, 4), 0);
  std::vector<uint8_t> negative = tlt::RecordOf(copy);
  // The ten data bytes are cut out so that the lists directly follow the size dword. The record
  // then reads, and the negative size counts as no data, replacing the ten bytes that copy held.
  negative.erase(negative.begin() + 940, negative.begin() + 950);
  PutI32(negative, 936, 0xFFFFFFF6);  // -10
  ASSERT_TRUE(tlt::ReadRecord(copy, negative));
  EXPECT_EQ(copy.GetExternData(four, 4), 0);
}

// Production steps the sound position by bytes over the byte rate: a
// format whose rate is 0 or overflows must never reach it.
TEST(Record, SoundFormatsWithoutAUsableByteRateAreRefused) {
  // Each entry breaks one rule or more. 1 x 1 x 1 bit is less than a byte per second, 1 << 30
  // twice overflows the product, and 9 channels and 384001 Hz are one past the bounds. In the last
  // entry the two minus signs cancel to a plausible 176400, so the fields must be checked one by
  // one and not just their product.
  const struct {
    int32_t rate, channels, bits;
  } formats[] = {{1, 1, 1},   {1 << 30, 1 << 30, 16}, {0, 2, 16},     {44100, 0, 16}, {44100, 2, 0},
                 {-8000, 2, 16}, {44100, 9, 16},      {384001, 2, 16}, {44100, 2, 12}, {44100, -2, -16}};
  CTimeLineDoc source;
  const std::vector<uint8_t> good = tlt::RecordOf(source);
  for (const auto& f : formats) {
    SCOPED_TRACE(testing::Message() << f.rate << " Hz x " << f.channels << " x " << f.bits);
    CTimeLineDoc doc;
    doc.SetSampleFormat(f.rate, f.channels, f.bits);
    doc.SetParameter(0, 0, f.rate, f.channels, f.bits);
    std::vector<uint8_t> damaged = good;
    PutI32(damaged, 48, static_cast<uint32_t>(f.rate));
    PutI32(damaged, 52, static_cast<uint32_t>(f.channels));
    PutI32(damaged, 56, static_cast<uint32_t>(f.bits));
    EXPECT_FALSE(tlt::ReadRecord(doc, damaged));
    // One comparison covers three refusals: by SetSampleFormat, by SetParameter and by the reader.
    // Had any of them taken the format, the record would differ from the untouched one.
    EXPECT_EQ(tlt::RecordOf(doc), good);  // byte rate 176400 as before
  }
  // The bounds themselves are formats.
  CTimeLineDoc doc;
  doc.SetSampleFormat(384000, 8, 32);
  std::vector<uint8_t> widest = tlt::RecordOf(doc);
  // Puts the low dword of the byte rate at offset 68 back together: 384000 * 8 * 4 = 12288000,
  // which fits in an int.
  EXPECT_EQ(widest[68] | widest[69] << 8 | widest[70] << 16 | widest[71] << 24, 384000 * 8 * 4);
  // The other end of the range: 1 Hz, one channel and 8 bits make one byte per second, the
  // smallest rate that is not zero.
  doc.SetSampleFormat(1, 1, 8);
  CTimeLineDoc narrow;
  ASSERT_TRUE(tlt::ReadRecord(narrow, tlt::RecordOf(doc)));
  int rate = 0, channels = 0, bits = 0;
  narrow.GetSampleFormat(rate, channels, bits);
  EXPECT_EQ(rate * 100 + channels * 10 + bits, 100 + 10 + 8);
}

// The true asks for a finished load, as in the round trip below, which looks at the elements
// straight after the call. Here nothing will ever arrive, so the calls have to return false and
// not wait.
TEST(Record, AProjectThatCannotBeReadIsNotWaitedFor) {
  const fs::path dir = testsupport::ScratchDir();
  CTimeLineDoc doc;
  EXPECT_FALSE(doc.ReadFromFile(fixtures::U16(dir / "missing.pxs").c_str(), true));
  EXPECT_FALSE(doc.ReadFromFile(nullptr, true));
  EXPECT_EQ(doc.Empty(), 1);
}

TEST(Record, OutputBlockEstimateAndPath) {
  CTimeLineDoc doc;
  tlt::AddColorClips(doc, {30 * kSecond, 30 * kSecond});
  tagFileFormatContext format{};
  format.videoBitrate = 2000000;
  format.audioBitrate = 128000;
  doc.SetOutFileFormat(&format, 1, 2, 0);
  // Both bit rates over the 60 seconds of the two clips, in bytes: (2000000 + 128000) / 8 * 60 =
  // 15960000.
  EXPECT_EQ(doc.EstimateVideoSize(), 15960000);
  EXPECT_EQ(doc.GetOutFormatXmlID(), 2u);

  // 259 characters and their terminator make 260 units, the most that is taken. One character more
  // is refused and not shortened, and the path set before it stays.
  std::u16string longest(259, u'p'), tooLong(260, u'q');
  EXPECT_TRUE(doc.SetOutFilePathName(longest.c_str()));
  EXPECT_FALSE(doc.SetOutFilePathName(tooLong.c_str()));
  EXPECT_EQ(std::u16string(doc.GetOutFilePathName()), longest);
  EXPECT_EQ(doc.GetOutFileFormat()->containerType, 0);
  EXPECT_EQ(doc.GetOutFileFormat()->videoBitrate, 2000000);
}

// Puts at least one element into each of the four lists, plus a transition between two clips, so
// that a record of doc_ exercises the reader of every list.
class RecordRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDir();
    fixtures::WritePng(dir_ / "photo.png", 64, 48);
    fixtures::WriteWav(dir_ / "song.wav", 8000, 1, 8000 * 4, [](int i, int) { return int16_t(i % 200 * 50); });

    tlt::AddColorClips(doc_, {5 * kSecond});
    doc_.AddMedia(fixtures::U16(dir_ / "photo.png").c_str(), true);
    doc_.AddMusic(fixtures::U16(dir_ / "song.wav").c_str(), true);
    doc_.SetElementTrackStart(0, 3 * kSecond, ListMusic);
    doc_.SetTransitionID(5, 0);

    CTextEffectContext text;
    text.SetEffectCaption(u"Hello");
    text.SetTrackStart(kSecond);
    text.SetTrackLength(4 * kSecond);
    doc_.AddTextEffect(&text);
    auto* filter = new CFilterDecorate(3, 17);
    filter->SetTrackStart(2 * kSecond);
    filter->SetTrackLength(3 * kSecond);
    doc_.AddDecorate(filter);
    // Captions and decorations reach their tracks some time after the Add calls return. Without
    // these waits a test could write a record that still lacks them.
    tlt::WaitForCount(doc_.GetTextList(), 1);
    tlt::WaitForCount(doc_.GetDecorateList(), 1);
  }

  fs::path dir_;
  CTimeLineDoc doc_;
};

TEST_F(RecordRoundTrip, ReadsBackEqualAndWritesBackByteForByte) {
  const std::u16string project = fixtures::U16(dir_ / "show.pxs");
  ASSERT_TRUE(doc_.WriteToFile(project.c_str()));
  CTimeLineDoc loaded;
  ASSERT_TRUE(loaded.ReadFromFile(project.c_str(), true));
  EXPECT_EQ(loaded.GetMediaCount(), 2);
  EXPECT_EQ(loaded.GetMediaType(0), 1);
  EXPECT_EQ(loaded.GetMediaType(1), 0);
  EXPECT_EQ(loaded.GetTransitionID(0), 5u);
  // The fixture sets only the transition's ID. The 2 seconds are the out time that came with it,
  // and they must survive the file.
  EXPECT_EQ(loaded.GetMediaTransitionOutTime(0), 2 * kSecond);
  EXPECT_EQ(loaded.GetStartTime(0, ListMusic), 3 * kSecond);
  EXPECT_EQ(std::u16string(loaded.GetTextObject(0)->GetEffectCaption()), u"Hello");
  // Start plus length: 1 + 4 seconds for the caption, and likewise 2 + 3 for the decoration below.
  EXPECT_EQ(loaded.GetEndTime(0, ListText), 5 * kSecond);
  EXPECT_EQ(loaded.GetDecorateObject(0)->GetDecorateID(), 17u);
  EXPECT_EQ(loaded.GetEndTime(0, ListDecorate), 5 * kSecond);
  // Catches whatever the getters above do not ask about, since any field lost or altered on the
  // way changes the bytes.
  EXPECT_EQ(tlt::RecordOf(loaded), tlt::RecordOf(doc_));
}

// A document that fails to read keeps everything it had.
TEST_F(RecordRoundTrip, DamagedRecordsChangeNothing) {
  const std::vector<uint8_t> good = tlt::RecordOf(doc_);
  CTimeLineDoc target;
  // The target differs from both a blank document and the damaged source in its clip and its frame
  // size, so a reader that cleared it or took over only a part would show in the comparison.
  tlt::AddColorClips(target, {7 * kSecond});
  target.SetFrameSize(320, 240);
  const std::vector<uint8_t> before = tlt::RecordOf(target);
  auto expectRefused = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
    EXPECT_FALSE(tlt::ReadRecord(target, bytes)) << what;
    EXPECT_EQ(tlt::RecordOf(target), before) << what;
  };

  std::vector<uint8_t> lowerCase = good;
  // "Timeline " is nine characters of two bytes each, so offset 18 is the low byte of the capital
  // D.
  lowerCase[2 * 9] = 'd';  // "Timeline document"
  expectRefused(lowerCase, "letter case");
  // Tries every proper prefix, from no bytes at all to one byte short. The whole record is left
  // out because it would be accepted.
  for (size_t cut = 0; cut < good.size(); ++cut)
    expectRefused(std::vector<uint8_t>(good.begin(), good.begin() + cut), "cut at " + std::to_string(cut));

  CTimeLineDoc empty;
  const std::vector<uint8_t> blank = tlt::RecordOf(empty);
  // The count dwords of the four empty lists, each behind its own tag: offsets 982, 1022, 1060 and
  // 1092. The record ends soon after, so a count of 0x7FFFFFFF promises far more than there is.
  for (size_t countAt : {kHeaderBytes + 42, kHeaderBytes + 46 + 36, kHeaderBytes + 86 + 34, kHeaderBytes + 124 + 28}) {
    std::vector<uint8_t> huge = blank;
    PutI32(huge, countAt, 0x7FFFFFFF);
    expectRefused(huge, "count at " + std::to_string(countAt));
  }
  std::vector<uint8_t> hugeExtern = blank;
  PutI32(hugeExtern, 936, 0x7FFFFFFF);
  expectRefused(hugeExtern, "extern size");

  // The decoration's type dword is the 4 bytes after the last list's count.
  std::vector<uint8_t> unknownType = good;
  const std::vector<uint8_t> tag = Bytes().Tag(u"Decorate List").b;
  // Searched for because the lists before it hold elements, so the constants for an empty document
  // do not apply.
  const size_t decorations = std::search(good.begin(), good.end(), tag.begin(), tag.end()) - good.begin();
  // Skips the 28 bytes of tag and the 4 of the count to reach the first element's type.
  PutI32(unknownType, decorations + 28 + 4, 7);
  expectRefused(unknownType, "decoration type");
  // Gives the list a stream that starts at its own tag. After the refusal the position must be
  // back at 0, although the tag and the count before the bad type were fine.
  CQVMemoryStream tail(unknownType.data() + decorations, static_cast<int>(unknownType.size() - decorations));
  EXPECT_FALSE(target.GetDecorateList()->ReadFromStream(&tail));
  EXPECT_EQ(tail.Tell(), 0);
}

// Captions saved without a length (as captions added from a template once
// were) load lasting their whole effect, at least a second, so that they
// show; a caption's own length stays.
TEST(Record, CaptionsSavedWithoutALengthLoadLastingTheirEffect) {
  struct Case {
    int64_t entrance, remain, exit, stored, loaded;
  };
  // With nothing stored, the first caption gets 1 + 3 + 1 = 5 seconds, and the second is raised
  // from 0.3 to one second. The third keeps its stored 2 seconds although its effect runs for 3.
  const Case cases[] = {{kSecond, 3 * kSecond, kSecond, 0, 5 * kSecond},
                        {kSecond / 10, kSecond / 10, kSecond / 10, 0, kSecond},
                        {kSecond, kSecond, kSecond, 2 * kSecond, 2 * kSecond}};
  CTimeLineDoc saved;
  int64_t start = 0;
  for (const Case& c : cases) {
    CTextEffectContext text;
    text.SetEntranceDuration(c.entrance);
    text.SetRemainDuration(c.remain);
    text.SetExitDuration(c.exit);
    text.SetTrackStart(start);
    text.SetTrackLength(c.stored);
    saved.AddTextEffect(&text);
    // Starts 10 seconds apart keep the captions clear of each other even at their loaded lengths,
    // so each should come back at i * 10 seconds.
    start += 10 * kSecond;
  }
  tlt::WaitForCount(saved.GetTextList(), 3);
  CTimeLineDoc loaded;
  ASSERT_TRUE(ReadAndWait(loaded, tlt::RecordOf(saved)));
  ASSERT_EQ(loaded.GetTextList()->GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(loaded.GetStartTime(i, ListText), i * 10 * kSecond) << i;
    EXPECT_EQ(loaded.GetEndTime(i, ListText), i * 10 * kSecond + cases[i].loaded) << i;
  }
}

// Stored transitions are taken as stored, then clamped once the elements
// are in their track: a stored out time longer than the next clip cannot
// make a clip show again after the transition.
TEST(Record, LoadedTransitionsAreClampedToTheirNeighbours) {
  // The clips are written one by one, outside any document, so that the 4 second out time goes
  // into the record although the next clip lasts only one second.
  CMultiTransitionObject a(0xFF102030u, nullptr), b(0xFF405060u, nullptr), c(0xFF708090u, nullptr);
  a.SetTrackLength(5 * kSecond);
  a.SetTransitionID(5);
  a.SetTransitionOutTime(4 * kSecond);
  b.SetTrackLength(kSecond);
  c.SetTrackLength(5 * kSecond);
  c.SetTransitionID(9);
  CQVMemoryStream media;
  // 42 bytes of tag and 4 of count. The three clips must follow in track order, which the && below
  // ensures by writing from left to right.
  media.Write(Bytes().Tag(u"Transition Clip List").I32(3).b.data(), 46);
  ASSERT_TRUE(a.WriteToStream(&media) && b.WriteToStream(&media) && c.WriteToStream(&media));

  CTimeLineDoc empty;
  const std::vector<uint8_t> blank = tlt::RecordOf(empty);
  // The empty media list of an empty document replaced by this one.
  std::vector<uint8_t> record = blank;
  const auto* m = static_cast<const uint8_t*>(media.GetData());
  // Only the 46 bytes of the empty media list are swapped, so the header before them and the three
  // other lists after them stay valid.
  record.erase(record.begin() + kHeaderBytes, record.begin() + kHeaderBytes + 46);
  record.insert(record.begin() + kHeaderBytes, m, m + media.GetLength());

  CTimeLineDoc doc;
  ASSERT_TRUE(ReadAndWait(doc, record));
  ASSERT_EQ(doc.GetMediaCount(), 3);
  EXPECT_EQ(doc.GetTransitionID(0), 5u);
  // Cut from the stored 4 seconds to the one second that the next clip lasts.
  EXPECT_EQ(doc.GetMediaTransitionOutTime(0), kSecond);
  EXPECT_EQ(doc.GetTransitionID(2), 9u);
  EXPECT_EQ(doc.GetMediaTransitionOutTime(2), 2 * kSecond);  // as stored: within its own length
  tlt::ExpectConsistent(doc);
}

// A caption or decoration placed years away would make a show of
// thousands of hours: the project is damaged, not a show to produce.
TEST(Record, CaptionsAndDecorationsBeyondADayAreDamage) {
  // Spelled out in 64 bits, since the cases reach three years in kSecond units.
  constexpr int64_t kHour = 3600 * kSecond, kYear = 365 * 24 * kHour;
  struct Case {
    const char* what;
    bool decoration;
    int64_t start, length;
    bool loads;
  };
  // The limit counts for a late start as well as for a great length. The last case ends at 23
  // hours and one second, just inside the day, and must still load.
  const Case cases[] = {
      {"caption of three years", false, 0, 3 * kYear, false},
      {"caption starting after three years", false, 3 * kYear, kSecond, false},
      {"decoration of three years", true, kSecond, 3 * kYear, false},
      {"caption of 23 hours", false, kSecond, 23 * kHour, true},
  };
  const fs::path dir = testsupport::ScratchDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTimeLineDoc doc;
    tlt::AddColorClips(doc, {5 * kSecond});
    if (c.decoration) {
      auto* filter = new CFilterDecorate(3, 17);
      filter->SetTrackStart(c.start);
      filter->SetTrackLength(c.length);
      doc.AddDecorate(filter);
      tlt::WaitForCount(doc.GetDecorateList(), 1);
    } else {
      CTextEffectContext text;
      text.SetEffectCaption(u"Long");
      text.SetTrackStart(c.start);
      text.SetTrackLength(c.length);
      doc.AddTextEffect(&text);
      tlt::WaitForCount(doc.GetTextList(), 1);
    }
    const ListType list = c.decoration ? ListDecorate : ListText;
    // The document itself takes such an element and writes it to the file. The limit applies when
    // the project is read, so the refusal below is the reader's.
    ASSERT_EQ(doc.GetEndTime(0, list), c.start + c.length);
    const std::u16string project = fixtures::U16(dir / "long.pxs");
    ASSERT_TRUE(doc.WriteToFile(project.c_str()));

    CTimeLineDoc loaded;
    EXPECT_EQ(loaded.ReadFromFile(project.c_str(), true), c.loads);
    // A refused project leaves the fresh document without even its valid colour clip.
    EXPECT_EQ(loaded.GetMediaCount(), c.loads ? 1 : 0);
    if (c.loads) {
      EXPECT_EQ(loaded.GetEndTime(0, list), c.start + c.length);
    }
  }
}
