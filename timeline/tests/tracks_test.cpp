// What the tracks admit, how many they hold, and how the music track keeps
// its items together.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <string>

#include "Basekit.h"
#include "TimeLineDoc.h"
#include "media_fixtures.h"
#include "test_paths.h"
#include "timeline_fixtures.h"

namespace fs = std::filesystem;
using tlt::kSecond;

namespace {

// A tone of the given length at a low rate, so files stay small.
void WriteTone(const fs::path& path, double seconds) {
  // One channel at 8000 samples a second: 2 s needs 16000 samples, and 0.05 s needs 400.
  const int rate = 8000;
  fixtures::WriteWav(path, rate, 1, static_cast<int>(seconds * rate),
                     [](int i, int) { return static_cast<int16_t>(6000 * std::sin(i * 0.1)); });
}

// Each element is built by a function and not in the table, because it needs the track of the
// document it goes into, and that document is made inside the loop.
struct AdmissionCase {
  const char* name;
  std::function<CElementObject*(CClipList*, const fs::path&)> make;
  bool accepted;
  const char* logLine;  // a part of the line logged for a refusal
};

// Trimming a colour gives a length exact to the tick, which an encoded file could not promise. A
// colour has no file name, which is why the refusal logs "(null)".
CElementObject* ColorTrimmedTo(CClipList* list, int64_t length) {
  auto* media = new CMultiTransitionObject(0xFF336699u, list);
  media->SetCropValidate(1);
  media->SetCropTime(0, length);
  return media;
}

CElementObject* Picture(CClipList* list, const fs::path& dir, const char* file, int w, int h) {
  // The picture has to be on disk before an object is made from its path.
  fixtures::WritePng(dir / file, w, h);
  return new CMultiTransitionObject(fixtures::U16(dir / file).c_str(), list);
}

}  // namespace

TEST(Tracks, MediaAdmission) {
  const fs::path dir = testsupport::ScratchDir();
  // The length and width limits are tested on both sides: 9999999 ticks is refused and 10000000
  // accepted, 8192 pixels accepted and 8193 refused.
  const AdmissionCase cases[] = {
      {"1 s less one tick", [](CClipList* l, const fs::path&) { return ColorTrimmedTo(l, kSecond - 1); }, false,
       "File((null)) is too short(9999999)"},
      {"exactly 1 s", [](CClipList* l, const fs::path&) { return ColorTrimmedTo(l, kSecond); }, true, nullptr},
      {"short video",
       [](CClipList* l, const fs::path& d) {
         fixtures::WriteVideo(d / "short.mkv", {.width = 64, .height = 48, .fps = 25, .seconds = 0.5, .audio = false});
         return new CMultiTransitionObject(fixtures::U16(d / "short.mkv").c_str(), l);
       },
       false, "File(short.mkv) is too short("},
      {"8192 wide", [](CClipList* l, const fs::path& d) { return Picture(l, d, "edge.png", 8192, 2); }, true, nullptr},
      {"8193 wide", [](CClipList* l, const fs::path& d) { return Picture(l, d, "wide.png", 8193, 100); }, false,
       "File(wide.png) video size(8193x100) too big"},
      {"1 wide", [](CClipList* l, const fs::path& d) { return Picture(l, d, "thin.png", 1, 100); }, false,
       "File(thin.png) video size(1x100) too short"},
      {"sound only",
       [](CClipList* l, const fs::path& d) {
         WriteTone(d / "tone.wav", 2);
         return new CMultiTransitionObject(fixtures::U16(d / "tone.wav").c_str(), l);
       },
       false, "File(tone.wav) don't exist video stream."},
  };
  for (const AdmissionCase& c : cases) {
    // A new document and log for each case keep the count at 0 or 1 and stop an earlier refusal
    // from satisfying a later check.
    CTimeLineDoc doc;
    tlt::LogLines log;
    // The element passes to the track here, and the test does not touch it again, whether it was
    // accepted or refused.
    doc.GetMediaList()->AddObject(c.make(doc.GetMediaList(), dir), true);
    EXPECT_EQ(doc.GetMediaCount(), c.accepted ? 1 : 0) << c.name;
    if (c.logLine) {
      EXPECT_TRUE(log.Contains(c.logLine)) << c.name;
    }
  }
}

TEST(Tracks, MusicAdmission) {
  const fs::path dir = testsupport::ScratchDir();
  WriteTone(dir / "tenth.wav", 0.1);
  WriteTone(dir / "shorter.wav", 0.05);
  fixtures::WritePng(dir / "still.png", 16, 16);
  CTimeLineDoc doc;
  tlt::LogLines log;
  // The return value is the new item's index. A tenth of a second is just long enough; the 0.05 s
  // file that follows is not.
  EXPECT_EQ(doc.AddMusic(fixtures::U16(dir / "tenth.wav").c_str(), true), 0);
  doc.AddMusic(fixtures::U16(dir / "shorter.wav").c_str(), true);
  doc.AddMusic(fixtures::U16(dir / "still.png").c_str(), true);
  EXPECT_EQ(doc.GetMusicCount(), 1);
  EXPECT_TRUE(log.Contains("Audio File(shorter.wav) Too Short("));
  EXPECT_TRUE(log.Contains("File(still.png) don't exist audio stream."));
  EXPECT_FALSE(doc.GetMusicObject(0)->VideoValidate());  // sound only is decoded

  // Headers that claim no channels or more than can be mixed: no sound.
  const std::string tone = [&] {
    std::ifstream in(dir / "tenth.wav", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  for (uint16_t channels : {uint16_t(0), uint16_t(65535)}) {
    std::string patched = tone;
    // In a WAV header bytes 22 and 23 hold the channel count, low byte first, so 65535 becomes FF
    // FF. The rest of the file stays a valid tone, and only the count can cause the refusal.
    patched[22] = char(channels & 0xFF);
    patched[23] = char(channels >> 8);
    const fs::path file = dir / ("channels-" + std::to_string(channels) + ".wav");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // AddMusic opens it.
    std::ofstream(file, std::ios::binary) << patched;
    doc.AddMusic(fixtures::U16(file).c_str(), true);
    // Still only the first tone: neither patched file was added.
    EXPECT_EQ(doc.GetMusicCount(), 1) << channels;
  }
  EXPECT_TRUE(log.Contains("channels-65535.wav: 65535 channels"));
  EXPECT_EQ(doc.AddMusic(nullptr, true), -1);
  EXPECT_EQ(doc.GetMusicList()->AddColor(0xFF000000, true), -1);  // colours only on the media track
}

TEST(Tracks, MediaAccessorsReachTheClipAndItsOwnSound) {
  const fs::path dir = testsupport::ScratchDir();
  fixtures::WriteVideo(dir / "clip.mkv", {.width = 64, .height = 48, .fps = 25, .seconds = 2.0, .audio = true});
  CTimeLineDoc doc;
  doc.AddMedia(fixtures::U16(dir / "clip.mkv").c_str(), true);
  doc.AddColor(0xFF112233, true);
  // Stops the test here if an add failed, since the checks below rely on the video at index 0 and
  // the colour at index 1.
  ASSERT_EQ(doc.GetMediaCount(), 2);
  EXPECT_EQ(doc.GetMediaType(0), 2);
  EXPECT_EQ(doc.GetMediaType(1), 1);
  EXPECT_EQ(doc.GetMediaColor(1), 0xFF112233u);
  // The length read from the file may differ from the requested 2 s by up to a tenth of a second.
  EXPECT_NEAR(static_cast<double>(doc.GetMediaOriginalLength(0)), 2.0 * kSecond, 0.1 * kSecond);
  EXPECT_TRUE(doc.MediaAudioExist(0));
  EXPECT_FALSE(doc.MediaAudioExist(1));
  EXPECT_TRUE(doc.MediaAudioValidate(0));
  // Switches the clip's sound off, which MediaAudioValidate reports; whether the clip has sound is
  // the separate question asked by MediaAudioExist.
  doc.SetMediaAudioValidate(false, 0);
  EXPECT_FALSE(doc.MediaAudioValidate(0));
  doc.SetMediaAudioVolume(40, 0);
  EXPECT_EQ(doc.GetMediaAudioVolume(0), 40);
  doc.SetMediaClipValidate(0, 1);
  doc.SetElementCropStart(0, kSecond / 2, ListMedia);
  // The start set through the general element call must read the same through the media call, as
  // both describe one crop.
  EXPECT_EQ(doc.GetMediaClipStart(0), kSecond / 2);
  EXPECT_EQ(doc.GetElementCropStart(0, ListMedia), kSecond / 2);
  EXPECT_EQ(doc.GetMediaClipValidate(0), 1);
  doc.SetMediaReservedData(1, 77, &doc);
  unsigned id = 0;
  void* ptr = nullptr;
  EXPECT_EQ(doc.GetMediaReservedData(1, &id, &ptr), 1);
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(ptr, &doc);
  const char tag[] = "abc";
  EXPECT_EQ(doc.SetMediaExternData(1, const_cast<char*>(tag), 3), 1);
  // There is no element 5, so the call returns 0 where success gives 1.
  EXPECT_EQ(doc.SetMediaExternData(5, const_cast<char*>(tag), 3), 0);
  char back[3] = {};
  // Reading returns the number of bytes copied, not a success flag. The tag goes in without its
  // closing zero, so the string below is built with an explicit length.
  EXPECT_EQ(doc.GetMediaExternData(1, back, 3), 3);
  EXPECT_EQ(std::string(back, 3), "abc");
  // Checks both sizes in one number: 1024 * 10000 + 768 = 10240768.
  EXPECT_EQ(doc.GetMediaDefaultWidth() * 10000 + doc.GetMediaDefaultHeight(), 10240768);
  EXPECT_EQ(doc.GetMediaFileName(7), nullptr);
}

TEST(Tracks, TheCapRefusesTheNextElementWithItsLogLine) {
  CTimeLineDoc doc;
  tlt::LogLines log;
  // One more than the track may hold, so exactly one element is refused.
  const int n = CTransitionClipList::kMaxCaps + 1;
  // The array comes from the library's own allocator and is not freed here after AddObjects has
  // received it.
  auto** batch = static_cast<CElementObject**>(GetLocalMemory(n * static_cast<int>(sizeof(void*))));
  for (int i = 0; i < n; ++i) batch[i] = new CMultiTransitionObject(0xFF000000u + i, doc.GetMediaList());
  doc.GetMediaList()->AddObjects(batch, n, true);
  EXPECT_EQ(doc.GetMediaCount(), 1024);
  EXPECT_TRUE(log.Contains("Out of List(3) Max Caps(1024)."));
  // Element i was given the colour base + i, so finding base + 1023 at index 1023 shows that the
  // order was kept and that the last element was the one refused.
  EXPECT_EQ(doc.GetMediaColor(1023), 0xFF000000u + 1023);

  const fs::path dir = testsupport::ScratchDir();
  WriteTone(dir / "beep.wav", 0.2);
  const std::u16string beep = fixtures::U16(dir / "beep.wav");
  // 257 pointers to one string: the same file may be added repeatedly, and beep has to outlive the
  // call.
  std::vector<WCHAR*> paths(CMusicList::kMaxCaps + 1, const_cast<WCHAR*>(beep.c_str()));
  doc.AddMusics(paths.data(), static_cast<int>(paths.size()), true);
  EXPECT_EQ(doc.GetMusicCount(), 256);
  EXPECT_TRUE(log.Contains("Out of List(2) Max Caps(256)."));
}

// Items are named by one letter, so a test can write a track as "abc" and compare the result as
// text. The tones last 10 s for a and b, and 5 s for c and n.
class MusicTrack : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDir();
    for (auto [name, seconds] : {std::pair{"a.wav", 10.0}, {"b.wav", 10.0}, {"c.wav", 5.0}, {"n.wav", 5.0}}) {
      WriteTone(dir_ / name, seconds);
      // The first letter of the file name is the key, so the names must differ in it.
      paths_[name[0]] = fixtures::U16(dir_ / name);
    }
  }
  void Add(const std::string& names) {
    for (char c : names) doc_.AddMusic(paths_[c].c_str(), true);
  }
  std::string Placement() { return tlt::Placement(doc_.GetMusicList()); }

  fs::path dir_;
  std::map<char, std::u16string> paths_;
  CTimeLineDoc doc_;
};

TEST_F(MusicTrack, ItemsFollowEachOtherAndCloseGapsOnDelete) {
  Add("abc");
  // In tenths of a second: a fills 0 to 10 s, b 10 to 20 s and c 20 to 25 s.
  EXPECT_EQ(Placement(), "0+100 100+100 200+50");
  EXPECT_EQ(doc_.GetMusicTrackLength(), 25 * kSecond);
  EXPECT_EQ(doc_.GetElementIndex(15 * kSecond, ListMusic), 1);
  doc_.DeleteMusic(1);
  // With b gone, c moves forward by b's 10 s, from 20 s to 10 s.
  EXPECT_EQ(Placement(), "0+100 100+50");
  doc_.DeleteMusic(5);  // outside the track: nothing
  EXPECT_EQ(Placement(), "0+100 100+50");

  doc_.ClearMusic();
  Add("abc");
  doc_.SetElementSelected(0, true, ListMusic);
  doc_.SetElementSelected(1, true, ListMusic);
  doc_.DeleteSelMusic();
  // Deleting two selected items moves c forward by both lengths, 20 s in all, to the start.
  EXPECT_EQ(Placement(), "0+50");
}

TEST_F(MusicTrack, AnInsertPushesLaterItemsBack) {
  Add("ab");
  doc_.InsertMusic(1, paths_['n'].c_str(), true);
  // The new 5 s item takes b's place at 10 s and pushes b from 10 s to 15 s.
  EXPECT_EQ(Placement(), "0+100 100+50 150+100");
}

TEST_F(MusicTrack, StartsNeverGoBelowZero) {
  Add("ab");
  // Puts b at 5 s, inside a. Closing the gap by a's full 10 s would place b at -5 s, so the start
  // has to stop at 0.
  doc_.SetElementTrackStart(1, 5 * kSecond, ListMusic);
  doc_.DeleteMusic(0);
  EXPECT_EQ(Placement(), "0+100");
}

// Where the user put an item (or where narration was recorded) survives
// saving and loading; interactive adds still follow the last item.
TEST_F(MusicTrack, ALoadedProjectKeepsItsGaps) {
  Add("ab");
  // Leaves 2 s free before a and, as a now ends at 12 s, another 18 s before b at 30 s.
  doc_.SetElementTrackStart(0, 2 * kSecond, ListMusic);
  doc_.SetElementTrackStart(1, 30 * kSecond, ListMusic);
  const std::u16string project = fixtures::U16(dir_ / "gaps.pxs");
  ASSERT_TRUE(doc_.WriteToFile(project.c_str()));

  // A second document, so the placement compared can only have come from the file.
  CTimeLineDoc loaded;
  ASSERT_TRUE(loaded.ReadFromFile(project.c_str(), true));
  EXPECT_EQ(tlt::Placement(loaded.GetMusicList()), "20+100 300+100");
  loaded.AddMusic(paths_['c'].c_str(), true);
  // The added item starts where the last one ends, 30 + 10 = 40 s, and the earlier gaps stay open.
  EXPECT_EQ(tlt::Placement(loaded.GetMusicList()), "20+100 300+100 400+50");
}
