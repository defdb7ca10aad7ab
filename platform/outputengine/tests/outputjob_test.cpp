// The front end as a user runs it: a project file in, a video file out, the
// callbacks traced; a project that fails to load writes nothing.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>

#include "TextEffect.h"
#include "engine_fixtures.h"
#include "fifo_guard.h"
#include "media_fixtures.h"
#include "test_paths.h"
#include "win32/module.h"
#include "win32/wstring.h"

namespace {

using namespace enginetest;

std::string Tool() { return win32::ModuleFolder(nullptr) + "outputjob"; }

TEST(OutputJobTool, WritesTheProjectAsItsFirstHdFormatAndTracesTheEnd) {
  const auto dir = testsupport::ScratchDir();
  {
    CTimeLineDoc doc;
    AddColorShow(doc, {{0xFF20A040, kSecond}});
    ASSERT_TRUE(doc.WriteToFile(win32::FromUtf8((dir / "show.pxs").string()).c_str()));
  }
  std::string trace;
  ASSERT_EQ(RunProgram({Tool(), "video", (dir / "show.pxs").string(), (dir / "show.mp4").string(), "--trace"}, &trace),
            0);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.substr(trace.rfind('\n', trace.size() - 2) + 1), "10001 0 0\n");
  const Probe probe = ProbeFile(dir / "show.mp4");
  ASSERT_TRUE(probe.ok);
  EXPECT_EQ(probe.video.at("codec_name"), "h264");
  EXPECT_EQ(probe.video.at("width"), "1280");
}

// A caption saved without a length, as the editor once stored every caption
// added from a template, is in the video over its whole effect.
TEST(OutputJobTool, ACaptionSavedWithoutALengthShowsInTheVideo) {
  const auto dir = testsupport::ScratchDir();
  {
    CTimeLineDoc doc;
    AddColorShow(doc, {{0xFF20A040, 5 * kSecond}});
    CTextEffectContext caption;
    caption.SetEffectCaption(u"WWWW");
    tagOrvoFont font{};
    caption.GetFont(&font);
    font.size = 60;
    font.color = 0xFFFFFFFF;
    caption.SetFont(&font);
    caption.SetTrackStart(kSecond);
    caption.SetTrackLength(0);
    doc.AddTextEffect(&caption);
    doc.GetTextList()->WaitForCompleteLoad();
    ASSERT_EQ(doc.GetTextList()->GetCount(), 1);
    ASSERT_TRUE(doc.WriteToFile(win32::FromUtf8((dir / "caption.pxs").string()).c_str()));
  }
  ASSERT_EQ(RunProgram({Tool(), "video", (dir / "caption.pxs").string(), (dir / "caption.mp4").string()}), 0);
  const fixtures::PulledFrame before = fixtures::PullFrame(dir / "caption.mp4", 0.5);
  ASSERT_FALSE(before.empty());
  // The caption lasts its three one-second phases from 1 s.
  for (double at : {1.5, 2.5, 3.8}) {
    const fixtures::PulledFrame inside = fixtures::PullFrame(dir / "caption.mp4", at);
    EXPECT_GT(fixtures::DifferingPixels(inside, before), 2000) << at;
  }
  EXPECT_EQ(fixtures::DifferingPixels(fixtures::PullFrame(dir / "caption.mp4", 4.5), before), 0);
}

TEST(OutputJobTool, AnInterruptStopsTheJobAndKeepsTheOldFile) {
  const auto dir = testsupport::ScratchDir();
  {
    CTimeLineDoc doc;
    AddColorShow(doc, {{0xFF20A040, 600 * kSecond}});
    ASSERT_TRUE(doc.WriteToFile(win32::FromUtf8((dir / "long.pxs").string()).c_str()));
  }
  std::ofstream(dir / "long.mp4") << "the earlier video";
  std::string trace;
  EXPECT_EQ(RunProgram({Tool(), "video", (dir / "long.pxs").string(), (dir / "long.mp4").string(), "--trace"}, &trace,
                       "10000 ", [](int pid) { kill(pid, SIGINT); }),
            2);
  EXPECT_NE(trace.find("10001 2 0"), std::string::npos);
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"long.mp4", "long.pxs"}));
  EXPECT_EQ(std::filesystem::file_size(dir / "long.mp4"), 17u);
}

// A FIFO named as a photo or a title never holds the load: the photo is
// refused, and a SIGTERM once the job runs ends it with the stopped status.
TEST(OutputJobTool, FifosAreRefusedAndATerminationStopsTheJob) {
  const auto dir = testsupport::ScratchDir();
  const auto photo = dir / "photo.png";
  fixtures::WritePng(photo, 32, 24);
  {
    CTimeLineDoc doc;
    ASSERT_EQ(doc.AddMedia(fixtures::U16(photo).c_str(), true), 0);
    AddColorShow(doc, {{0xFF20A040, 600 * kSecond}});
    ASSERT_TRUE(doc.WriteToFile(win32::FromUtf8((dir / "long.pxs").string()).c_str()));
  }
  ASSERT_TRUE(testsupport::MakeFifo(photo));
  ASSERT_TRUE(testsupport::MakeFifo(dir / "title.pxs"));
  int video = -1, dvd = -1;
  std::string trace;
  ASSERT_TRUE(testsupport::EndsDespiteFifos({photo, dir / "title.pxs"}, [&] {
    video = RunProgram({Tool(), "video", (dir / "long.pxs").string(), (dir / "long.mp4").string(), "--trace"}, &trace,
                       "10000 ", [](int pid) { kill(pid, SIGTERM); });
    dvd = RunProgram({Tool(), "dvd", (dir / "disc").string(), (dir / "title.pxs").string()});
  }));
  EXPECT_EQ(video, 2);
  EXPECT_NE(trace.find("10001 2 0"), std::string::npos) << trace;
  EXPECT_EQ(dvd, 1);
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"long.pxs", "photo.png", "title.pxs"}));
}

// A photo deleted after the save: the video is written from what loaded,
// the photo is named and the status says the video is incomplete.
TEST(OutputJobTool, AMissingPhotoIsNamedAndTheVideoIsIncomplete) {
  const auto dir = testsupport::ScratchDir();
  {
    CTimeLineDoc doc;
    for (const char* name : {"kept.png", "deleted photo.png"}) {
      fixtures::WritePng(dir / name, 320, 240, 0xFF2040C0);
      ASSERT_GE(doc.AddMedia(fixtures::U16(dir / name).c_str(), true), 0);
    }
    ASSERT_EQ(doc.GetMediaCount(), 2);
    ASSERT_TRUE(doc.WriteToFile(win32::FromUtf8((dir / "show.pxs").string()).c_str()));
  }
  std::filesystem::remove(dir / "deleted photo.png");
  std::string output;
  EXPECT_EQ(RunOutputJob({"video", (dir / "show.pxs").string(), (dir / "show.mp4").string()}, output), 3);
  EXPECT_NE(output.find("could not be loaded: deleted photo.png"), std::string::npos) << output;
  EXPECT_TRUE(ProbeFile(dir / "show.mp4").ok);
}

TEST(OutputJobTool, BadInputFailsAndWritesNothing) {
  const auto dir = testsupport::ScratchDir();
  std::ofstream(dir / "broken.pxs") << "not a project";
  EXPECT_EQ(RunProgram({Tool(), "video", (dir / "broken.pxs").string(), (dir / "out.mp4").string()}), 1);
  EXPECT_EQ(RunProgram({Tool(), "video", (dir / "missing.pxs").string(), (dir / "out.mp4").string()}), 1);
  EXPECT_EQ(RunProgram({Tool(), "video", (dir / "broken.pxs").string(), (dir / "out.mp4").string(), "9", "9"}), 1);
  EXPECT_EQ(RunProgram({Tool(), "nonsense"}), 1);
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"broken.pxs"});
}

}  // namespace
