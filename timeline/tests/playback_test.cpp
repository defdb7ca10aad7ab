// Frame and audio production: clips, transitions, overlays, mixed sound,
// seeking, and edits of the overlays from another thread while frames are
// pulled.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DecorateObject.h"
#include "OverBlack.h"
#include "TextEffect.h"
#include "TimeLineDoc.h"
#include "media_fixtures.h"
#include "test_paths.h"
#include "timeline_fixtures.h"

using tlt::kSecond;

namespace {

constexpr unsigned kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
constexpr int64_t kTenth = kSecond / 10;
constexpr int kWidth = 64, kHeight = 36;
constexpr unsigned kInvertEffect = 5;  // the bitmap effect library's "Invert"

// A pixel as a letter: r(ed), b(lue), c(yan), w(hite), k (black), ? other.
char Tone(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  auto hi = [](int v) { return v > 200; };
  auto lo = [](int v) { return v < 60; };
  if (hi(r) && lo(g) && lo(b)) return 'r';
  if (lo(r) && lo(g) && hi(b)) return 'b';
  if (lo(r) && hi(g) && hi(b)) return 'c';
  if (hi(r) && hi(g) && hi(b)) return 'w';
  if (lo(r) && lo(g) && lo(b)) return 'k';
  return '?';
}

// Every tone in the frame, each once, in order of first appearance.
std::string Tones(const fixtures::OwnedFrame& f) {
  std::string seen;
  for (uint32_t px : f.pixels)
    if (seen.find(Tone(px)) == std::string::npos) seen += Tone(px);
  return seen;
}

// Colour clips (waiting for each) with their lengths and out times.
struct ColorClip {
  unsigned argb;
  int64_t length, out = 0;
  unsigned transition = 0;
};
void AddClips(CTimeLineDoc& doc, std::initializer_list<ColorClip> clips) {
  const int first = doc.GetMediaCount();
  for (const ColorClip& c : clips) {
    const int i = doc.GetMediaCount();
    doc.AddColor(c.argb, true);
    ASSERT_EQ(doc.GetMediaCount(), i + 1);
    doc.SetElementTrackLength(i, c.length, ListMedia);
  }
  int i = first;
  for (const ColorClip& c : clips) {
    doc.SetTransitionID(c.transition, i);
    doc.SetTransitionLength(c.out, i++);
  }
}

// Pulls video frames from the current position until the pull fails (at
// most limit), giving each frame's start and centre tone.
struct Pulled {
  int64_t start, end;
  char tone;
};
std::vector<Pulled> PullAll(CTimeLineDoc& doc, int limit = 1000) {
  fixtures::OwnedFrame f(kWidth, kHeight);
  std::vector<Pulled> frames;
  while (int(frames.size()) < limit && doc.GetNextVideoFrame(f.frame))
    frames.push_back({f.frame.start, f.frame.end, Tone(f.At(kWidth / 2, kHeight / 2))});
  return frames;
}

char ToneAt(CTimeLineDoc& doc, int64_t t, fixtures::OwnedFrame& f) {
  int64_t p = t;
  doc.Seek(p);
  EXPECT_EQ(p, t);
  EXPECT_TRUE(doc.GetNextVideoFrame(f.frame));
  EXPECT_EQ(f.frame.start, t);
  return Tone(f.At(kWidth / 2, kHeight / 2));
}

class Playback : public ::testing::Test {
 protected:
  void SetUp() override { doc.SetFrameSize(kWidth, kHeight); }
  CTimeLineDoc doc;
};

}  // namespace

TEST_F(Playback, TwoClipsThroughATransitionFrameByFrame) {
  // Red and blue of 5 s with 2 s of transition id 0 ("None": the outgoing
  // clip for the first half, the incoming one for the second).
  AddClips(doc, {{kRed, 5 * kSecond, 2 * kSecond}, {kBlue, 5 * kSecond}});
  ASSERT_EQ(doc.GetTimeLineLength(), 8 * kSecond);

  // From a new document (nothing open yet) and again after a seek to 0.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      int64_t p = 0;
      ASSERT_TRUE(doc.Seek(p));
    }
    const std::vector<Pulled> frames = PullAll(doc);
    // 0, 0.1, ... 8.0 s: the frame at the very end is still produced.
    ASSERT_EQ(frames.size(), 81u) << "pass " << pass;
    for (size_t i = 0; i < frames.size(); ++i) {
      ASSERT_EQ(frames[i].start, int64_t(i) * kTenth);
      ASSERT_EQ(frames[i].end, frames[i].start + kTenth);
    }
    auto at = [&](int tenth) { return frames[tenth].tone; };
    EXPECT_EQ(at(0), 'r');
    EXPECT_EQ(at(29), 'r');
    EXPECT_EQ(at(35), 'r');  // inside the transition, first half
    EXPECT_EQ(at(39), 'r');
    EXPECT_EQ(at(40), 'b');  // its middle
    EXPECT_EQ(at(45), 'b');
    EXPECT_EQ(at(50), 'b');  // the first clip has ended
    EXPECT_EQ(at(79), 'b');
    EXPECT_EQ(at(80), 'k');  // the second one too: black
  }

  fixtures::OwnedFrame first(kWidth, kHeight);
  ASSERT_TRUE(doc.GetFirstFrame(first.frame));
  EXPECT_EQ(Tone(first.At(1, 1)), 'r');
}

TEST_F(Playback, EndsOfTheWalk) {
  // An empty document gives one black frame, then the end; with sound being
  // captured, black frames and silence go on.
  fixtures::OwnedFrame f(kWidth, kHeight, 0x12345678);
  ASSERT_TRUE(doc.GetNextVideoFrame(f.frame));
  EXPECT_EQ(Tones(f), "k");
  EXPECT_FALSE(doc.GetNextVideoFrame(f.frame));
  auto audio = std::make_unique<tagAudioFrame>();
  EXPECT_TRUE(doc.GetNextAudioFrame(*audio));  // silence at 0
  EXPECT_FALSE(doc.GetNextAudioFrame(*audio));

  doc.SetCaptureSound(true);
  for (int i = 0; i < 5; ++i) {
    f.pixels.assign(f.pixels.size(), 0xFFFFFFFF);
    ASSERT_TRUE(doc.GetNextVideoFrame(f.frame));
    EXPECT_EQ(f.frame.start, (i + 1) * kTenth);  // the failed pull did not advance
    EXPECT_EQ(Tones(f), "k");
    audio->data[0] = 1;
    ASSERT_TRUE(doc.GetNextAudioFrame(*audio));
    EXPECT_EQ(audio->valid, 8192);
    EXPECT_EQ(audio->data[0], 0);
  }

  // A frame that holds no pixels gets nothing and moves nothing.
  tagVideoFrame none{};
  EXPECT_FALSE(doc.GetNextVideoFrame(none));
}

TEST_F(Playback, LeftWipeSplitsTheFrameWhereItsEdgeIs) {
  AddClips(doc, {{kRed, 5 * kSecond, 2 * kSecond, 9 /* "Left" */}, {kBlue, 5 * kSecond}});
  fixtures::OwnedFrame f(kWidth, kHeight);
  ToneAt(doc, 4 * kSecond, f);  // halfway through the transition
  // The incoming clip has come in from the left over half the width.
  for (int y : {0, kHeight / 2, kHeight - 1}) {
    EXPECT_EQ(Tone(f.At(0, y)), 'b');
    EXPECT_EQ(Tone(f.At(kWidth / 2 - 1, y)), 'b');
    EXPECT_EQ(Tone(f.At(kWidth / 2, y)), 'r');
    EXPECT_EQ(Tone(f.At(kWidth - 1, y)), 'r');
  }
  // A quarter in: a quarter of the width.
  ToneAt(doc, 3 * kSecond + 5 * kTenth, f);
  EXPECT_EQ(Tone(f.At(kWidth / 4 - 1, 0)), 'b');
  EXPECT_EQ(Tone(f.At(kWidth / 4, 0)), 'r');

  // An id the catalogue does not hold: no transition, and a log line.
  doc.SetTransitionID(9999, 0);
  tlt::LogLines log;
  EXPECT_EQ(ToneAt(doc, 3 * kSecond + 5 * kTenth, f), 'r');
  EXPECT_EQ(ToneAt(doc, 4 * kSecond + 5 * kTenth, f), 'b');
  EXPECT_TRUE(log.Contains("Failed to do Transition(9999)"));
}

TEST_F(Playback, TextEffectsAndDecorationsDrawOnlyWhileTheyRun) {
  constexpr int w = 160, h = 90;
  doc.SetFrameSize(w, h);
  AddClips(doc, {{kRed, 5 * kSecond}});
  CTextEffectContext text;
  text.SetEffectCaption(u"WWWW");
  text.SetTrackStart(kSecond);
  text.SetTrackLength(kSecond);
  ASSERT_EQ(doc.AddTextEffect(&text), 0);
  auto* invert = new CFilterDecorate(kInvertEffect, 1);
  invert->SetTrackStart(kSecond);
  invert->SetTrackLength(kSecond);
  ASSERT_EQ(doc.AddDecorate(invert), 0);
  tlt::WaitForCount(doc.GetTextList(), 1);
  tlt::WaitForCount(doc.GetDecorateList(), 1);

  int64_t p = 9 * kTenth;
  doc.Seek(p);
  fixtures::OwnedFrame f(w, h);
  for (int tenth = 9; tenth <= 21; ++tenth) {
    ASSERT_TRUE(doc.GetNextVideoFrame(f.frame));
    ASSERT_EQ(f.frame.start, tenth * kTenth);
    const std::string tones = Tones(f);
    if (tenth < 10 || tenth > 20) {
      EXPECT_EQ(tones, "r") << tenth;
      continue;
    }
    // The inversion lies over the black caption: cyan with a white caption.
    EXPECT_EQ(tones.find('r'), std::string::npos) << tenth << ' ' << tones;
    EXPECT_EQ(tones.find('k'), std::string::npos) << tenth << ' ' << tones;
    EXPECT_NE(tones.find('c'), std::string::npos) << tenth << ' ' << tones;
    if (tenth < 20) {
      EXPECT_NE(tones.find('w'), std::string::npos) << tenth << ' ' << tones;
    }
  }
}

TEST_F(Playback, EachClipRunsOverItsWholeSpan) {
  // A clip's styles and motion take its span with both transitions; its
  // frames are asked for from 0 at its start.
  class SpanClip : public CMultiTransitionObject {
   public:
    using CMultiTransitionObject::CMultiTransitionObject;
    void SetTotalDuration(int64_t span) override {
      total = span;
      CMultiTransitionObject::SetTotalDuration(span);
    }
    bool GetNextVideoFrame(tagVideoFrame& frame, int64_t t, int64_t span) override {
      if (asked.empty()) asked = {t, span};
      return CMultiTransitionObject::GetNextVideoFrame(frame, t, span);
    }
    int64_t total = -1;
    std::vector<int64_t> asked;
  };
  AddClips(doc, {{kRed, 5 * kSecond, kSecond}});
  auto* middle = new SpanClip(kBlue, doc.GetMediaList());
  middle->Initialize();
  doc.GetMediaList()->AddObject(middle, true);
  ASSERT_EQ(doc.GetMediaObject(1), middle);
  AddClips(doc, {{kRed, 5 * kSecond}});
  doc.SetElementTrackLength(1, 5 * kSecond, ListMedia);
  doc.SetTransitionLength(2 * kSecond, 1);
  ASSERT_EQ(doc.GetStartTime(1, ListMedia), 4 * kSecond);

  int64_t p = 3 * kSecond;
  doc.Seek(p);
  PullAll(doc, 15);
  EXPECT_EQ(middle->total, 5 * kSecond);
  EXPECT_EQ(middle->asked, (std::vector<int64_t>{0, 5 * kSecond}));
}

// What a frame shows is the picture laid over black, whether the picture is
// opaque or see-through: a photo narrower than the frame between black
// bands, a colour over the whole frame.
TEST_F(Playback, StillsAndColoursAreLaidOverBlack) {
  auto overBlack = [](uint32_t px) {
    const uint32_t a = px >> 24;
    auto scaled = [a, px](int shift) { return ((px >> shift & 0xFF) * a + 127) / 255 << shift; };
    return 0xFF000000u | scaled(16) | scaled(8) | scaled(0);
  };
  struct Case {
    const char* name;
    uint32_t argb;
    bool photo;
  };
  const Case cases[] = {{"opaque photo", 0xFF2080C0, true},
                        {"see-through photo", 0x80FF4020, true},
                        {"opaque colour", 0xFF2080C0, false},
                        {"see-through colour", 0x40FFFFFF, false}};
  const auto dir = testsupport::ScratchDir();
  constexpr int kPhotoWidth = 48, kBand = (kWidth - kPhotoWidth) / 2;
  for (const Case& c : cases) {
    CTimeLineDoc show;
    show.SetFrameSize(kWidth, kHeight);
    const auto photo = dir / (std::string(c.name) + ".png");
    if (c.photo) {
      fixtures::WritePng(photo, kPhotoWidth, kHeight, c.argb);
      ASSERT_EQ(show.AddMedia(fixtures::U16(photo).c_str(), true), 0) << c.name;
    } else {
      show.AddColor(c.argb, true);
    }
    fixtures::OwnedFrame f(kWidth, kHeight);
    // The same twice: the second frame is drawn over what the first left.
    for (int pull = 0; pull < 2; ++pull) {
      ASSERT_TRUE(show.GetNextVideoFrame(f.frame)) << c.name;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          uint32_t want = overBlack(c.argb);
          if (c.photo && (x < kBand || x >= kBand + kPhotoWidth)) want = 0xFF000000;
          // The photo's dark corner, its top left quarter.
          if (c.photo && x >= kBand && x < kBand + kPhotoWidth / 4 && y < kHeight / 4) want = 0xFF000000;
          ASSERT_EQ(f.At(x, y), want) << c.name << " at " << x << "," << y;
        }
    }
  }
}

TEST(OverBlack, EveryAlphaAndChannelValueAtEveryPlaceOfARow) {
  // Every alpha with every channel value, in rows that start at each
  // offset of a 16-byte group and end at each place of one, between runs
  // of opaque pixels (left as they are) and transparent black.
  auto expected = [](uint32_t px) {
    const uint32_t a = px >> 24;
    auto scaled = [&](int shift) { return ((px >> shift & 0xFF) * a + 127) / 255 << shift; };
    return 0xFF000000u | scaled(16) | scaled(8) | scaled(0);
  };
  std::vector<uint32_t> pixels;
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c = 0; c < 256; ++c) pixels.push_back(a << 24 | c << 16 | (255 - c) << 8 | (c ^ 0x5A));
  pixels.insert(pixels.begin() + 1000, 9, 0xFF123456);
  pixels.insert(pixels.begin() + 3, 8, 0u);
  for (int offset = 0; offset < 4; ++offset)
    for (int cut = 0; cut < 4; ++cut) {
      std::vector<uint32_t> row(offset, 0xDEADBEEF);
      row.insert(row.end(), pixels.begin(), pixels.end() - cut);
      timeline::RowOverBlack(row.data() + offset, int(row.size()) - offset);
      for (int x = 0; x < offset; ++x) ASSERT_EQ(row[x], 0xDEADBEEF);
      for (size_t i = 0; i + cut < pixels.size(); ++i)
        ASSERT_EQ(row[offset + i], expected(pixels[i])) << std::hex << pixels[i] << " offset " << offset << " cut " << cut;
    }
}

TEST_F(Playback, SeekWrapsAndFallsBackToTheStartOfAClipThatCannotSeek) {
  const auto dir = testsupport::ScratchDir();
  const auto picture = dir / "gone.png";
  fixtures::WritePng(picture, 32, 18, 0xFF00FF00);
  AddClips(doc, {{kRed, 5 * kSecond}});
  ASSERT_EQ(doc.AddMedia(fixtures::U16(picture).c_str(), true), 1);
  ASSERT_EQ(doc.GetMediaCount(), 2);
  ASSERT_EQ(doc.GetTimeLineLength(), 10 * kSecond);

  fixtures::OwnedFrame f(kWidth, kHeight);
  struct Case {
    int64_t asked, used;
  };
  for (const Case& c : {Case{10 * kSecond, 0}, Case{12 * kSecond, 2 * kSecond}, Case{-kSecond, 0}}) {
    int64_t p = c.asked;
    EXPECT_TRUE(doc.Seek(p));
    EXPECT_EQ(p, c.used) << c.asked;
    ASSERT_TRUE(doc.GetNextVideoFrame(f.frame));
    EXPECT_EQ(f.frame.start, c.used);
  }

  // The picture disappears: it cannot be opened, so it cannot seek.
  std::filesystem::remove(picture);
  tlt::LogLines log;
  int64_t p = 7 * kSecond;
  EXPECT_TRUE(doc.Seek(p));
  EXPECT_EQ(p, 5 * kSecond);
  EXPECT_TRUE(log.Contains("Failed to Seek File(" + picture.string() + ")"));
  // It shows black, and says so once.
  const std::vector<Pulled> frames = PullAll(doc);
  ASSERT_EQ(frames.size(), 51u);
  for (const Pulled& pulled : frames) EXPECT_EQ(pulled.tone, 'k');
  int failures = 0;
  for (const std::string& line : log.Take()) failures += line.find("Failed to Get Next Video Frame(") == 0;
  EXPECT_EQ(failures, 1);
}

// The frame after a seek is the picture at the position, also while the
// track is still filling and the pictures at the position open on a worker;
// a seek that another replaces before any pull gives that opening up.
TEST_F(Playback, SeeksDuringTheFillShowThePictureAtThePosition) {
  const auto dir = testsupport::ScratchDir();
  const struct {
    unsigned argb;
    char tone;
  } photos[] = {{kRed, 'r'}, {kBlue, 'b'}, {0xFF00FFFF, 'c'}};
  std::vector<std::u16string> names;
  constexpr int kPhotos = 24;
  for (int i = 0; i < kPhotos; ++i) {
    const auto path = dir / ("photo" + std::to_string(i) + ".png");
    fixtures::WritePng(path, 320, 180, photos[i % 3].argb);
    names.push_back(fixtures::U16(path));
  }
  std::vector<WCHAR*> paths;
  for (auto& n : names) paths.push_back(n.data());
  doc.AddMedias(paths.data(), kPhotos, false);

  fixtures::OwnedFrame f(kWidth, kHeight);
  unsigned step = 1;
  int seeks = 0;
  auto seekOnto = [&](int loaded) {
    step = step * 1103515245u + 12345u;
    const int i = int(step % unsigned(loaded));
    const int64_t at = (doc.GetStartTime(i, ListMedia) + doc.GetEndTime(i, ListMedia)) / 2;
    int64_t p = at;
    // Every other time a seek elsewhere comes first, never pulled.
    if (seeks++ % 2) {
      int64_t first = doc.GetEndTime(loaded - 1, ListMedia) - kTenth;
      doc.Seek(first);
    }
    ASSERT_TRUE(doc.Seek(p));
    ASSERT_EQ(p, at);
    ASSERT_TRUE(doc.GetNextVideoFrame(f.frame));
    EXPECT_EQ(f.frame.start, at);
    EXPECT_EQ(Tone(f.At(kWidth / 2, kHeight / 2)), photos[i % 3].tone) << "element " << i;
  };
  for (int loaded; (loaded = doc.GetMediaCount()) < kPhotos;)
    if (loaded > 0) seekOnto(loaded);
  doc.GetMediaList()->WaitForCompleteLoad();
  for (int i = 0; i < 8; ++i) seekOnto(kPhotos);
  // The clip at a position left before its picture was pulled is deleted,
  // then the whole track.
  int64_t p = doc.GetStartTime(kPhotos / 2, ListMedia) + kTenth;
  ASSERT_TRUE(doc.Seek(p));
  p = doc.GetStartTime(1, ListMedia) + kTenth;
  ASSERT_TRUE(doc.Seek(p));
  doc.DeleteMedia(kPhotos / 2);
  seekOnto(kPhotos / 2);  // elements before the deleted one keep their pictures
  p = doc.GetStartTime(2, ListMedia) + kTenth;
  ASSERT_TRUE(doc.Seek(p));
  doc.ClearAll();
  EXPECT_EQ(doc.GetMediaCount(), 0);
}

TEST_F(Playback, APreviewPullShowsAPlaceholderWhileThePictureDecodesThenThePictureFollows) {
  // Openings are held until released. Seeks onto a photo, onto the next,
  // and back (whose first opening, given up, still holds the photo) come
  // back meanwhile, and so does a preview pull, with black for the photo.
  const auto dir = testsupport::ScratchDir();
  const auto red = dir / "red.png", blue = dir / "blue.png";
  fixtures::WritePng(red, 320, 180, kRed);
  fixtures::WritePng(blue, 320, 180, kBlue);
  auto addPhotos = [&](CTimeLineDoc& d) {
    ASSERT_EQ(d.AddMedia(fixtures::U16(red).c_str(), true), 0);
    ASSERT_EQ(d.AddMedia(fixtures::U16(blue).c_str(), true), 1);
  };
  addPhotos(doc);
  std::mutex m;
  std::condition_variable changed;
  bool released = false;
  int openings = 0, follows = 0;
  doc.SetOpeningHook([&] {
    std::unique_lock<std::mutex> g(m);
    ++openings;
    changed.wait(g, [&] { return released; });
  });
  doc.SetPictureFollows([&] {
    std::lock_guard<std::mutex> g(m);
    ++follows;
    changed.notify_all();
  });
  const int64_t onRed = kSecond, onBlue = doc.GetEndTime(1, ListMedia) - kSecond;
  fixtures::OwnedFrame f(kWidth, kHeight);
  bool placeholder = false;
  auto seekAndPull = [&](int64_t at) {
    int64_t p = at;
    ASSERT_TRUE(doc.Seek(p));
    ASSERT_EQ(p, at);
    ASSERT_TRUE(doc.GetNextPreviewFrame(f.frame, &placeholder));
    EXPECT_EQ(f.frame.start, at);
  };
  for (int64_t at : {onRed, onBlue, onRed}) {
    seekAndPull(at);
    EXPECT_TRUE(placeholder);
    EXPECT_EQ(Tones(f), "k");
  }
  // Each end of an opening after a placeholder is told; the same place
  // again shows the picture once it is there.
  int seen = 0;
  {
    std::lock_guard<std::mutex> g(m);
    released = true;
    changed.notify_all();
  }
  while (placeholder) {
    {
      std::unique_lock<std::mutex> g(m);
      changed.wait(g, [&] { return follows != seen; });
      seen = follows;
    }
    seekAndPull(onRed);
  }
  EXPECT_EQ(Tone(f.At(kWidth / 2, kHeight / 2)), 'r');
  const std::vector<uint32_t> shown = f.pixels;
  int opened = 0;
  {
    std::lock_guard<std::mutex> g(m);
    opened = openings;
  }
  // Seeking within the photo decodes nothing again.
  seekAndPull(onRed + kTenth);
  EXPECT_FALSE(placeholder);
  {
    std::lock_guard<std::mutex> g(m);
    EXPECT_EQ(openings, opened);
  }
  // The picture is the one a pull that waits draws.
  CTimeLineDoc waiting;
  waiting.SetFrameSize(kWidth, kHeight);
  addPhotos(waiting);
  int64_t p = onRed;
  ASSERT_TRUE(waiting.Seek(p));
  ASSERT_TRUE(waiting.GetNextVideoFrame(f.frame));
  EXPECT_EQ(f.pixels, shown);
  doc.SetOpeningHook(nullptr);
  doc.SetPictureFollows(nullptr);
}

namespace {

// Music of constant samples, seconds long, 44100 Hz stereo 16 bits.
std::filesystem::path ConstantWav(const std::filesystem::path& dir, const char* name, int16_t value, double seconds) {
  const auto path = dir / name;
  fixtures::WriteWav(path, 44100, 2, int(44100 * seconds), [value](int, int) { return value; });
  return path;
}

int16_t FirstSample(const tagAudioFrame& frame) {
  int16_t s;
  std::memcpy(&s, frame.data, sizeof s);
  return s;
}

}  // namespace

TEST_F(Playback, MusicIsDeliveredWholeThenTheWalkEnds) {
  const auto dir = testsupport::ScratchDir();
  ASSERT_EQ(doc.AddMusic(fixtures::U16(ConstantWav(dir, "two.wav", 1000, 2.0)).c_str(), true), 0);
  ASSERT_EQ(doc.GetTimeLineLength(), 2 * kSecond);

  auto frame = std::make_unique<tagAudioFrame>();
  int64_t total = 0, calls = 0, expectedStart = 0;
  while (doc.GetNextAudioFrame(*frame) && calls < 1000) {
    EXPECT_EQ(frame->start, expectedStart);
    expectedStart += int64_t(frame->valid) * kSecond / 176400;
    if (total + frame->valid <= 352800) {
      EXPECT_EQ(FirstSample(*frame), 1000) << calls;
    }
    total += frame->valid;
    ++calls;
  }
  EXPECT_LE(std::abs(total - 352800), 8192) << total;
  EXPECT_FALSE(doc.GetNextAudioFrame(*frame));
}

TEST_F(Playback, MusicEndingAtThePositionIsClosedAndNotOpenedAgain) {
  const auto dir = testsupport::ScratchDir();
  doc.AddMusic(fixtures::U16(ConstantWav(dir, "one.wav", 1000, 1.0)).c_str(), true);
  // Two steps of 8192 bytes long: the third pull lands exactly on its end.
  const int64_t step = int64_t(8192) * kSecond / 176400;
  doc.SetElementTrackLength(0, 2 * step, ListMusic);
  auto frame = std::make_unique<tagAudioFrame>();
  std::vector<int16_t> first;
  while (doc.GetNextAudioFrame(*frame)) first.push_back(FirstSample(*frame));
  EXPECT_EQ(first, (std::vector<int16_t>{1000, 1000, 0}));
}

TEST_F(Playback, OverlappingSoundsAreMixedWithClipping) {
  const auto dir = testsupport::ScratchDir();
  doc.AddMusic(fixtures::U16(ConstantWav(dir, "a.wav", 20000, 2.0)).c_str(), true);
  doc.AddMusic(fixtures::U16(ConstantWav(dir, "b.wav", 15000, 2.0)).c_str(), true);
  ASSERT_EQ(doc.GetMusicCount(), 2);
  doc.SetElementTrackStart(1, kSecond, ListMusic);  // a from 0 to 2 s, b from 1 to 3 s

  auto frame = std::make_unique<tagAudioFrame>();
  std::string heard;  // one letter per change of the first sample
  int16_t last = 0;
  while (doc.GetNextAudioFrame(*frame)) {
    const int16_t s = FirstSample(*frame);
    if (!heard.empty() && s == last) continue;
    last = s;
    heard += s == 20000 ? 'a' : s == 32767 ? 'M' : s == 15000 ? 'b' : s == 0 ? '0' : '?';
  }
  EXPECT_EQ(heard, "aMb");
}

TEST_F(Playback, AClipWithSoundIsUnloadedByTheSideThatFinishesLast) {
  const auto dir = testsupport::ScratchDir();
  const auto video = dir / "tone.mkv";
  fixtures::VideoSpec spec;
  spec.seconds = 2.0;
  fixtures::WriteVideo(video, spec);
  ASSERT_EQ(doc.AddMedia(fixtures::U16(video).c_str(), true), 0);
  ASSERT_TRUE(doc.AudioValidate(0, ListMedia));
  const int64_t length = doc.GetEndTime(0, ListMedia);
  ASSERT_GE(length, 2 * kSecond - kTenth);
  // Silent music beyond the clip, so that the sound walk passes its end.
  ASSERT_EQ(doc.AddMusic(fixtures::U16(ConstantWav(dir, "quiet.wav", 0, 3.0)).c_str(), true), 0);

  fixtures::OwnedFrame f(kWidth, kHeight);
  auto audio = std::make_unique<tagAudioFrame>();
  auto loud = [&] {
    int peak = 0;
    for (int i = 0; i + 1 < audio->valid; i += 2) {
      int16_t s;
      std::memcpy(&s, audio->data + i, 2);
      peak = std::max(peak, std::abs(int(s)));
    }
    return peak > 1000;
  };
  for (bool videoFirst : {true, false}) {
    tlt::LogLines log;
    int64_t p = 0;
    doc.Seek(p);
    int pictures = 0, sounds = 0;
    auto pullVideo = [&] {
      while (doc.GetNextVideoFrame(f.frame)) pictures += f.frame.start < length - kTenth && Tones(f) != "k";
    };
    auto pullAudio = [&] {
      while (doc.GetNextAudioFrame(*audio)) sounds += audio->start < length - kSecond / 4 && loud();
    };
    if (videoFirst) {
      pullVideo();
      pullAudio();
      EXPECT_TRUE(log.Contains("unload in audio stream, because of audio stream don't end."));
    } else {
      pullAudio();
      pullVideo();
      EXPECT_TRUE(log.Contains("unload in video stream, because video stream don't end."));
    }
    // The side that came second still had the clip open.
    EXPECT_GE(pictures, int(length / kTenth) - 2) << videoFirst;
    EXPECT_GE(sounds, int((length - kSecond / 4) * 176400 / kSecond / 8192) - 2) << videoFirst;
  }
}

TEST_F(Playback, ElementsDeletedFromAnotherThreadWhileFramesArePulled) {
  AddClips(doc, {{kRed, 2 * kSecond, kSecond}, {kBlue, 2 * kSecond}});
  std::atomic<bool> done{false};
  std::thread puller([&] {
    fixtures::OwnedFrame f(kWidth, kHeight);
    while (!done) {
      if (doc.GetNextVideoFrame(f.frame)) continue;
      int64_t p = 0;
      doc.Seek(p);
    }
  });
  CTextEffectContext text;
  text.SetTrackLength(3 * kSecond);
  for (int i = 0; i < 40; ++i) {
    doc.AddTextEffect(&text);
    auto* filter = new CFilterDecorate(kInvertEffect, 1);
    filter->SetTrackLength(3 * kSecond);
    doc.AddDecorate(filter);
    tlt::WaitForCount(doc.GetTextList(), 1);
    tlt::WaitForCount(doc.GetDecorateList(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    switch (i % 3) {
      case 0:
        doc.DeleteTextEffect(0);
        doc.DeleteDecorate(0);
        break;
      case 1:
        doc.SelectedAll(true);
        doc.DeleteSelTextEffect();
        doc.DeleteSelDecorate();
        break;
      default:
        doc.ClearTextEffect();
        doc.ClearDecorate();
    }
  }
  // Media clips, some of them opening ahead of their start meanwhile.
  for (int i = 0; i < 10; ++i) {
    doc.AddColor(kBlue, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    doc.DeleteMedia(i % 2 ? 0 : doc.GetMediaCount() - 1);
  }
  done = true;
  puller.join();
  EXPECT_EQ(doc.GetTextCount(), 0);
  EXPECT_EQ(doc.GetDecorateCount(), 0);
  EXPECT_EQ(doc.GetMediaCount(), 2);
}

TEST_F(Playback, StoredTimesNearThe64BitLimitAreHeldToThreeYearsAndPlay) {
  // Lengths and an out time that every timing sum would overflow with.
  CTimeLineDoc source;
  AddClips(source, {{kRed, kSecond, kTenth, 4}, {kBlue, kSecond}});
  source.SetElementTrackLength(0, INT64_MAX, ListMedia);
  source.SetElementTrackLength(1, INT64_MAX - 1, ListMedia);
  source.SetTransitionLength(INT64_MAX, 0);
  // (A caption that long marks the record as damaged: see the record tests.)

  ASSERT_TRUE(tlt::ReadRecord(doc, tlt::RecordOf(source)));
  doc.GetMediaList()->WaitForCompleteLoad();
  EXPECT_EQ(doc.GetElementTrackLength(0, ListMedia), kMaxStoredTime);
  EXPECT_EQ(doc.GetMediaTransitionOutTime(0), kMaxStoredTime);
  EXPECT_EQ(doc.GetTimeLineLength(), kMaxStoredTime);
  tlt::ExpectConsistent(doc);

  // Inside the transition and at the very end, both sides.
  fixtures::OwnedFrame f(kWidth, kHeight);
  auto audio = std::make_unique<tagAudioFrame>();
  for (int64_t t : {kMaxStoredTime / 2, kMaxStoredTime - kTenth}) {
    int64_t p = t;
    doc.Seek(p);
    EXPECT_EQ(p, t);
    ASSERT_TRUE(doc.GetNextVideoFrame(f.frame));
    EXPECT_EQ(f.frame.end, t + kTenth);
    ASSERT_TRUE(doc.GetNextAudioFrame(*audio));
  }
  EXPECT_EQ(PullAll(doc).size(), 1u);  // the frame at the end itself
}

// Loading writes the output settings while another thread pulls frames and
// sound; the pulls must see each load's settings whole (ThreadSanitizer
// runs this).
TEST_F(Playback, ALoadRacingVideoAndSoundPulls) {
  CTimeLineDoc a, b;
  AddClips(a, {{kRed, kSecond / 2}});
  a.SetFrameDuration(kTenth / 2);
  a.SetSampleFormat(48000, 1, 16);
  AddClips(b, {{kBlue, kSecond / 4}});
  b.SetFrameDuration(kTenth);
  const std::vector<uint8_t> records[] = {tlt::RecordOf(a), tlt::RecordOf(b)};

  std::atomic<bool> done{false};
  auto pull = [&](auto step) {
    while (!done) {
      if (step()) continue;
      int64_t p = 0;
      doc.Seek(p);
    }
  };
  std::thread video([&] {
    fixtures::OwnedFrame f(kWidth, kHeight);
    pull([&] { return doc.GetNextVideoFrame(f.frame); });
  });
  std::thread sound([&] {
    auto frame = std::make_unique<tagAudioFrame>();
    pull([&] { return doc.GetNextAudioFrame(*frame); });
  });
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(tlt::ReadRecord(doc, records[i % 2]));
    doc.GetMediaList()->WaitForCompleteLoad();
  }
  done = true;
  video.join();
  sound.join();
  EXPECT_EQ(doc.GetFrameDuration(), kTenth);
}

TEST(PlaybackInPlace, FramesLeftInTheirBuffersEqualFramesDrawnAfresh) {
  // A show with every kind of change a frame left in place could miss: a
  // cut between two colours, a held photo, a see-through photo, a zooming
  // photo, transitions, a caption and a decoration coming and going, a
  // motion given and taken away while the show runs, and black past the
  // end. Pulled into one buffer as usual, and into a ring of three buffers
  // that keep what they were given: every frame's bytes are the same.
  constexpr int w = 64, h = 36;
  const auto dir = testsupport::ScratchDir();
  const auto opaque = dir / "opaque.png", seeThrough = dir / "see-through.png";
  fixtures::WritePng(opaque, 48, 36, 0xFF2080C0);
  fixtures::WritePng(seeThrough, 64, 30, 0x80FF4020);
  auto render = [&](int ringSize, bool inPlace, std::vector<std::vector<uint32_t>>& frames) {
    CTimeLineDoc doc;
    doc.SetFrameSize(w, h);
    AddClips(doc, {{kRed, kSecond}, {kBlue, 2 * kSecond, kSecond / 2, 9 /* "Left" */}});
    for (const auto& photo : {opaque, seeThrough, opaque}) {
      const int i = doc.GetMediaCount();
      ASSERT_EQ(doc.AddMedia(fixtures::U16(photo).c_str(), true), i);
      doc.SetElementTrackLength(i, 2 * kSecond, ListMedia);
    }
    doc.SetTransitionID(24 /* "Door Close Alpha" */, 2);
    doc.SetTransitionLength(kSecond / 2, 2);
    ObjectMotion zoom;
    zoom.states[1].zoom = 1.5;
    ASSERT_TRUE(doc.GetMediaObject(3)->SetObjectMotion(0, zoom));
    CTextEffectContext text;
    text.SetEffectCaption(u"WW");
    text.SetTrackStart(kSecond / 2);
    text.SetTrackLength(kSecond);
    ASSERT_EQ(doc.AddTextEffect(&text), 0);
    auto* invert = new CFilterDecorate(kInvertEffect, 1);
    invert->SetTrackStart(5 * kSecond);
    invert->SetTrackLength(kSecond / 2);
    ASSERT_EQ(doc.AddDecorate(invert), 0);
    tlt::WaitForCount(doc.GetTextList(), 1);
    tlt::WaitForCount(doc.GetDecorateList(), 1);
    doc.SetCaptureSound(true);  // black frames go on past the end
    const int count = int(doc.GetTimeLineLength() / kTenth) + 6;
    std::vector<fixtures::OwnedFrame> ring;
    ring.reserve(ringSize);
    for (int i = 0; i < ringSize; ++i) ring.emplace_back(w, h);
    for (int k = 0; k < count; ++k) {
      // The last photo moves for a while in the middle of its hold.
      if (k == 85 || k == 90) {
        ObjectMotion motion;
        if (k == 85) motion.states[1].x = 0.25;
        ASSERT_TRUE(doc.GetMediaObject(4)->SetObjectMotion(0, motion));
      }
      fixtures::OwnedFrame& f = ring[k % ringSize];
      ASSERT_TRUE(inPlace && k >= ringSize ? doc.GetNextVideoFrameInPlace(f.frame) : doc.GetNextVideoFrame(f.frame)) << k;
      frames.push_back(f.pixels);
    }
  };
  std::vector<std::vector<uint32_t>> fresh, kept;
  render(1, false, fresh);
  render(3, true, kept);
  ASSERT_EQ(fresh.size(), kept.size());
  std::set<std::vector<uint32_t>> different;
  for (size_t k = 0; k < fresh.size(); ++k) {
    ASSERT_EQ(kept[k], fresh[k]) << "frame " << k;
    different.insert(fresh[k]);
  }
  EXPECT_GT(different.size(), 20u);  // the show did change
}
