// Video files from slideshow documents, judged by ffprobe: every format the
// catalogue offers, frame counts and lengths, progress and the end report,
// failures, stops, and the document left as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "Fmtcat.h"
#include "engine_fixtures.h"
#include "test_paths.h"
#include "win32/wstring.h"

namespace {

using namespace enginetest;

constexpr unsigned kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
// Must not be 0, which AddColorShow takes as no transition.
constexpr unsigned kCrossfade = 1;

// The stream name ffprobe gives what an encoder writes.
std::string CodecNameOf(const std::string& encoder) {
  // Encoder and codec names differ, as libx264 writes h264, so the name is looked up through the
  // codec id. An encoder this libavcodec lacks gives "?", which matches no ffprobe name and fails
  // the comparison.
  const AVCodec* c = avcodec_find_encoder_by_name(encoder.c_str());
  return c ? avcodec_get_name(c->id) : "?";
}

// The format's defaults go into the document's own block first and the path after them. A test
// that wants another size or rate changes the block after this call, since a second call fills in
// the defaults again.
void SetOutput(CTimeLineDoc& doc, int profileXml, int formatXml, const std::filesystem::path& file) {
  tagFileFormatContext& block = *doc.GetOutFileFormat();
  ASSERT_TRUE(OrvoGetFileFormatDefaultByXmlID(profileXml, formatXml, &block));
  win32::StrCopy(block.filePath, kOutFilePathUnits, win32::FromUtf8(file.string()));
}

// Runs one job from creation to destruction and returns its end code. A refused creation gives -2,
// apart from the -1 that WaitForEnd returns on a timeout. The job is destroyed before returning,
// so the caller's recorder need only outlive this call.
int RunJob(CTimeLineDoc& doc, JobRecorder& recorder) {
  PXJobHandle job = PXCreateVideoOut(&doc, JobRecorder::Callback, &recorder);
  if (!job) return -2;
  EXPECT_TRUE(PXStartVideoOut(job));
  const int end = recorder.WaitForEnd();
  PXDestoryVideoOut(job);
  return end;
}

TEST(VideoJob, EveryVisibleFormatWritesWhatItsBlockSays) {
  const auto dir = testsupport::ScratchDir();
  CTimeLineDoc doc;
  AddColorShow(doc, {{kRed, kSecond}});
  int written = 0;
  // Both loops walk the catalogue by index until an id comes back negative. A profile skipped for
  // its property takes all its formats with it.
  for (int p = 0; OrvoGetProfileXmlID(p) >= 0; ++p) {
    if (OrvoGetProfileProperty(p) == 1 || OrvoGetProfileProperty(p) == 3) continue;
    for (int f = 0; OrvoGetFormatXmlID(p, f) >= 0; ++f) {
      if (OrvoGetFormatProperty(p, f) == 1 || OrvoGetFormatProperty(p, f) == 3) continue;
      const std::string name = win32::ToUtf8(OrvoGetFileFormatName(p, f));
      SCOPED_TRACE(name);
      // The number keeps each format's file apart, and .bin names no container, so the kind of
      // file has to come from the block.
      const auto file = dir / ("out" + std::to_string(written++) + ".bin");
      SetOutput(doc, OrvoGetProfileXmlID(p), OrvoGetFormatXmlID(p, f), file);
      // A copy taken before the job runs, so the file is compared with what was asked for even if
      // the document's block changes meanwhile.
      const tagFileFormatContext block = *doc.GetOutFileFormat();
      JobRecorder recorder;
      ASSERT_EQ(RunJob(doc, recorder), kPXEndCreated);
      const Probe probe = ProbeFile(file);
      ASSERT_TRUE(probe.ok);
      EXPECT_EQ(probe.video.at("codec_name"), CodecNameOf(fmtcat::VideoEncoderOf(block.videoCodecId)));
      EXPECT_EQ(probe.video.at("width"), std::to_string(block.resolution[0]));
      EXPECT_EQ(probe.video.at("height"), std::to_string(block.resolution[1]));
      ASSERT_FALSE(probe.audio.empty());
      EXPECT_EQ(probe.audio.at("codec_name"), CodecNameOf(fmtcat::AudioEncoderOf(block.audioCodecId)));
      EXPECT_EQ(probe.audio.at("sample_rate"), std::to_string(block.sampleRate));
      EXPECT_EQ(probe.audio.at("channels"), std::to_string(block.channels));
    }
  }
  // Without this floor, a catalogue that came back empty or wholly skipped would pass with nothing
  // checked.
  EXPECT_GE(written, 15);
}

// Red and blue 5 s clips with a 2 s transition make 8 s: ceil(8 x rate)
// frames, as long as that within a frame, sound as long.
TEST(VideoJob, FrameCountAndLengthFollowTheTimelineAtEachRate) {
  const auto dir = testsupport::ScratchDir();
  CTimeLineDoc doc;
  AddColorShow(doc, {{kRed, 5 * kSecond}, {kBlue, 5 * kSecond}}, kCrossfade, 2 * kSecond);
  ASSERT_EQ(doc.GetTimeLineLength(), 8 * kSecond);
  struct Rate {
    int num, den, frames;
  };
  // At 25 a second, 8 s is exactly 200 frames. At 30000/1001 it is 239.76, rounded up to 240,
  // which last 8.008 s.
  for (const Rate rate : {Rate{25, 1, 200}, Rate{30000, 1001, 240}}) {
    SCOPED_TRACE(rate.num);
    const auto file = dir / ("rate" + std::to_string(rate.num) + ".mp4");
    SetOutput(doc, 1, 1, file);
    tagFileFormatContext& block = *doc.GetOutFileFormat();
    block.resolution[0] = 320;
    block.resolution[1] = 180;
    block.frameRate[0] = rate.num;
    block.frameRate[1] = rate.den;
    JobRecorder recorder;
    ASSERT_EQ(RunJob(doc, recorder), kPXEndCreated);
    const Probe probe = ProbeFile(file);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.video.at("nb_read_frames"), std::to_string(rate.frames));
    // One frame's length in seconds, 0.04 or about 0.033, is the tolerance; the 0.008 s that
    // rounding up adds fits within it.
    const double frame = double(rate.den) / rate.num;
    EXPECT_NEAR(std::atof(probe.video.at("duration").c_str()), 8.0, frame);
    EXPECT_NEAR(std::atof(probe.audio.at("duration").c_str()), 8.0, frame);
  }
}

// Gives each test a small job: two 1 s clips overlapping by half a second, so 1.5 s of video at
// 160 by 90, aimed at show.mp4. Tests compare the whole folder listing, so a file they add there
// must appear in the expected list.
class VideoJobRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDir();
    AddColorShow(doc_, {{kRed, kSecond}, {kBlue, kSecond}}, kCrossfade, kSecond / 2);
    SetOutput(doc_, 1, 1, dir_ / "show.mp4");
    tagFileFormatContext& block = *doc_.GetOutFileFormat();
    block.resolution[0] = 160;
    block.resolution[1] = 90;
  }
  std::filesystem::path dir_;
  CTimeLineDoc doc_;
};

TEST_F(VideoJobRun, ProgressRisesTheEndComesLastAndTheDocumentIsPutBack) {
  // These values differ from the 160 by 90 output set in SetUp, so a document left in the job's
  // settings would show in the checks at the end.
  doc_.SetParameter(480, 270, 44100, 2, 16);
  doc_.SetFrameDuration(kSecond / 10);
  JobRecorder recorder;
  ASSERT_EQ(RunJob(doc_, recorder), kPXEndCreated);
  const auto events = recorder.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().first, kPXNotifyEnd);
  int last = -1;
  // Stops one short, as the last event is the end and was checked above. Any other code in between
  // fails the test.
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    ASSERT_EQ(events[i].first, kPXNotifyProgress);
    // The percentage sits above the low 16 bits of the parameter: 0x320000 gives 50. Starting last
    // at -1 admits a first report of 0, and equal neighbours pass, so progress may pause but not
    // fall.
    const int percent = static_cast<int>(events[i].second >> 16);
    EXPECT_GE(percent, last);
    EXPECT_LE(percent, 100);
    last = percent;
  }
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"show.mp4"});
  int w = 0, h = 0, rate = 0, channels = 0, bits = 0;
  doc_.GetVideoSize(w, h);
  doc_.GetSampleFormat(rate, channels, bits);
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 270);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(doc_.GetFrameDuration(), kSecond / 10);
}

// A folder that cannot take files (even for a user with every right):
// a path through a regular file.
TEST_F(VideoJobRun, AnUnwritableFolderFailsAndWritesNothing) {
  std::ofstream(dir_ / "plain") << "not a folder";
  SetOutput(doc_, 1, 1, dir_ / "plain" / "show.mp4");
  JobRecorder recorder;
  EXPECT_EQ(RunJob(doc_, recorder), kPXEndFailed);
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"plain"});
}

// A fresh account's chosen folder that does not exist yet is made.
TEST_F(VideoJobRun, AFolderThatDoesNotExistYetIsMade) {
  const auto target = dir_ / "Videos" / "2026" / "show.mp4";
  SetOutput(doc_, 1, 1, target);
  JobRecorder recorder;
  ASSERT_EQ(RunJob(doc_, recorder), kPXEndCreated);
  EXPECT_EQ(FolderEntries(target.parent_path()), std::vector<std::string>{"show.mp4"});
  const Probe probe = ProbeFile(target);
  ASSERT_TRUE(probe.ok);
  // The timeline is 1.5 s long, 15000000 units divided by kSecond.
  EXPECT_NEAR(std::atof(probe.video.at("duration").c_str()), double(doc_.GetTimeLineLength()) / kSecond, 0.1);
}

TEST_F(VideoJobRun, AStopEndsAsCancelledAndLeavesTheOldFile) {
  // Long enough that the first progress report comes well before the end.
  CTimeLineDoc doc;
  AddColorShow(doc, {{kRed, 600 * kSecond}});
  SetOutput(doc, 1, 1, dir_ / "show.mp4");
  doc.GetOutFileFormat()->resolution[0] = 160;
  doc.GetOutFileFormat()->resolution[1] = 90;
  std::ofstream(dir_ / "show.mp4") << "the earlier video";
  JobRecorder recorder;
  PXJobHandle job = PXCreateVideoOut(&doc, JobRecorder::Callback, &recorder);
  ASSERT_NE(job, nullptr);
  // Set after creation because it needs the handle, and before the start because the job's thread
  // reads it from then on. The stop is thus asked for from inside the job's own callback, and
  // again at any later progress report.
  recorder.onProgress = [job] { PXStopVideoOut(job); };
  ASSERT_TRUE(PXStartVideoOut(job));
  // The stop is only a request here; waiting for the end report shows how the job closed before it
  // is destroyed.
  EXPECT_EQ(recorder.WaitForEnd(), kPXEndStopped);
  PXDestoryVideoOut(job);
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"show.mp4"});
  std::ifstream in(dir_ / "show.mp4");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "the earlier video");
}

// A video the user made read-only is kept, even for root, who could
// write it: the job fails before any work and leaves no temporary.
TEST_F(VideoJobRun, AReadOnlyTargetIsRefusedAndUntouched) {
  std::ofstream(dir_ / "show.mp4") << "the earlier video";
  std::filesystem::permissions(dir_ / "show.mp4", std::filesystem::perms(0444));
  JobRecorder recorder;
  EXPECT_EQ(RunJob(doc_, recorder), kPXEndFailed);
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"show.mp4"});
  // The mode is checked as well as the text, since a file replaced or made writable on the way
  // could still hold the same words.
  EXPECT_EQ(ModeOf(dir_ / "show.mp4"), 0444u);
  std::ifstream in(dir_ / "show.mp4");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "the earlier video");
}

// A new video is readable as the umask allows; a replaced one keeps the
// mode the user gave it.
TEST_F(VideoJobRun, ModesFollowTheUmaskOrTheReplacedFile) {
  for (const unsigned mask : {022u, 027u, 077u}) {
    SCOPED_TRACE(mask);
    // Without the removal, the second and third rounds would replace a file and keep its mode
    // instead of taking one from the umask.
    std::filesystem::remove(dir_ / "show.mp4");
    UmaskScope scope(mask);
    JobRecorder made;
    ASSERT_EQ(RunJob(doc_, made), kPXEndCreated);
    // The three masks give 0644, 0640 and 0600.
    EXPECT_EQ(ModeOf(dir_ / "show.mp4"), 0666u & ~mask);
  }
  // 0604 is none of the modes the masks above produce, so finding it afterwards shows that it was
  // carried over from the replaced file.
  std::filesystem::permissions(dir_ / "show.mp4", std::filesystem::perms(0604));
  JobRecorder replaced;
  ASSERT_EQ(RunJob(doc_, replaced), kPXEndCreated);
  EXPECT_EQ(ModeOf(dir_ / "show.mp4"), 0604u);
  EXPECT_TRUE(ProbeFile(dir_ / "show.mp4").ok);
}

// Temporaries of killed jobs go at the next job's start; a live job's (held
// by its lock) and those of another kind stay.
TEST_F(VideoJobRun, StaleTemporariesAreRemovedAndLiveOnesKept) {
  // Of these four only this one may go. Other1 differs by its ending and long-name by having more
  // than six characters after the prefix, while Live01 has the very same form and is spared by its
  // lock alone.
  std::ofstream(dir_ / ".pxout-Stale1.part") << "killed";
  std::ofstream(dir_ / ".pxout-Other1.iso") << "another kind";
  std::ofstream(dir_ / ".pxout-long-name.part") << "not ours";
  // Has to be locked before the job starts and stay in scope until the folder has been listed.
  LiveHold live(dir_ / ".pxout-Live01.part", false);
  JobRecorder recorder;
  ASSERT_EQ(RunJob(doc_, recorder), kPXEndCreated);
  EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{".pxout-Live01.part", ".pxout-Other1.iso",
                                                           ".pxout-long-name.part", "show.mp4"}));
}

// The host may free what the callback reaches as soon as destroy returns.
TEST_F(VideoJobRun, NoCallbackAfterDestroyReturns) {
  // Declared outside the loop so that it outlives every job. Both members are atomic because the
  // callback may run on the job's thread while the test writes the flag.
  struct Guard {
    std::atomic<bool> destroyed{false};
    std::atomic<int> late{0};
  } guard;
  auto callback = [](unsigned, intptr_t, int64_t, void* user) {
    auto& g = *static_cast<Guard*>(user);
    if (g.destroyed) ++g.late;
  };
  // Each round destroys the job right after starting it, with no wait for the end, and repeating
  // this lets destroy meet the job at different points of its work. The flag is cleared before the
  // next job is created, so that job's own callbacks are not counted as late.
  for (int i = 0; i < 50; ++i) {
    guard.destroyed = false;
    PXJobHandle job = PXCreateVideoOut(&doc_, callback, &guard);
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(PXStartVideoOut(job));
    PXDestoryVideoOut(job);
    guard.destroyed = true;
  }
  EXPECT_EQ(guard.late, 0);
  // A job may or may not finish before it is destroyed, so an empty folder and a lone show.mp4
  // both pass; a leftover temporary does not.
  for (const std::string& name : FolderEntries(dir_)) EXPECT_EQ(name, "show.mp4");
  // An unknown or released handle is ignored.
  EXPECT_FALSE(PXStartVideoOut(&guard));
  PXStopVideoOut(&guard);
  PXDestoryVideoOut(&guard);
}

TEST_F(VideoJobRun, CreateRefusesWhatItCannotWrite) {
  // Copied by value, since the loop below spoils the document's own block.
  const tagFileFormatContext good = *doc_.GetOutFileFormat();
  struct Case {
    const char* what;
    void (*spoil)(tagFileFormatContext&);
  };
  const Case cases[] = {
      {"unknown container", [](tagFileFormatContext& b) { b.containerType = 12; }},
      {"container past the table", [](tagFileFormatContext& b) { b.containerType = 40; }},
      {"unknown video codec", [](tagFileFormatContext& b) { b.videoCodecId = 999; }},
      {"unknown audio codec", [](tagFileFormatContext& b) { b.audioCodecId = -1; }},
      {"path without terminator", [](tagFileFormatContext& b) { std::fill_n(b.filePath, kOutFilePathUnits, u'a'); }},
      {"empty path", [](tagFileFormatContext& b) { b.filePath[0] = 0; }},
      {"zero width", [](tagFileFormatContext& b) { b.resolution[0] = 0; }},
      {"negative height", [](tagFileFormatContext& b) { b.resolution[1] = -90; }},
      {"zero frame rate", [](tagFileFormatContext& b) { b.frameRate[0] = 0; }},
      {"zero rate divisor", [](tagFileFormatContext& b) { b.frameRate[1] = 0; }},
      {"zero video bitrate", [](tagFileFormatContext& b) { b.videoBitrate = 0; }},
      {"zero sample rate", [](tagFileFormatContext& b) { b.sampleRate = 0; }},
      {"no channels", [](tagFileFormatContext& b) { b.channels = 0; }},
      {"negative audio bitrate", [](tagFileFormatContext& b) { b.audioBitrate = -128000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tagFileFormatContext& block = *doc_.GetOutFileFormat();
    // Starting again from the good block leaves exactly one field wrong in each case, so a refusal
    // can be put down to that field.
    block = good;
    c.spoil(block);
    EXPECT_EQ(PXCreateVideoOut(&doc_, JobRecorder::Callback, nullptr), nullptr);
  }
  *doc_.GetOutFileFormat() = good;
  EXPECT_EQ(PXCreateVideoOut(nullptr, JobRecorder::Callback, nullptr), nullptr);
  // With a good block and no clips, only the empty timeline is left as a reason to refuse.
  CTimeLineDoc empty;
  *empty.GetOutFileFormat() = good;
  EXPECT_EQ(PXCreateVideoOut(&empty, JobRecorder::Callback, nullptr), nullptr);
  // No job was started in this test, so even the target file must not have been made.
  EXPECT_TRUE(FolderEntries(dir_).empty());
}

}  // namespace
