// DVDs from disc plans, judged by lsdvd, isoinfo and a libdvdnav player
// pressing the menu buttons: titles, chapters, pages and their buttons,
// the image's label, stops and failures that leave nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "DiscBurn.h"
#include "DvdAuthoring.h"
#include "DvdJob.h"
#include "dvd_fixtures.h"
#include "engine_fixtures.h"
#include "media_fixtures.h"
#include "qvlog.h"
#include "starburn/ScriptedKit.h"
#include "test_paths.h"
#include "win32/wstring.h"

namespace {

using namespace enginetest;
using namespace outputengine;

constexpr unsigned kNotifyEnd = 10005;

// A three-photo show and a two-clip video project, each 1 s a clip.
class DvdJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDir();
    const unsigned colours[] = {0xFFC03020, 0xFF30A040, 0xFF2040C0};
    for (int i = 0; i < 3; ++i) {
      const auto photo = dir_ / ("photo" + std::to_string(i) + ".png");
      fixtures::WritePng(photo, 320, 240, colours[i]);
      ASSERT_GE(photos_.AddMedia(fixtures::U16(photo).c_str(), true), 0);
      photos_.SetElementTrackLength(i, kSecond, ListMedia);
    }
    for (int i = 0; i < 2; ++i) {
      const auto clip = dir_ / ("clip" + std::to_string(i) + ".mkv");
      fixtures::VideoSpec spec;
      spec.seconds = 1.0;
      fixtures::WriteVideo(clip, spec);
      ASSERT_GE(clips_.AddMedia(fixtures::U16(clip).c_str(), true), 0);
    }
    ASSERT_EQ(photos_.GetMediaCount(), 3);
    ASSERT_EQ(clips_.GetMediaCount(), 2);
    std::filesystem::create_directory(dir_ / "temp");
  }

  // Two pages, one title each: the frame and play buttons play it, next
  // and previous turn the page. Buttons: 1 frame, 2 play, 3 next or
  // previous.
  DiscPlan Plan(bool pal, bool wide, bool ac3) {
    DiscPlan plan;
    plan.pal = pal;
    plan.wide = wide;
    plan.ac3 = ac3;
    plan.folder = dir_ / "disc";
    plan.tempFolder = dir_ / "temp";
    plan.label = u"My show: 17/12 (best)";
    plan.titles.push_back(MakeTimelineTitle(&photos_, 0));
    plan.titles.push_back(MakeTimelineTitle(&clips_, 1));
    const int bottom = pal ? 480 : 400;
    for (int p = 0; p < 2; ++p) {
      DiscPage page;
      page.source = std::make_unique<FlatPage>(p ? 0xFF203060 : 0xFF602030, kSecond);
      page.canvasWidth = wide ? 1024 : 768;
      page.canvasHeight = 576;
      page.buttons = {{DiscButtonKind::Title, {200, 100, 320, 240}, p},
                      {DiscButtonKind::Play, {310, bottom, 100, 50}, p},
                      {p ? DiscButtonKind::Previous : DiscButtonKind::Next, {p ? 20 : 600, bottom, 100, 50}, 1 - p}};
      plan.pages.push_back(std::move(page));
    }
    return plan;
  }

  int Run(DiscPlan plan, JobRecorder& recorder) {
    recorder.endCode = kNotifyEnd;
    auto job = DvdJob::Create(std::move(plan), JobRecorder::Callback, &recorder);
    if (!job) return -2;
    EXPECT_TRUE(job->Start());
    return WaitForDvdEnd(recorder);
  }

  static int WaitForDvdEnd(JobRecorder& recorder) { return recorder.WaitForEnd(); }

  std::filesystem::path dir_;
  CTimeLineDoc photos_, clips_;
};

TEST_F(DvdJobTest, PalWideDiscPlaysEveryTitleFromItsPageAndTheImageMatches) {
  DiscPlan plan = Plan(true, true, true);
  plan.isoPath = dir_ / "show.iso";
  JobRecorder recorder;
  ASSERT_EQ(Run(std::move(plan), recorder), 0);

  for (const auto& disc : {dir_ / "disc", dir_ / "show.iso"}) {
    SCOPED_TRACE(disc.string());
    for (const auto& t : ExpectThreeAndTwoChapters(disc).titles) {
      EXPECT_EQ(t.format, "PAL");
      EXPECT_EQ(t.aspect, "16/9");
      EXPECT_EQ(t.width, 720);
      EXPECT_EQ(t.height, 576);
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "disc" / "AUDIO_TS"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "temp"));
  EXPECT_EQ(FolderEntries(dir_ / "disc"), (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS"}));

  std::string info;
  ASSERT_EQ(RunProgram({"isoinfo", "-d", "-i", (dir_ / "show.iso").string()}, &info), 0);
  EXPECT_NE(info.find("Volume id: MY_SHOW__17_12__BEST_"), std::string::npos) << info;

  // From first play: the first page's frame, the second page's frame (after
  // next), the first again (next, then previous), the play button.
  struct Path {
    std::vector<int> presses;
    int title;
  };
  for (const Path& p : {Path{{1}, 1}, Path{{3, 1}, 2}, Path{{3, 3, 1}, 1}, Path{{3, 2}, 2}}) {
    const NavVisit visit = VisitDisc(dir_ / "disc", p.presses, false);
    EXPECT_EQ(visit.title, p.title) << visit.log;
  }
  // A title ends on its own page.
  const NavVisit back = VisitDisc(dir_ / "disc", {3, 1}, true);
  EXPECT_EQ(back.title, 2) << back.log;
  EXPECT_EQ(back.menuPgc, 2) << back.log;

  // Every sub-job was announced, rose to done, and the end came last.
  const auto events = recorder.Events();
  int announced = 0, done = 0;
  for (const auto& [code, param] : events) {
    announced += code == 10003;
    done += code == 10001;
  }
  EXPECT_EQ(announced, 2 + 2 + 2);  // titles, pages, authoring, image
  EXPECT_EQ(done, announced);
  EXPECT_EQ(events.back().first, kNotifyEnd);
}

// Work folders and image temporaries of killed jobs go at the next job's
// start, a live job's stay; the disc and the image are readable as the
// umask allows.
TEST_F(DvdJobTest, StaleWorkIsRemovedLiveWorkKeptAndOutputsFollowTheUmask) {
  std::filesystem::create_directories(dir_ / "temp" / "pxwork-Stale1" / "disc");
  std::ofstream(dir_ / "temp" / "pxwork-Stale1" / "title1.mpg") << "encoded";
  std::ofstream(dir_ / ".pxout-Stale1.iso") << "killed";
  LiveHold liveWork(dir_ / "temp" / "pxwork-Live01", true);
  LiveHold liveImage(dir_ / ".pxout-Live01.iso", false);
  UmaskScope scope(027);
  DiscPlan plan = Plan(true, true, true);
  plan.isoPath = dir_ / "show.iso";
  JobRecorder recorder;
  ASSERT_EQ(Run(std::move(plan), recorder), 0);
  EXPECT_EQ(FolderEntries(dir_ / "temp"), std::vector<std::string>{"pxwork-Live01"});
  EXPECT_EQ(ModeOf(dir_ / "show.iso"), 0640u);
  EXPECT_EQ(ModeOf(dir_ / "disc" / "VIDEO_TS"), 0750u);
  EXPECT_EQ(ModeOf(dir_ / "disc" / "VIDEO_TS" / "VIDEO_TS.IFO"), 0640u);
  const auto entries = FolderEntries(dir_);
  EXPECT_NE(std::find(entries.begin(), entries.end(), ".pxout-Live01.iso"), entries.end());
  EXPECT_EQ(std::find(entries.begin(), entries.end(), ".pxout-Stale1.iso"), entries.end());
}

// An image the user made read-only is kept: the job fails before any work.
TEST_F(DvdJobTest, AReadOnlyImageIsRefusedAndUntouched) {
  std::ofstream(dir_ / "show.iso") << "the earlier image";
  std::filesystem::permissions(dir_ / "show.iso", std::filesystem::perms(0444));
  DiscPlan plan = Plan(true, true, true);
  plan.isoPath = dir_ / "show.iso";
  JobRecorder recorder;
  EXPECT_EQ(Run(std::move(plan), recorder), 1);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "show.iso"), 17u);
  EXPECT_EQ(ModeOf(dir_ / "show.iso"), 0444u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "disc"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "temp"));
}

TEST_F(DvdJobTest, NtscNormalWithMp2Authors) {
  DiscPlan plan = Plan(false, false, false);
  plan.language = "fr";
  JobRecorder recorder;
  ASSERT_EQ(Run(std::move(plan), recorder), 0);
  const DiscListing listing = ExpectThreeAndTwoChapters(dir_ / "disc");
  ASSERT_EQ(listing.titles.size(), 2u);
  EXPECT_EQ(listing.titles[1].audioLanguages, std::vector<std::string>{"fr"});
  EXPECT_EQ(listing.titles[0].format, "NTSC");
  EXPECT_EQ(listing.titles[0].aspect, "4/3");
  EXPECT_EQ(listing.titles[0].height, 480);
  EXPECT_EQ(VisitDisc(dir_ / "disc", {3, 1}, false).title, 2);
}

// The defaults of a fresh account name folders that do not exist yet: the
// DVD folder, the temporary folder and the image's folder are made.
TEST_F(DvdJobTest, FoldersThatDoNotExistYetAreMade) {
  DiscPlan plan = Plan(true, true, true);
  const auto documents = dir_ / "Documents";
  plan.folder = documents / "DVD";
  plan.tempFolder = documents / "Temp";
  plan.isoPath = documents / "images" / "show.iso";
  JobRecorder recorder;
  ASSERT_EQ(Run(std::move(plan), recorder), 0);
  ExpectThreeAndTwoChapters(documents / "DVD");
  ExpectThreeAndTwoChapters(documents / "images" / "show.iso");
  EXPECT_TRUE(std::filesystem::is_empty(documents / "Temp"));
  EXPECT_EQ(FolderEntries(documents), (std::vector<std::string>{"DVD", "Temp", "images"}));
}

}  // namespace

namespace {

// Stand-ins for the DVD tools on PATH: a folder put first on PATH for one
// test.
class ToolPath {
 public:
  // alone: the folder is all of PATH (the DVD tools are missing).
  explicit ToolPath(const std::filesystem::path& folder, bool alone = false) : old_(getenv("PATH")) {
    std::filesystem::create_directories(folder);
    setenv("PATH", (alone ? folder.string() : folder.string() + ":" + old_).c_str(), 1);
  }
  ~ToolPath() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

void WriteScript(const std::filesystem::path& file, const std::string& body) {
  std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

TEST_F(DvdJobTest, AStopWhileTheDiscIsAuthoredLeavesTheOldDiscAndNoWork) {
  // An earlier disc in the folder.
  std::filesystem::create_directories(dir_ / "disc" / "VIDEO_TS");
  std::ofstream(dir_ / "disc" / "VIDEO_TS" / "VIDEO_TS.IFO") << "earlier";
  // dvdauthor that tells it started and then runs until stopped.
  const auto fifo = dir_ / "started";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ToolPath tools(dir_ / "tools");
  WriteScript(dir_ / "tools" / "dvdauthor", "echo started > '" + fifo.string() + "'\nexec sleep 600");

  DiscPlan plan = Plan(true, true, true);
  plan.isoPath = dir_ / "show.iso";
  JobRecorder recorder;
  recorder.endCode = kNotifyEnd;
  auto job = DvdJob::Create(std::move(plan), JobRecorder::Callback, &recorder);
  ASSERT_TRUE(job && job->Start());
  {
    std::ifstream started(fifo);  // opens when the stand-in writes
    std::string line;
    std::getline(started, line);
    EXPECT_EQ(line, "started");
  }
  job->RequestStop();
  EXPECT_EQ(recorder.WaitForEnd(), 2);
  job.reset();
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "temp"));
  EXPECT_EQ(FolderEntries(dir_ / "disc"), std::vector<std::string>{"VIDEO_TS"});
  EXPECT_EQ(FolderEntries(dir_ / "disc" / "VIDEO_TS"), std::vector<std::string>{"VIDEO_TS.IFO"});
  EXPECT_FALSE(std::filesystem::exists(dir_ / "show.iso"));
}

TEST_F(DvdJobTest, AFailingToolFailsTheJobWritesNothingAndLogs) {
  // A spumux that is there but fails, an image maker that fails after
  // leaving its empty file, and no DVD tools at all.
  struct Case {
    const char* tool;
    const char* script;
  };
  for (const Case& c : {Case{"spumux", "echo broken >&2; exit 3"},
                        Case{"genisoimage", "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && : > \"$2\"; shift; done; exit 1"},
                        Case{"none", nullptr}}) {
    SCOPED_TRACE(c.tool);
    const auto tools = dir_ / (std::string("tools-") + c.tool);
    ToolPath path(tools, !c.script);
    if (c.script) WriteScript(tools / c.tool, c.script);
    DiscPlan plan = Plan(true, true, true);
    plan.isoPath = dir_ / "show.iso";
    std::vector<std::string> lines;
    std::mutex linesLock;
    qvlog::SetLineSink([&](const std::string& line) {
      std::lock_guard lock(linesLock);
      lines.push_back(line);
    });
    JobRecorder recorder;
    EXPECT_EQ(Run(std::move(plan), recorder), 1);
    qvlog::SetLineSink({});
    bool logged = false;
    for (const std::string& line : lines) logged |= line.find("the DVD failed") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "disc"));
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "temp"));
    for (const std::string& name : FolderEntries(dir_)) EXPECT_EQ(name.find(".pxout"), std::string::npos) << name;
  }
}

// Burning goes to drives named only by test configuration: a regular file
// as a pseudo-drive, or the scripted kit's drive without a disc.
class DvdBurnTest : public DvdJobTest {
 protected:
  void TearDown() override {
    StarBurn_DownShut();
    starburn::UseScriptedKit(nullptr);
    unsetenv("QVBURNER_TEST_DRIVES");
  }
};

TEST_F(DvdBurnTest, TheImageIsWrittenToTheDriveByteForByte) {
  StarBurn_DownShut();
  const auto drive = dir_ / "drive.img";
  setenv("QVBURNER_TEST_DRIVES", drive.c_str(), 1);
  DiscPlan plan = Plan(true, true, true);
  plan.isoPath = dir_ / "show.iso";
  plan.burn = true;
  plan.burnerIndex = 0;
  JobRecorder recorder;
  ASSERT_EQ(Run(std::move(plan), recorder), 0);
  std::ifstream isoFile(dir_ / "show.iso", std::ios::binary), driveFile(drive, std::ios::binary);
  const std::string iso((std::istreambuf_iterator<char>(isoFile)), std::istreambuf_iterator<char>());
  const std::string written((std::istreambuf_iterator<char>(driveFile)), std::istreambuf_iterator<char>());
  ASSERT_GT(iso.size(), 0u);
  ASSERT_GE(written.size(), iso.size());
  EXPECT_TRUE(written.compare(0, iso.size(), iso) == 0);
  int burnDone = 0;
  for (const auto& [code, param] : recorder.Events()) burnDone += code == 10001;
  EXPECT_EQ(burnDone, 2 + 2 + 3);  // titles, pages, authoring, image, burn
}

// An image larger than the disc is refused before a byte goes to the drive.
TEST_F(DvdBurnTest, AnImageLargerThanTheDiscIsRefusedBeforeWriting) {
  StarBurn_DownShut();
  const auto drive = dir_ / "drive.img";
  setenv("QVBURNER_TEST_DRIVES", drive.c_str(), 1);
  const auto image = dir_ / "big.iso";
  std::ofstream(image).close();
  std::filesystem::resize_file(image, 20ULL << 30);  // sparse
  int reports = 0;
  bool trayOpen = false;
  std::string error;
  EXPECT_FALSE(BurnIsoImage(image, 0, [&](int) { ++reports; }, trayOpen, error));
  EXPECT_NE(error.find("Disk Full, 21474836480 UCHARs"), std::string::npos) << error;
  EXPECT_FALSE(trayOpen);
  EXPECT_EQ(reports, 0);
  std::error_code ec;
  EXPECT_EQ(std::filesystem::exists(drive, ec) ? std::filesystem::file_size(drive) : 0u, 0u);
}

TEST_F(DvdBurnTest, ADriveWithoutItsDiscReportsTheTrayAndFails) {
  StarBurn_DownShut();
  auto kit = std::make_shared<starburn::ScriptedKit>();
  starburn::ScriptedDrive empty;
  empty.name = "/dev/scripted0";
  empty.discType = DISC_TYPE_NO_MEDIA;
  empty.media.dvdMinusR = 1;
  empty.daoPQ = true;
  kit->drives.push_back(empty);
  starburn::UseScriptedKit(kit);
  DiscPlan plan = Plan(true, true, true);
  plan.burn = true;
  plan.burnerIndex = 0;
  JobRecorder recorder;
  EXPECT_EQ(Run(std::move(plan), recorder), 1);
  bool tray = false;
  for (const auto& [code, param] : recorder.Events()) tray |= code == 10006;
  EXPECT_TRUE(tray);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "temp"));
}

TEST(DvdJobCreate, RefusesPlansWithoutTitlesPagesOrOutput) {
  DiscPlan none;
  EXPECT_EQ(DvdJob::Create(std::move(none), nullptr, nullptr), nullptr);
  CTimeLineDoc empty;
  DiscPlan emptyTitle;
  emptyTitle.folder = "/tmp/never";
  emptyTitle.titles.push_back(MakeTimelineTitle(&empty, 0));
  DiscPage page;
  page.source = std::make_unique<FlatPage>(0xFF000000, kSecond);
  page.canvasWidth = 1024;
  page.canvasHeight = 576;
  emptyTitle.pages.push_back(std::move(page));
  EXPECT_EQ(DvdJob::Create(std::move(emptyTitle), nullptr, nullptr), nullptr);
}

TEST(DvdJobCreate, VolumeLabelsAreCutToThirtyTwoDCharacters) {
  struct Case {
    std::u16string label;
    std::string iso;
  };
  const Case cases[] = {
      {u"Brentiax Pavonex", "BRENTIAX_PAVONEX"},
      {u"", "DVD"},
      {u"été 2026/voyage", "_T__2026_VOYAGE"},
      {u"abcdefghijklmnopqrstuvwxyz0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
      {u"a;rm -rf ~", "A_RM__RF__"},
  };
  for (const Case& c : cases) EXPECT_EQ(IsoVolumeLabel(c.label), c.iso);
}

}  // namespace
