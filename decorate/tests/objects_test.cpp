// Decoration objects: stream records, refused records, parameters, copies,
// the factory, and the still and timed drawing.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "DecorateMgr.h"
#include "DecorateObject.h"
#include "QVDecorate.h"
#include "QVMemoryStream.h"
#include "test_paths.h"
#include "test_support.h"

using namespace decorate_test;

namespace {

// Opaque ARGB values, so the drawing tests can compare whole pixels exactly.
constexpr uint32_t kBlue = 0xFF0000FFu, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

// Measures the part that CElementObject writes at the head of a record. The tests add their own
// offsets to this length, so they do not depend on how that part is laid out.
int ElementRecordBytes(int64_t trackStart) {
  CElementObject e;
  e.SetTrackStart(trackStart);
  CQVMemoryStream s;
  EXPECT_TRUE(e.WriteToStream(&s));
  return s.GetLength();
}

// The offset is in bytes and the length in 16-bit units. The bytes are copied out because a field
// need not be aligned; the caller keeps the range inside the stream.
std::u16string Utf16At(const CQVMemoryStream& s, int offset, int units) {
  std::u16string text(units, u'\0');
  std::memcpy(text.data(), static_cast<const unsigned char*>(s.GetData()) + offset, size_t(units) * 2);
  return text;
}

// Copies the four bytes, since fields after a name can sit at offsets that are not multiples of
// four, such as part + 70.
int32_t DwordAt(const CQVMemoryStream& s, int offset) {
  int32_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(s.GetData()) + offset, 4);
  return v;
}

// The track start is not zero, so a test can tell whether the element part was really read back.
CFilterDecorate TwoParameterFilter() {
  CFilterDecorate f(6, 5);
  f.AddParam(u"Radius", 3);
  f.AddParam(u"Amount", 70);
  f.SetTrackStart(123);
  return f;
}

TEST(FilterRecord, TwoParametersWriteTheLayoutAndReadBackEqual) {
  CFilterDecorate f = TwoParameterFilter();
  CQVMemoryStream s;
  ASSERT_TRUE(f.WriteToStream(&s));
  const int base = ElementRecordBytes(123);
  // The length is given because a string built from the pointer alone would stop before the NUL.
  // Fifteen letters and the NUL are 16 units, or 32 bytes.
  EXPECT_EQ(Utf16At(s, base, 16), std::u16string(u"Decorate Object\0", 16));
  EXPECT_EQ(DwordAt(s, base + 32), 5);
  // The shared part is the 32-byte tag and the 4-byte decorate id; the filter's own part starts
  // after these 36 bytes.
  const int part = base + 36;
  EXPECT_EQ(Utf16At(s, part, 16), std::u16string(u"Filter Decorate\0", 16));
  EXPECT_EQ(DwordAt(s, part + 32), 6);   // effect id
  EXPECT_EQ(DwordAt(s, part + 36), 2);   // count
  EXPECT_EQ(DwordAt(s, part + 40), 3);   // values, always three
  EXPECT_EQ(DwordAt(s, part + 44), 70);
  EXPECT_EQ(DwordAt(s, part + 48), 0);
  // Name lengths count bytes, not characters: six letters and the NUL are 7 units, so 14.
  EXPECT_EQ(DwordAt(s, part + 52), 14);  // "Radius" and its NUL
  EXPECT_EQ(Utf16At(s, part + 56, 7), std::u16string(u"Radius\0", 7));
  // The second name's length follows the first name directly, without padding: 56 + 14 = 70.
  EXPECT_EQ(DwordAt(s, part + 70), 14);
  // Tag, effect id, count, three values, then two names of 4 + 14 bytes each: 88 bytes in all.
  EXPECT_EQ(s.GetLength(), part + 32 + 4 + 4 + 12 + 18 + 18);

  s.Seek(0, QVSeekBegin);
  CFilterDecorate back;
  ASSERT_TRUE(back.ReadFromStream(&s));
  // Reading has to use up exactly what was written, or whatever follows the record in a stream
  // would be read from the wrong place.
  EXPECT_EQ(s.Tell(), s.GetLength());
  EXPECT_EQ(back.GetDecorateID(), 5u);
  EXPECT_EQ(back.GetDecorateType(), DecorateFilter);
  EXPECT_EQ(back.GetEffectID(), 6u);
  EXPECT_EQ(back.GetTrackStart(), 123);
  ASSERT_EQ(back.GetParamCount(), 2);
  EXPECT_EQ(std::u16string(back.GetParamName(0)), u"Radius");
  EXPECT_EQ(std::u16string(back.GetParamName(1)), u"Amount");
  EXPECT_EQ(back.GetParamValue(0), 3);
  EXPECT_EQ(back.GetParamValue(1), 70);
}

// A record of the other kind fails at its own tag: the stream is left
// where the "Decorate Object" part ended and the reader is unchanged.
TEST(DecorateRecord, ARecordOfTheOtherKindIsRefusedAtItsTag) {
  CBannerDecorate banner(nullptr, OrvoClipRect{0.1, 0.2, 0.3, 0.4}, 2000007);
  CFilterDecorate filter = TwoParameterFilter();
  struct Case {
    CDecorateObject* writer;
    CDecorateObject* reader;
    // The writer's track start, needed to work out how long its element part is.
    int64_t writerStart;
  };
  // The id and effect differ from those written, so a value taken over from a refused record would
  // show.
  CFilterDecorate filterReader(9, 77);
  CBannerDecorate bannerReader;
  for (const Case& c : {Case{&banner, &filterReader, 0}, Case{&filter, &bannerReader, 123}}) {
    CQVMemoryStream s;
    ASSERT_TRUE(c.writer->WriteToStream(&s));
    s.Seek(0, QVSeekBegin);
    const unsigned idBefore = c.reader->GetDecorateID();
    EXPECT_FALSE(c.reader->ReadFromStream(&s));
    // The 36 bytes are the shared tag and id. Both kinds write them alike, so the reader gets past
    // them and fails only at the second tag.
    EXPECT_EQ(s.Tell(), ElementRecordBytes(c.writerStart) + 36);
    EXPECT_EQ(c.reader->GetDecorateID(), idBefore);
    // The filter's record carries 123, so a zero here shows that the element part was read but not
    // kept.
    EXPECT_EQ(c.reader->GetTrackStart(), 0);
  }
}

// Damaged filter records: each is refused, the stream goes back to where
// the record began and the filter keeps what it had.
TEST(DecorateRecord, DamagedNamesAndCutOffRecordsAreRefused) {
  CFilterDecorate good = TwoParameterFilter();
  CQVMemoryStream original;
  ASSERT_TRUE(good.WriteToStream(&original));
  // Of the 52 bytes, 32 are the tag, 4 the effect id, 4 the count and 12 the values; the first
  // name's length field comes next.
  const int firstName = ElementRecordBytes(123) + 36 + 52;
  const std::vector<unsigned char> bytes(static_cast<unsigned char*>(original.GetData()),
                                         static_cast<unsigned char*>(original.GetData()) + original.GetLength());
  struct Case {
    const char* what;
    int32_t length;  // put at the first name's length field; -1: cut the record
    int cutTo;
  };
  // 522 is the first even length above the limit. 400 is within the limit, but only 32 bytes
  // follow the field. The cut at firstName - 10 leaves two bytes of the first value, and the last
  // case loses the final three bytes of the second name.
  const Case cases[] = {
      {"odd length", 13, 0},          {"length 0", 0, 0},
      {"beyond 520 bytes", 522, 0},   {"past the record", 400, 0},
      {"cut in the values", -1, firstName - 10}, {"cut in the second name", -1, int(bytes.size()) - 3},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> damaged = bytes;
    if (c.length >= 0)
      std::memcpy(&damaged[firstName], &c.length, 4);
    else
      damaged.resize(c.cutTo);
    CQVMemoryStream s;
    // With three bytes ahead of the record, going back to its start can be told from going back to
    // the start of the stream.
    s.Write("pad", 3);
    s.Write(damaged.data(), int(damaged.size()));
    s.Seek(3, QVSeekBegin);
    CFilterDecorate reader(9, 77);
    reader.AddParam(u"Kept", 1);
    EXPECT_FALSE(reader.ReadFromStream(&s)) << c.what;
    EXPECT_EQ(s.Tell(), 3) << c.what;
    EXPECT_EQ(reader.GetEffectID(), 9u) << c.what;
    EXPECT_EQ(reader.GetDecorateID(), 77u) << c.what;
    ASSERT_EQ(reader.GetParamCount(), 1) << c.what;
    EXPECT_EQ(std::u16string(reader.GetParamName(0)), u"Kept") << c.what;
  }
}

// The length field still says 6 bytes, or three units. The reader ends the name within them, so
// the last unit gives way to the NUL and "ABC" comes back as "AB".
TEST(DecorateRecord, ANameWithoutItsNulIsEndedInsideTheRecord) {
  CFilterDecorate f(3, 1);
  f.AddParam(u"AB", 1);
  CQVMemoryStream s;
  ASSERT_TRUE(f.WriteToStream(&s));
  // "AB" + NUL is 6 bytes; make it "ABC" with no NUL.
  const int name = ElementRecordBytes(0) + 36 + 56;
  reinterpret_cast<char16_t*>(static_cast<unsigned char*>(s.GetData()) + name)[2] = u'C';
  s.Seek(0, QVSeekBegin);
  CFilterDecorate back;
  ASSERT_TRUE(back.ReadFromStream(&s));
  EXPECT_EQ(std::u16string(back.GetParamName(0)), u"AB");
}

TEST(DecorateRecord, BannerRectanglesThatAreNotNumbersOrTooLargeAreRefused) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // Each of the four fields is bad in at least one entry. The x of 101 is refused although finite,
  // while the y of -100 further down is accepted.
  const OrvoClipRect refused[] = {{nan, 0, 1, 1}, {0, 0, inf, 1}, {0, -inf, 1, 1}, {0, 0, 1, 1e6}, {101, 0, 1, 1}};
  for (const OrvoClipRect& r : refused) {
    CBannerDecorate writer(nullptr, r, 2000001);
    CQVMemoryStream s;
    // Writing does not check the rectangle; the refusal comes on reading.
    ASSERT_TRUE(writer.WriteToStream(&s));
    s.Seek(0, QVSeekBegin);
    CBannerDecorate reader(nullptr, OrvoClipRect{0.25, 0.25, 0.5, 0.5}, 2000009);
    EXPECT_FALSE(reader.ReadFromStream(&s));
    // A bad rectangle sends the stream back to the start of the record, unlike a wrong tag, which
    // leaves it after the shared part.
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(reader.GetRect().x, 0.25);
    EXPECT_EQ(reader.GetDecorateID(), 2000009u);
  }
  // Outside the frame but sound: kept as written.
  CBannerDecorate wide(nullptr, OrvoClipRect{-0.5, 1.5, 40, 0}, 2000001);
  // Parameters are percentages, so -10000 is stored as -100.0, replacing the 1.5 given for y.
  wide.SetParamValue(-10000, 1);
  CQVMemoryStream s;
  ASSERT_TRUE(wide.WriteToStream(&s));
  s.Seek(0, QVSeekBegin);
  // A photo frame object reads what a banner wrote, so the two kinds share one record layout and
  // tag.
  CPhotoFrameDecorate back;
  ASSERT_TRUE(back.ReadFromStream(&s));
  EXPECT_EQ(back.GetRect().x, -0.5);
  EXPECT_EQ(back.GetRect().y, -100.0);
  EXPECT_EQ(back.GetRect().width, 40.0);
}

TEST(DecorateParams, BannerPercentagesTruncateAsDoublesDo) {
  CBannerDecorate b;
  // Setting divides by 100 and getting multiplies and truncates. 29 becomes 0.29, which times 100
  // is 28.999999999999996 in doubles, so 28 comes back; 33 survives.
  const int set[] = {33, 29, 57, 58}, got[] = {33, 28, 56, 57};
  for (int i = 0; i < 4; ++i) {
    b.SetParamValue(set[i], 0);
    EXPECT_EQ(b.GetParamValue(0), got[i]) << set[i];
  }
  // The stored fraction is still right; the loss happens only when it is turned back into a whole
  // number.
  EXPECT_DOUBLE_EQ(b.GetRect().x, 0.58);
  // Values above 100 are not clamped.
  b.SetParamValue(120, 3);
  EXPECT_DOUBLE_EQ(b.GetRect().height, 1.2);
  // An index past the four rectangle fields is ignored on writing and reads as 0.
  b.SetParamValue(50, 4);
  EXPECT_EQ(b.GetParamValue(4), 0);
  EXPECT_EQ(b.GetParamCount(), 4);
  const char16_t* names[] = {u"x", u"y", u"width", u"height"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::u16string(b.GetParamName(i)), names[i]);
  EXPECT_EQ(b.GetParamName(4), nullptr);
  EXPECT_EQ(b.GetParamName(-1), nullptr);
  b.AddParam(u"extra", 1);  // a banner takes no added parameters
  EXPECT_EQ(b.GetParamCount(), 4);
}

TEST(DecorateParams, AFilterKeepsThreeParametersAndOnlyThoseIndexes) {
  CFilterDecorate f(1, 0);
  f.AddParam(u"a", 1);
  // A null name still takes up a slot, so "c" lands at index 2 and "d" finds no room.
  f.AddParam(nullptr, 2);
  f.AddParam(u"c", 3);
  f.AddParam(u"d", 4);
  EXPECT_EQ(f.GetParamCount(), 3);
  EXPECT_EQ(f.GetParamName(1), nullptr);
  EXPECT_EQ(f.GetParamValue(2), 3);
  EXPECT_EQ(f.GetParamName(3), nullptr);
  // Writes outside the three slots change nothing, and reading there gives 0.
  f.SetParamValue(9, 3);
  f.SetParamValue(9, -1);
  EXPECT_EQ(f.GetParamValue(3), 0);
  f.SetParamValue(8, 0);
  EXPECT_EQ(f.GetParamValue(0), 8);
}

TEST(DecorateObjects, CopiesOwnTheirNamesAndPicturesAndTheFactoryMakesEachType) {
  CFilterDecorate f = TwoParameterFilter();
  CFilterDecorate copy(&f);
  // The pointers must differ: with shared names, destroying one filter would leave the other
  // pointing at freed text.
  EXPECT_NE(copy.GetParamName(0), f.GetParamName(0));
  copy.SetParamValue(1, 0);
  EXPECT_EQ(f.GetParamValue(0), 3);
  CFilterDecorate assigned;
  assigned = f;
  EXPECT_EQ(assigned.GetTrackStart(), 123);
  EXPECT_EQ(std::u16string(assigned.GetParamName(1)), u"Amount");
  // The cast picks the constructor that takes a pointer; a null source gives an empty filter.
  EXPECT_EQ(CFilterDecorate(static_cast<const CFilterDecorate*>(nullptr)).GetParamCount(), 0);

  // The marker pixel keeps the picture from being one flat colour, so the comparison of the copy
  // says more.
  const auto png = WritePng(testsupport::ScratchDir() / "pic.png", 8, 6, kRed, kGreen);
  CBannerDecorate banner(U16(png).c_str(), OrvoClipRect{0.1, 0.2, 0.3, 0.4}, 2000003);
  ASSERT_NE(banner.GetPicture().bits, nullptr);
  EXPECT_EQ(banner.GetPicture().width, 8);
  CBannerDecorate bannerCopy(&banner);
  ASSERT_NE(bannerCopy.GetPicture().bits, nullptr);
  EXPECT_NE(bannerCopy.GetPicture().bits, banner.GetPicture().bits);
  // Compares 8 x 6 x 4 = 192 bytes in one go, which relies on the rows being packed with a pitch
  // of 32.
  EXPECT_EQ(std::memcmp(bannerCopy.GetPicture().bits, banner.GetPicture().bits, 8 * 6 * 4), 0);
  EXPECT_EQ(bannerCopy.GetDecorateID(), 2000003u);
  EXPECT_EQ(bannerCopy.GetRect().height, 0.4);
  CPhotoFrameDecorate frame(U16(png).c_str(), OrvoClipRect{0, 0, 1, 1}, 1000000);
  EXPECT_EQ(frame.GetDecorateType(), DecoratePhotoFrame);
  // With nothing to copy from, the type comes from the class being built, so a photo frame does
  // not turn into a banner.
  EXPECT_EQ(CPhotoFrameDecorate(static_cast<const CPhotoFrameDecorate*>(nullptr)).GetDecorateType(),
            DecoratePhotoFrame);
  EXPECT_EQ(CBannerDecorate(static_cast<const CBannerDecorate*>(nullptr)).GetDecorateType(), DecorateBanner);
  CPhotoFrameDecorate frameCopy(frame);
  EXPECT_EQ(frameCopy.GetDecorateType(), DecoratePhotoFrame);
  EXPECT_NE(frameCopy.GetPicture().bits, frame.GetPicture().bits);

  const DecorateType types[] = {DecorateFilter, DecoratePhotoFrame, DecorateBanner};
  for (DecorateType t : types) {
    std::unique_ptr<CDecorateObject> made(CDecorateFactory::GetDecorateObject(t));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetDecorateType(), t);
    EXPECT_EQ(made->GetDecorateID(), 0u);
  }
  // The values just outside the three types give null, not a default object.
  EXPECT_EQ(CDecorateFactory::GetDecorateObject(static_cast<DecorateType>(3)), nullptr);
  EXPECT_EQ(CDecorateFactory::GetDecorateObject(static_cast<DecorateType>(-1)), nullptr);
}

TEST(DecorateDrawing, TheStillFormFitsThePictureCentredAndNeedsOne) {
  const auto png = WritePng(testsupport::ScratchDir() / "pic.png", 40, 30, kRed);
  // The rectangle is empty, yet the picture is drawn: the still form takes its place from the
  // frame and picture sizes alone.
  CBannerDecorate banner(U16(png).c_str(), OrvoClipRect{}, 2000000);
  Frame wide(100, 60, kBlue);
  ASSERT_TRUE(banner.DecorateFrame(wide.f));
  // 60 x 40 / 30 = 80 wide, at (100 - 80) / 2.
  EXPECT_EQ(wide.At(9, 30), kBlue);
  // The picture covers columns 10 to 89, and the checks sit on both sides of each edge to catch a
  // fit that is off by one.
  EXPECT_EQ(wide.At(10, 30), kRed);
  EXPECT_EQ(wide.At(89, 59), kRed);
  EXPECT_EQ(wide.At(90, 30), kBlue);
  Frame tall(40, 100, kBlue);
  ASSERT_TRUE(banner.DecorateFrame(tall.f));
  // 40 wide, 40 x 30 / 40 = 30 high, at (100 - 30) / 2.
  EXPECT_EQ(tall.At(20, 34), kBlue);
  EXPECT_EQ(tall.At(20, 35), kRed);
  EXPECT_EQ(tall.At(20, 64), kRed);
  EXPECT_EQ(tall.At(20, 65), kBlue);
  CBannerDecorate empty;
  // Without a picture the still form reports failure.
  EXPECT_FALSE(empty.DecorateFrame(wide.f));
}

class TimedDrawing : public CatalogueTest {};

TEST_F(TimedDrawing, ABannerIsDrawnAtItsRectangleInTheDecodedSize) {
  const OrvoClipRect rect{0.5, 0.5, 0.25, 0.25};
  // Both banners have the same rectangle, so only the colour tells which picture was drawn. The
  // order of adding gives them indexes 0 and 1.
  ASSERT_EQ(AddPicture(DecorateBanner, "red.png", kRed, &rect), 1);
  ASSERT_EQ(AddPicture(DecorateBanner, "green.png", kGreen, &rect), 1);
  std::unique_ptr<CDecorateObject> banner(QVGetDecorateObject(DecorateBanner, 0));
  ASSERT_NE(banner, nullptr);
  Frame frame(640, 480, kBlue);
  ASSERT_TRUE(banner->DecorateFrame(frame.f, 0));
  // Asked at 160 x 120, top-left at (320, 240).
  EXPECT_EQ(frame.At(320, 240), kRed);
  // The last pixel inside is 320 + 160 - 1 = 479 across and 240 + 120 - 1 = 359 down.
  EXPECT_EQ(frame.At(479, 359), kRed);
  EXPECT_EQ(frame.At(319, 240), kBlue);
  EXPECT_EQ(frame.At(320, 239), kBlue);
  EXPECT_EQ(frame.At(480, 300), kBlue);
  EXPECT_EQ(frame.At(400, 360), kBlue);

  // Read as the second banner, it draws the second banner's picture.
  std::unique_ptr<CDecorateObject> second(QVGetDecorateObject(DecorateBanner, 1));
  CQVMemoryStream record;
  ASSERT_TRUE(second->WriteToStream(&record));
  record.Seek(0, QVSeekBegin);
  // The object has already drawn the red picture, so the next drawing shows that reading a record
  // also replaces the picture it draws from.
  ASSERT_TRUE(banner->ReadFromStream(&record));
  ASSERT_TRUE(banner->DecorateFrame(frame.f, 10000000));
  EXPECT_EQ(frame.At(320, 240), kGreen);
}

TEST_F(TimedDrawing, APhotoFramePutsTheVideoInItsRectangleAndThePictureOverTheFrame) {
  const OrvoClipRect rect{0.2, 0.2, 0.5, 0.6};
  ASSERT_EQ(AddPicture(DecoratePhotoFrame, "frame.png", kGreen, &rect, 100, 50), 1);
  std::unique_ptr<CDecorateObject> frameDecoration(QVGetDecorateObject(DecoratePhotoFrame, 0));
  // The two halves show which way round the video lies: squeezed into columns 40 to 139 its seam
  // falls at 90, so 45 is red and 135 blue.
  Frame video(200, 100, kRed);
  for (int y = 0; y < 100; ++y)
    for (int x = 100; x < 200; ++x) video.Set(x, y, kBlue);
  ASSERT_TRUE(frameDecoration->DecorateFrame(video.f, 0));
  // The picture (100 x 50) over the whole frame, twice its size; the video
  // in (20, 10, 50, 30) of the picture, so (40, 20, 100, 60) of the frame.
  EXPECT_EQ(video.At(10, 10), kGreen);
  EXPECT_EQ(video.At(150, 50), kGreen);
  // The rectangle ends at row 80, so this point below it shows the picture.
  EXPECT_EQ(video.At(60, 85), kGreen);
  EXPECT_EQ(video.At(45, 50), kRed);
  EXPECT_EQ(video.At(135, 50), kBlue);
  EXPECT_EQ(video.At(60, 25), kRed);
}

}  // namespace
