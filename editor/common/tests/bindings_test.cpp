// The bindings' conversions and the shared routines, table by table.
#include <QDir>
#include <QFile>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/Bindings.h"
#include "kit/FmtcatClass.h"
#include "kit/Folders.h"
#include "kit/PXConst.h"
#include "kit_fixture.h"
#include "win32/shellopen.h"

TEST(Bindings, ConversionsTable) {
  // The input colour has red in its lowest byte and the ARGB value has it in the third, so red and
  // blue trade places. Below, 0x123456 becomes 0x563412 under its alpha of 0x80.
  EXPECT_EQ(ColorAlphaToARGB(0x000000FF, 255), 0xFFFF0000u);
  uint8_t alpha = 0;
  EXPECT_EQ(ARGBToColor(0xFFFF0000, alpha), 0x000000FFu);
  EXPECT_EQ(alpha, 0xFF);
  EXPECT_EQ(ColorAlphaToARGB(0x00123456, 0x80), 0x80563412u);
  EXPECT_EQ(ColorToARGB(0x0000FF00), 0xFF00FF00u);
  // Only the top byte changes; there is no swap, as both sides are ARGB.
  EXPECT_EQ(SetARGBAlpha(0x11223344, 0x7F), 0x7F223344u);

  EXPECT_EQ(JoinInt64(0x00000001, 0xFFFFFFFF), 0x1FFFFFFFFLL);
  int32_t hi = 0, lo = 0;
  // -2 is 0xFFFFFFFFFFFFFFFE, so the upper half reads as -1 and the lower as -2. The casts below
  // pass both halves as unsigned bit patterns for the way back.
  SplitInt64(hi, lo, -2);
  EXPECT_EQ(hi, -1);
  EXPECT_EQ(lo, -2);
  EXPECT_EQ(JoinInt64(static_cast<uint32_t>(hi), static_cast<uint32_t>(lo)), -2);
  // The low word is cut to 16 bits, 0x12345 to 0x2345, so its overflow cannot reach the high word.
  EXPECT_EQ(PackWords(0x12, 0x12345), 0x122345);
  EXPECT_EQ(HiWordOf(0x12345678), 0x1234);
  EXPECT_EQ(LoWordOf(0x12345678), 0x5678);

  const struct {
    int64_t seconds;
    const char* text;
  } times[] = {{0, "00:00:00"}, {3725, "01:02:05"}, {360000, "100:00:00"}, {59, "00:00:59"}};
  // Hours do not wrap at a day and may take three digits: 360000 seconds are 100 hours. 3725 is
  // 3600 + 2 * 60 + 5.
  for (const auto& t : times) EXPECT_EQ(SecondsToTimeText(t.seconds), t.text);

  // The top byte is the list type and the low 24 bits are the index; an index with all 24 bits set
  // reads as -1.
  EXPECT_EQ(RefIndex(0x01FFFFFF), -1);
  EXPECT_EQ(RefListType(0x01FFFFFF), 1);
  EXPECT_EQ(RefIndex(0x03000005), 5);
  EXPECT_EQ(RefListType(0xFFFFFFFF), 255);
  // Four fields in one value: x from bit 48, y from bit 32, the transition id from bit 1 and the
  // hit flag in bit 0. The id and flag here make 236 * 2 + 1 = 473.
  const int64_t v = (int64_t{640} << 48) | (int64_t{480} << 32) | (int64_t{236} << 1) | 1;
  EXPECT_EQ(ValueX(v), 640);
  EXPECT_EQ(ValueY(v), 480);
  EXPECT_EQ(ValueTransitionID(v), 236);
  EXPECT_TRUE(ValueTransitionHit(v));

  EXPECT_EQ(ContainerExtension(5), ".mp4");
  EXPECT_EQ(ContainerFilter(10), "Windows Meida Video File(*.wmv)|*.wmv");
  EXPECT_EQ(ContainerExtension(28), ".swf");
  // Indexes outside the table, 29 here and -1 below, give empty text.
  EXPECT_EQ(ContainerExtension(29), "");
  EXPECT_EQ(ContainerFilter(-1), "");
  EXPECT_FALSE(GetFileVersionText().isEmpty());
  EXPECT_EQ(GetFileVersionText().count('.'), 3);
}

TEST(Bindings, FontRecordKeepsThirtyOneCharactersAndZeroesTheRest) {
  QFont font(QString(40, 'F'));
  font.setPointSize(12);
  font.setBold(true);
  font.setStrikeOut(true);
  tagOrvoFont r;
  // Filled with a non-zero pattern first, so a field that the conversion leaves unset would show
  // up in the checks on reserved and the terminator.
  std::memset(&r, 0xCD, sizeof r);
  r = FontToRecord(font, 0x000000FF, 0x80);
  EXPECT_EQ(std::u16string(r.face), std::u16string(31, u'F'));
  EXPECT_EQ(r.face[31], 0);
  EXPECT_EQ(r.size, 12);
  EXPECT_EQ(r.color, 0x80FF0000u);
  EXPECT_EQ(r.style, 9);
  EXPECT_EQ(r.reserved, 0);

  QFont back;
  uint32_t colour = 0;
  // The way back restores the colour without its alpha, and the family stays at the 31 characters
  // that fitted.
  RecordToFont(r, back, colour);
  EXPECT_EQ(back.family(), QString(31, 'F'));
  EXPECT_EQ(colour, 0x000000FFu);
  EXPECT_TRUE(back.bold());
  EXPECT_TRUE(back.strikeOut());
  EXPECT_FALSE(back.italic());
}

TEST(Bindings, PathArraysRefuseWhatDoesNotFit) {
  WCHAR** paths = nullptr;
  ASSERT_TRUE(AllocPathArray(paths, 2));
  EXPECT_TRUE(SetPathBuffer(paths, 0, "/a/b.jpg"));
  EXPECT_EQ(GetPathBuffer(paths, 0), "/a/b.jpg");
  EXPECT_TRUE(SetPathBuffer(paths, 1, QString(259, 'x')));
  EXPECT_EQ(GetPathBuffer(paths, 1).size(), 259);
  // 260 units do not fit with a NUL: refused, the buffer left empty.
  EXPECT_FALSE(SetPathBuffer(paths, 1, QString(260, 'y')));
  EXPECT_EQ(GetPathBuffer(paths, 1), "");
  // SetPathBuffer is given no count, so it has to recognise the end of a two-entry array by
  // itself.
  EXPECT_FALSE(SetPathBuffer(paths, 2, "/past/the/end"));
  EXPECT_FALSE(SetPathBuffer(paths, -1, "/x"));
  FreePathArray(paths, 2);
  // Freeing also clears the caller's pointer.
  EXPECT_EQ(paths, nullptr);
}

TEST(Bindings, FirstVideoSizeSkipsOtherStreams) {
  // Built byte by byte: the list has its count at 0 and stream pointers from 8; a stream has its
  // kind at 0, width at 156 and height at 160. The audio stream comes first with a zero size, so
  // taking it by mistake would give 0 by 0.
  alignas(8) uint8_t audio[200] = {}, video[200] = {};
  const int32_t kindAudio = 1, w = 1280, h = 720;
  std::memcpy(audio, &kindAudio, 4);
  std::memcpy(video + 156, &w, 4);
  std::memcpy(video + 160, &h, 4);
  alignas(8) uint8_t list[8 + 2 * sizeof(void*)] = {};
  const int32_t count = 2;
  std::memcpy(list, &count, 4);
  void* streams[] = {audio, video};
  std::memcpy(list + 8, streams, sizeof streams);
  int width = -1, height = -1;
  FirstVideoSize(list, width, height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  // A null list overwrites the earlier size with zeros instead of leaving it.
  FirstVideoSize(nullptr, width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

namespace {
// A description with one video codec (two resolutions, no frame rates) and
// two audio codecs (ids 2 and 4) sharing a 128 bitrate entry.
struct Description {
  // The tables point at other members of the same object, so do not copy a Description: the copy's
  // pointers would still lead into the source.
  tagFmtcatDescription d{};
  tagFmtcatCodec video{}, mp3{}, pcm{};
  tagFmtcatEntry res[2]{}, rate{};
  Description() {
    // copy() writes no terminator; the zero-initialised name supplies it.
    std::u16string(u"H.264").copy(video.name, 5);
    video.id = 28;
    res[0].first = 1280, res[0].second = 720, res[1].first = 640, res[1].second = 480;
    std::u16string(u"1280x720").copy(res[0].name, 8);
    video.listA.count = 2;
    video.listA.entries[0] = &res[0];
    video.listA.entries[1] = &res[1];
    video.listA.defaultIndex = 1;
    rate.first = 128;
    for (auto* c : {&mp3, &pcm}) {
      c->listD.count = 1;
      c->listD.entries[0] = &rate;
    }
    mp3.id = 2;
    pcm.id = 4;
    d.videoCodecCount = 1;
    d.videoCodecs[0] = &video;
    d.audioCodecCount = 2;
    d.audioCodecs[0] = &mp3;
    d.audioCodecs[1] = &pcm;
    d.defaultAudioCodec = 1;
  }
};
}  // namespace

TEST(Bindings, FormatDescriptionReader) {
  Description desc;
  TFmtcatClass f(&desc.d);
  // Both codecs share one entry of 128, so the result depends on the codec: id 2 multiplies it by
  // 1000, id 4 returns it as it stands.
  EXPECT_EQ(f.GetAudioBitrate(0, 0), 128000);
  EXPECT_EQ(f.GetAudioBitrate(1, 0), 128);
  EXPECT_EQ(f.GetVideoCodecName(0), "H.264");
  EXPECT_EQ(f.GetVideoCodecID(0), 28);
  EXPECT_EQ(f.GetResolutionCount(0), 2);
  EXPECT_EQ(f.GetDefaultResolution(0), 1);
  EXPECT_EQ(f.GetResolutionName(0, 0), "1280x720");
  int second = -1, first = -1;
  // The out parameters come second before first, so the width is in the last argument.
  f.GetResolution(0, 1, second, first);
  EXPECT_EQ(first, 640);
  EXPECT_EQ(second, 480);
  f.GetResolution(0, 2, second, first);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  // Unlike a missing resolution, which gives zeros, a missing frame rate falls back to 20 and 1.
  f.GetFrameRate(0, 0, second, first);  // no frame rates listed
  EXPECT_EQ(first, 20);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(f.GetDefaultAudioCodec(), 1);
  // Bad indexes give 0 or "".
  EXPECT_EQ(f.GetVideoCodecName(1), "");
  EXPECT_EQ(f.GetAudioCodecID(-1), 0);
  EXPECT_EQ(f.GetAudioBitrate(2, 0), 0);
  EXPECT_EQ(f.GetSampleRate(0, 0), 0);
  // A null description reads as an empty one.
  TFmtcatClass none(nullptr);
  EXPECT_EQ(none.GetVideoCodecCount(), 0);
  EXPECT_EQ(none.GetAudioBitrateName(0, 0), "");
}

TEST_F(KitTest, FilesFoldersAndLinks) {
  const QString dir = Scratch();
  EXPECT_EQ(GetUniqueFileName(dir, "Video", ".mp4"), dir + "Video.mp4");
  QFile(dir + "Video.mp4").open(QIODevice::WriteOnly);
  // The folder may come without its closing slash. The plain name is tried first, then numbers
  // from 0 upwards.
  EXPECT_EQ(GetUniqueFileName(dir.chopped(1), "Video", ".mp4"), dir + "Video0.mp4");
  QFile(dir + "Video0.mp4").open(QIODevice::WriteOnly);
  EXPECT_EQ(GetUniqueFileName(dir, "Video", ".mp4"), dir + "Video1.mp4");

  // The path need not exist yet, nor do its folders.
  EXPECT_GT(GetDiskFreeBytes(dir + "not/yet/made.mp4"), 0);
  {
    const testsupport::ScopedEnv staged("QV_FREE_SPACE_BYTES", "1234");
    EXPECT_EQ(GetDiskFreeBytes(dir), 1234);
  }

  QFile(kit::AutoSaveFile()).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::exists(dir + "tmpfile.pxs"));
  DeleteAutoSaveFile();
  EXPECT_FALSE(QFile::exists(dir + "tmpfile.pxs"));

  // The link file lies in the data folder; only web addresses come out of it.
  setenv("QV_DATA_DIR", scratch_.c_str(), 1);
  const QString fallback = kit::kDefaultLinkURL;
  // Without a link file the default address is returned, as it is below for a missing key or a
  // refused value.
  EXPECT_EQ(GetLinkURL("Support"), fallback);
  QFile link(dir + "knilovro.dat");
  ASSERT_TRUE(link.open(QIODevice::WriteOnly));
  link.write("[link]\nSupport=https://support.example.com/ask\nProduct=file:///etc/passwd\nOther=--x\n");
  link.close();
  EXPECT_EQ(GetLinkURL("Support"), "https://support.example.com/ask");
  EXPECT_EQ(GetLinkURL("Product"), fallback);
  EXPECT_EQ(GetLinkURL("Other"), fallback);
  EXPECT_EQ(GetLinkURL("Missing"), fallback);
  unsetenv("QV_DATA_DIR");

  std::vector<std::string> opened;
  // Stands in for the real opener, so no browser starts. It captures a local by reference and must
  // be removed before the test ends.
  win32::SetOpenAddressHook([&](const std::string& a) {
    opened.push_back(a);
    return true;
  });
  EXPECT_TRUE(kit::ShellOpen(fallback));
  EXPECT_FALSE(kit::ShellOpen("mailto:x@example.com"));
  win32::SetOpenAddressHook({});
  // The mail address was refused before it reached the hook.
  EXPECT_EQ(opened.size(), 1u);
}
