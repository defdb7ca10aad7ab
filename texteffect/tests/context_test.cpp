// The caption settings: defaults, caption limits, index access, the record
// and the phase chosen for a track time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "QVMemoryStream.h"
#include "TextEffect.h"
#include "phase.h"
#include "text_canvas.h"
#include "win32/wstring.h"

namespace {

// Exercises CTextEffectContext as a store of caption settings, as a binary record and as the entry
// point for drawing. A record is the element part followed by a tag, the caption buffer, the font
// and three equal phase blocks, and the tests reach into it by byte offsets counted from the end
// of the element part. Settings are written to a memory stream, altered or cut there, and read
// back into another context for comparison. The timing tests call ChooseTextEffectMoment directly,
// then DoTextEffect to see whether pixels change.
constexpr int64_t kSecond = 10000000;
// Size without the element part: 2172 bytes up to the first phase block plus 3 * 74 for the
// phases.
constexpr int kRecordSize = 2394;
// A 34-byte tag (16 characters and the terminator, two bytes each), a 4-byte id, an 8-byte
// duration and 28 more bytes.
constexpr int kPhaseSize = 74;

std::u16string Caption(CTextEffectContext& c) { return c.GetEffectCaption(); }

// Measures the leading element part by writing a bare element, so the offsets below hold whatever
// its length is.
int ElementRecordSize() {
  CElementObject element;
  CQVMemoryStream s;
  element.WriteToStream(&s);
  return s.GetLength();
}

// Copies the bytes out, because the stream that owns them ends with this function.
std::vector<unsigned char> Record(CTextEffectContext& c) {
  CQVMemoryStream s;
  EXPECT_TRUE(c.WriteToStream(&s));
  const auto* bytes = static_cast<const unsigned char*>(s.GetData());
  return std::vector<unsigned char>(bytes, bytes + s.GetLength());
}

// Uses memcpy because fields may be unaligned: with phase blocks 74 bytes apart, the 8-byte
// durations cannot all fall on 8-byte boundaries.
template <typename T>
T At(const std::vector<unsigned char>& bytes, size_t offset) {
  T v{};
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// Reads up to the first zero character, so the text at the offset must be terminated inside the
// record.
std::u16string TextAt(const std::vector<unsigned char>& bytes, size_t offset) {
  return reinterpret_cast<const char16_t*>(bytes.data() + offset);
}

// A context whose every setting differs from the defaults.
void Customise(CTextEffectContext& c) {
  c.SetEffectCaption(u"Holiday 2024");
  tagOrvoFont font = texttest::MakeFont(u"DejaVu Serif", 31, 0x80FF2010u, 3);
  c.SetFont(&font);
  c.SetSynchronousType(SynchronousType::Stretch);
  c.SetEntranceIndex(7);
  c.SetEntranceDuration(3 * kSecond);
  c.SetEntranceDirection(TextDirection::Bottom);
  c.SetEntranceHPosition(TextPosition::Far);
  c.SetEntranceVPosition(TextPosition::Custom);
  c.SetEntranceCustomHPos(0.125);
  c.SetEntranceCustomVPos(0.75);
  // Position 10 holds id 11 and exit position 45 holds id 100, so mixing up position and id would
  // show in these two settings.
  c.SetRemainIndex(10);
  // This duration and some values below (position 9, direction -2, INT64_MAX) lie outside the
  // usual range on purpose: a record must bring back whatever the context held.
  c.SetRemainDuration(-5);
  c.SetRemainHPosition(static_cast<TextPosition>(9));
  c.SetExitIndex(45);
  c.SetExitDuration(INT64_MAX);
  c.SetExitDirection(static_cast<TextDirection>(-2));
  c.SetTrackStart(11);
  c.SetTrackLength(22);
}

// Leaves out the track start and length, so tests that care about those check them separately.
void ExpectSameSettings(CTextEffectContext& a, CTextEffectContext& b) {
  EXPECT_EQ(Caption(a), Caption(b));
  // Both fonts start zeroed, so bytes that GetFont might leave alone cannot make the memcmp
  // differ.
  tagOrvoFont fa{}, fb{};
  a.GetFont(&fa);
  b.GetFont(&fb);
  EXPECT_EQ(std::memcmp(&fa, &fb, sizeof fa), 0);
  EXPECT_EQ(a.GetSynchronousType(), b.GetSynchronousType());
  EXPECT_EQ(a.GetEntranceIndex(), b.GetEntranceIndex());
  EXPECT_EQ(a.GetEntranceDuration(), b.GetEntranceDuration());
  EXPECT_EQ(a.GetEntranceDirection(), b.GetEntranceDirection());
  EXPECT_EQ(a.GetEntranceHPosition(), b.GetEntranceHPosition());
  EXPECT_EQ(a.GetEntranceVPosition(), b.GetEntranceVPosition());
  EXPECT_EQ(a.GetEntranceCustomHPos(), b.GetEntranceCustomHPos());
  EXPECT_EQ(a.GetEntranceCustomVPos(), b.GetEntranceCustomVPos());
  EXPECT_EQ(a.GetRemainIndex(), b.GetRemainIndex());
  EXPECT_EQ(a.GetRemainDuration(), b.GetRemainDuration());
  EXPECT_EQ(a.GetRemainHPosition(), b.GetRemainHPosition());
  EXPECT_EQ(a.GetExitIndex(), b.GetExitIndex());
  EXPECT_EQ(a.GetExitDuration(), b.GetExitDuration());
  EXPECT_EQ(a.GetExitDirection(), b.GetExitDirection());
}

TEST(TextEffectContext, DefaultRecordIsLaidOutByteForByte) {
  CTextEffectContext c;
  const std::vector<unsigned char> bytes = Record(c);
  const size_t base = ElementRecordSize();
  ASSERT_EQ(bytes.size(), base + kRecordSize);

  EXPECT_EQ(TextAt(bytes, base), u"TEXT EFFECT CONTEXT");
  // The 19 characters of the tag fill 38 bytes; the terminator here completes its 40.
  EXPECT_EQ(At<char16_t>(bytes, base + 38), 0);
  EXPECT_EQ(TextAt(bytes, base + 40), u"Input Text");
  // "Input Text" takes 22 bytes with its terminator, and the rest of the 1024-character buffer
  // must be zero so that no stray memory reaches the record.
  for (size_t i = base + 40 + 22; i < base + 2088; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(TextAt(bytes, base + 2088), u"Arial");
  EXPECT_EQ(At<int32_t>(bytes, base + 2152), 14);
  EXPECT_EQ(At<uint32_t>(bytes, base + 2156), 0xFF000000u);
  EXPECT_EQ(At<int32_t>(bytes, base + 2160), 0);
  EXPECT_EQ(At<int32_t>(bytes, base + 2164), 0);
  EXPECT_EQ(At<int32_t>(bytes, base + 2168), 1);
  // Runs three times, at 2172, 2246 and 2320 past the element part, for entrance, remain and exit.
  for (size_t phase = base + 2172; phase < bytes.size(); phase += kPhaseSize) {
    EXPECT_EQ(TextAt(bytes, phase), u"Text Effect Base");
    EXPECT_EQ(At<uint32_t>(bytes, phase + 34), 0u);
    EXPECT_EQ(At<int64_t>(bytes, phase + 38), kSecond);
    for (size_t i = phase + 46; i < phase + kPhaseSize; ++i) ASSERT_EQ(bytes[i], 0) << i;
  }
  EXPECT_EQ(c.GetEffectLength(), 3 * kSecond);
}

TEST(TextEffectContext, RecordReadsBackEveryField) {
  CTextEffectContext written;
  Customise(written);
  CQVMemoryStream s;
  ASSERT_TRUE(written.WriteToStream(&s));
  // Writing leaves the position at the end of the record, so it must go back to the start before
  // reading.
  s.Seek(0, QVSeekBegin);
  CTextEffectContext read;
  ASSERT_TRUE(read.ReadFromStream(&s));
  // The read must use up exactly what was written, or data stored after a record would be read
  // from the wrong place.
  EXPECT_EQ(s.Tell(), s.GetLength());
  ExpectSameSettings(read, written);
  EXPECT_EQ(read.GetTrackStart(), 11);
  EXPECT_EQ(read.GetTrackLength(), 22);
  EXPECT_FALSE(read.ReadFromStream(nullptr));
  EXPECT_FALSE(read.WriteToStream(nullptr));
}

// A record damaged anywhere, also just after its element part, is refused
// whole: the element part and the settings stay, and the stream returns to
// the record's start so nothing after it is read from the wrong place.
TEST(TextEffectContext, DamagedRecordChangesNothing) {
  CTextEffectContext source;
  // These values differ from those given to the target below (3 against 7, 5 against 11, 7 against
  // 13), so a partly applied record would be noticed.
  source.SetEntranceIndex(3);
  source.SetTrackStart(5);
  source.SetTrackLength(7);
  const std::vector<unsigned char> good = Record(source);
  const size_t base = ElementRecordSize();
  struct Damage {
    const char* what;
    size_t offset;  // a byte to alter, or the length to cut to
    bool cut;
  };
  // For a cut the offset is the length that remains; otherwise flipping bit 0x20 of the low byte
  // changes the case of one letter. The remain block starts at 2172 + 74 = 2246 and the exit block
  // at 2320, where the cut falls after its tag, id and duration.
  const Damage damages[] = {
      {"element part in other letter case", 0, false},
      {"cut after the element part", base, true},
      {"tag in other letter case", base + 2, false},      // 'E' -> 'e'
      {"remain phase tag", base + 2246 + 2, false},       // 'e' -> 'E'
      {"exit phase cut short", base + 2320 + 50, true},
      {"caption cut short", base + 1000, true},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::vector<unsigned char> bytes = good;
    if (d.cut)
      bytes.resize(d.offset);
    else
      bytes[d.offset] ^= 0x20;
    CQVMemoryStream s(bytes.data(), static_cast<int>(bytes.size()));
    CTextEffectContext c;
    Customise(c);
    c.SetTrackStart(11);
    c.SetTrackLength(13);
    char data[] = "mine";
    c.SetExternData(data, 4);
    // Snapshot taken before the failed read, as the reference for the comparison.
    CTextEffectContext before(c);
    EXPECT_FALSE(c.ReadFromStream(&s));
    EXPECT_EQ(s.Tell(), 0);
    ExpectSameSettings(c, before);
    EXPECT_EQ(c.GetTrackStart(), 11);
    EXPECT_EQ(c.GetTrackLength(), 13);
    // With no buffer given the call still returns the stored size, which shows that the attached
    // data survived.
    EXPECT_EQ(c.GetExternData(nullptr, 0), 4);
  }
}

TEST(TextEffectContext, CaptionKeepsAtMost1023Characters) {
  CTextEffectContext c;
  // 1023 is the longest caption that fits beside its terminator, 1024 the first to lose a
  // character; 0 gives an empty caption.
  for (size_t length : {size_t(0), size_t(1023), size_t(1024), size_t(5000)}) {
    const std::u16string text(length, u'x');
    c.SetEffectCaption(text.c_str());
    EXPECT_EQ(Caption(c), text.substr(0, 1023)) << length;
  }
  c.SetEffectCaption(u"kept");
  // Null is ignored, unlike an empty string, which clears the caption.
  c.SetEffectCaption(nullptr);
  EXPECT_EQ(Caption(c), u"kept");

  // A caption read from a record always ends inside the buffer.
  const size_t base = ElementRecordSize();
  std::vector<unsigned char> bytes = Record(c);
  // Only low bytes are written; the high bytes are already zero for this plain text. All 1024
  // characters become 'y' and no terminator is left, so the reader has to give up the last one.
  for (size_t i = base + 40; i < base + 2088; i += 2) bytes[i] = 'y';
  CQVMemoryStream s(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_TRUE(c.ReadFromStream(&s));
  EXPECT_EQ(Caption(c), std::u16string(1023, u'y'));
}

TEST(TextEffectContext, ConstructorsAndAssignment) {
  CTextEffectContext fromNull(nullptr);
  // A null source gives a usable context with its own caption, while the default constructor
  // starts with "Input Text".
  EXPECT_EQ(Caption(fromNull), u"Demo Text");
  tagOrvoFont font{};
  fromNull.GetFont(&font);
  EXPECT_EQ(std::u16string(font.face), u"Arial");
  EXPECT_EQ(font.size, 14);
  EXPECT_EQ(font.color, 0xFF000000u);
  EXPECT_EQ(fromNull.GetSynchronousType(), SynchronousType::Loop);
  EXPECT_EQ(fromNull.GetExitDuration(), kSecond);
  // Null fonts must be tolerated in both directions; reaching the next line is the whole check.
  fromNull.GetFont(nullptr);
  fromNull.SetFont(nullptr);

  CTextEffectContext source;
  Customise(source);
  CTextEffectContext fromPointer(&source);
  CTextEffectContext copied(source);
  CTextEffectContext assigned;
  assigned = source;
  for (CTextEffectContext* c : {&fromPointer, &copied, &assigned}) {
    ExpectSameSettings(*c, source);
    EXPECT_EQ(c->GetTrackStart(), 11);
    EXPECT_EQ(c->GetTrackLength(), 22);
  }
  // Assigning a context to itself must not lose its settings.
  assigned = assigned;
  ExpectSameSettings(assigned, source);
}

TEST(TextEffectContext, IndexesTranslateBetweenPositionsAndIds) {
  CTextEffectContext c;
  c.SetEntranceIndex(44);
  EXPECT_EQ(c.GetEntranceIndex(), 44);
  // Either side of the valid range 0 to 44 falls back to position 0, "None", instead of keeping
  // the earlier 44.
  for (int outside : {45, -1}) {
    c.SetEntranceIndex(outside);
    EXPECT_EQ(c.GetEntranceIndex(), 0);
  }
  c.SetRemainIndex(10);
  EXPECT_EQ(c.GetRemainIndex(), 10);  // id 11 stands at position 10
  c.SetExitIndex(45);
  EXPECT_EQ(c.GetExitIndex(), 45);  // id 100 "Shear"

  // Ids with no row (exit 46) read back from a record give -1.
  std::vector<unsigned char> bytes = Record(c);
  // The id follows the 34-byte tag of the exit block. Patching the record is needed because
  // SetExitIndex takes positions and so cannot name an id without a row.
  const size_t exitId = ElementRecordSize() + 2320 + 34;
  const uint32_t missing = 46;
  std::memcpy(bytes.data() + exitId, &missing, sizeof missing);
  CQVMemoryStream s(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_TRUE(c.ReadFromStream(&s));
  EXPECT_EQ(c.GetExitIndex(), -1);
}

// Durations 1 s / 1 s / 1 s unless a case says otherwise.
TEST(TextEffectContext, TrackTimeChoosesPhaseAndLocalTime) {
  using P = TextEffectPhase;
  struct Case {
    const char* what;
    SynchronousType sync;
    int64_t t, track;
    bool shows;
    P phase;
    int64_t local;
    int64_t entrance = kSecond;
  };
  // With 3 s in all, loop at 4.5 s wraps to 1.5 s, which is 0.5 s into remain. Stretch at 3 s of a
  // 6 s track scales to 3 * 3 / 6 = 1.5 s, the same moment. A phase includes its end time, so
  // exactly 1 s is still entrance and one unit later is remain at 1.
  const Case cases[] = {
      {"truncated, entrance end", SynchronousType::Truncated, kSecond, 0, true, P::Entrance, kSecond},
      {"truncated, remain start", SynchronousType::Truncated, kSecond + 1, 0, true, P::Remain, 1},
      {"truncated, past the end", SynchronousType::Truncated, 5 * kSecond, 0, true, P::Exit, kSecond},
      {"loop, second round", SynchronousType::Loop, 3 * kSecond, 0, true, P::Entrance, 0},
      {"loop, remain", SynchronousType::Loop, 45 * kSecond / 10, 0, true, P::Remain, kSecond / 2},
      {"stretch over 6 s", SynchronousType::Stretch, 3 * kSecond, 6 * kSecond, true, P::Remain, kSecond / 2},
      {"stretch, no track", SynchronousType::Stretch, 5 * kSecond, 0, true, P::Exit, kSecond},
      {"stretch, negative track", SynchronousType::Stretch, kSecond / 2, -1, true, P::Entrance, kSecond / 2},
      {"unknown type truncates", static_cast<SynchronousType>(7), 9 * kSecond, 0, true, P::Exit, kSecond},
      {"past a 2 s track", SynchronousType::Loop, 2 * kSecond + 1, 2 * kSecond, false, P::Entrance, 0},
      {"before the start", SynchronousType::Loop, -1, 0, false, P::Entrance, 0},
      {"no entrance", SynchronousType::Truncated, 0, 0, true, P::Entrance, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextEffectMoment m{};
    ASSERT_EQ(ChooseTextEffectMoment(c.entrance, kSecond, kSecond, c.sync, c.t, c.track, &m), c.shows);
    // When nothing shows, phase and local time are not checked, and the values in those cases are
    // only placeholders.
    if (!c.shows) continue;
    EXPECT_EQ(m.phase, c.phase);
    EXPECT_EQ(m.local, c.local);
  }
  TextEffectMoment m{};
  // With a total length of zero there is no moment to choose, even at time 0.
  EXPECT_FALSE(ChooseTextEffectMoment(0, 0, 0, SynchronousType::Loop, 0, 0, &m));
  // Products and sums past 64 bits neither wrap nor leave the phase.
  ASSERT_TRUE(ChooseTextEffectMoment(INT64_MAX / 2, INT64_MAX / 2, INT64_MAX / 2, SynchronousType::Stretch,
                                     INT64_MAX - 1, INT64_MAX, &m));
  // One unit before the end of the track scales to just short of the total, which lies in the last
  // phase.
  EXPECT_EQ(m.phase, TextEffectPhase::Exit);
  EXPECT_GE(m.local, 0);
  EXPECT_LE(m.local, INT64_MAX / 2);
}

TEST(TextEffectContext, DoTextEffectDrawsOnlyWhileTheItemShows) {
  CTextEffectContext c;  // every phase "None": the caption at rest
  texttest::TestFrame frame(320, 120);
  const texttest::TestFrame untouched(frame);
  // One unit past a 2 s track, although the three phases together last 3 s: the track length
  // decides.
  EXPECT_EQ(c.DoTextEffect(frame.frame(), 2 * kSecond + 1, 2 * kSecond), 0);
  EXPECT_TRUE(frame.SameAs(untouched));

  c.SetEntranceDuration(0);
  c.SetRemainDuration(2 * kSecond);
  EXPECT_EQ(c.DoTextEffect(frame.frame(), 0, 0), 1);  // the entrance at dur 0
  EXPECT_FALSE(frame.SameAs(untouched));

  // With every phase at zero the item never shows, unlike the case above, where a zero entrance
  // still draws because remain has a length.
  c.SetRemainDuration(0);
  c.SetExitDuration(0);
  texttest::TestFrame second(320, 120);
  EXPECT_EQ(c.DoTextEffect(second.frame(), 0, 0), 0);
  EXPECT_TRUE(second.SameAs(untouched));
}

}  // namespace
