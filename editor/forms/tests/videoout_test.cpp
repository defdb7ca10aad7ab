// The video output window over the main window's real timeline, the real
// catalogue and, where a file is made, the real engine.
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "DecodeThread.h"
#include "Fmtcat.h"
#include "TimeLineDoc.h"
#include "VideoOut.h"
#include "kit/Bindings.h"
#include "kit/PXConst.h"
#include "pavonex_fixture.h"
#include "qvlog.h"
#include "run_program.h"
#include "videoout_fixture.h"
#include "win32/wstring.h"

namespace {

// Counts the engine calls instead of running jobs.
struct FakeEngine {
  // The engine calls below capture nothing, so their counts and results live in static members.
  // These outlast a test, which is why SetUp calls Reset and tests with several cases call it
  // again.
  static inline std::atomic<int> created{0}, started{0}, stopped{0}, destroyed{0};
  static inline BOOL startResult = TRUE;
  static inline bool makes = true;
  static void Reset() {
    created = started = stopped = destroyed = 0;
    startResult = TRUE;
    makes = true;
  }
  static TVideoOutEngine Calls() {
    TVideoOutEngine e;
    e.create = [](CTimeLineDoc*, NotifyCallback, void*) -> PXJobHandle {
      ++created;
      // The handle only has to be non-null to count as a job. The fake calls below ignore it, so
      // nothing reads through it.
      return makes ? reinterpret_cast<PXJobHandle>(0x1234) : nullptr;
    };
    e.start = [](PXJobHandle) -> BOOL {
      ++started;
      return startResult;
    };
    e.stop = [](PXJobHandle) { ++stopped; };
    // Counts the call whatever the handle is, so a destroy without a job is counted too.
    e.destroy = [](PXJobHandle) { ++destroyed; };
    return e;
  }
};

struct VideoOutTest : PavonexTest {
  std::unique_ptr<TfrmVideoOut> out;
  std::vector<std::string> log;
  std::string haltRecord;

  // The sink is set after the base fixture and the catalogue are up, so the log starts with what
  // the test itself causes.
  void SetUp() override {
    PavonexTest::SetUp();
    OrvoInitializeProfile(0);
    FakeEngine::Reset();
    qvlog::SetLineSink([this](const std::string& l) { log.push_back(l); });
    // Copied into a string because a later setenv may replace the text that getenv points to.
    // TearDown puts the value back.
    haltRecord = std::getenv("QV_AUTOHALT_LOG");
  }
  void TearDown() override {
    setenv("QV_AUTOHALT_LOG", haltRecord.c_str(), 1);
    // The window goes while the main window and timeline it was built on still exist. The sink
    // captures this fixture, so it is removed afterwards, once lines from the window's destruction
    // have been caught.
    out.reset();
    qvlog::SetLineSink(nullptr);
    PavonexTest::TearDown();
  }
  CTimeLineInstance* Instance() { return main->GetTimeLineInstance(); }
  // Points at the timeline's own output format record: a write through it changes what the window
  // reads on its next show, and a read sees what the window last stored.
  tagFileFormatContext* Block() { return KTGetOutFileFormat(Instance()); }
  // A project of colour clips, loaded, then the window shown over it.
  TfrmVideoOut* Open(bool fake = true, int clips = 1) {
    // A test that needs the main window earlier calls Show itself, and Open then keeps that
    // window.
    if (!main) Show();
    // The red part of the colour grows by 0x10 with each clip: 0xFF3080C0, then 0xFF4080C0.
    for (int i = 0; i < clips; ++i) KTAddColor(0xFF3080C0 + i * 0x100000, Instance());
    WaitForMediaLoads();
    out = std::make_unique<TfrmVideoOut>(main.get(), Instance());
    // The engine is swapped before the show and so before a start. With fake false the window
    // keeps the real one.
    if (fake) out->engine = FakeEngine::Calls();
    out->show();
    ui.Pump();
    return out.get();
  }
  QString BlockPath() { return QString::fromUtf16(Block()->filePath); }
  bool Logged(const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); }
};

}  // namespace

TEST_F(VideoOutTest, ShowStoresAllVideoAndAppliesTheFirstVisibleEntry) {
  // A previous export in the documents folder takes the plain name.
  QFile existing(Path("home/Documents/Pavonex Video.mp4"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  Show();
  // Type 0 and profile id -1 mean nothing has been chosen yet, so the values checked after Open
  // must come from the window's show.
  ASSERT_EQ(KTGetOutType(Instance()), 0);
  ASSERT_EQ(static_cast<int>(KTGetOutProfileXmlID(Instance())), -1);
  Open();
  EXPECT_EQ(out->CurrentCategory(), kAllVideoCategory);
  EXPECT_EQ(KTGetOutType(Instance()), 5);
  EXPECT_EQ(out->cmbVideoQuality->currentText(), "Normal");
  EXPECT_EQ(out->cmbAudioQuality->currentText(), "Normal");
  // The button's Tag packs the profile id in the high word and the format id in the low word:
  // profile 1 with format 2 is 0x00010002. The checks below compare both halves with what the
  // timeline stored.
  const int p = HiWordOf(out->btnProfile->Tag), f = LoWordOf(out->btnProfile->Tag);
  EXPECT_EQ(static_cast<int>(KTGetOutProfileXmlID(Instance())), p);
  EXPECT_EQ(static_cast<int>(KTGetOutFormatXmlID(Instance())), f);
  EXPECT_EQ(out->btnProfile->Caption(), QString::fromUtf16(OrvoGetFileFormatNameByXmlID(p, f)));
  // The plain name is taken by the file made above, so the window moves on to the name with 0
  // added.
  EXPECT_EQ(out->beOutFile->text(), Path("home/Documents/Pavonex Video0.mp4"));
  EXPECT_EQ(BlockPath(), out->beOutFile->text());

  // Hidden profiles and formats never reach the popup.
  TOrvoComBobox* popup = out->ProfilePopup();
  ASSERT_GT(popup->CategoryCount(), 1);
  for (int c = 0; c < popup->CategoryCount(); ++c) {
    // A category carries the profile's XML id, while the property calls want an index, so the id
    // is translated first. The same goes for the format ids in the inner loop.
    const int profile = OrvoGetProfileIndexByXmlID(popup->Category(c)->CategoryID);
    EXPECT_NE(OrvoGetProfileProperty(profile), 1);
    EXPECT_NE(OrvoGetProfileProperty(profile), 3);
    for (int i = 0; i < popup->Category(c)->Count(); ++i) {
      const int prop = OrvoGetFormatProperty(profile, OrvoGetFormatIndexByXmlID(profile, popup->Category(c)->GetItemID(i)));
      EXPECT_TRUE(prop != 1 && prop != 3) << c << " " << i;
    }
  }
  out->btnProfile->click();
  ui.Pump();
  kit::testing::SaveGrab(popup, "videoout-popup");
  popup->hide();
  kit::testing::SaveGrab(out.get(), "videoout-idle");
  EXPECT_EQ(kit::testing::CaptionFaults(out.get()), "");
}

// The folder is checked first because the opener check below expects exactly that path when the
// button is clicked.
TEST_F(VideoOutTest, ExplorerOpensTheOutputFolderOrSaysWhyNot) {
  Open();
  const QString folder = Path("home/Documents");
  ASSERT_EQ(QFileInfo(out->beOutFile->text()).absolutePath(), folder);
  EXPECT_EQ(kit::testing::OpenerFaults(Path("opener"), {{"Explorer", [this] { out->btnOpenPath->click(); }, folder}}),
            "");
}

// A category change has to reach four places together: the output type, the popup, the button's
// entry and the file extension. Choosing the current category must leave them as they are.
TEST_F(VideoOutTest, CategoriesReplaceTheEntryAndTheExtension) {
  Open();
  const int entry = out->btnProfile->Tag;
  // Watched for deletion: a rebuilt popup may reuse the old one's address.
  const QPointer<TOrvoComBobox> popup = out->ProfilePopup();
  out->btnAllVideo->click();  // the current category: nothing happens
  // A QPointer turns null when its object is destroyed, so a non-null one shows that the popup was
  // kept. After the change of category below it must be null.
  EXPECT_FALSE(popup.isNull());
  EXPECT_EQ(out->btnProfile->Tag, entry);

  // The PSP category has one profile: one column as wide as the button.
  out->btnPSPVideo->click();
  EXPECT_EQ(KTGetOutType(Instance()), 4);
  EXPECT_TRUE(popup.isNull());
  EXPECT_EQ(out->ProfilePopup()->TypeWidth(), 0);
  EXPECT_EQ(out->ProfilePopup()->width(), out->btnProfile->width());
  EXPECT_EQ(static_cast<int>(KTGetOutProfileXmlID(Instance())), HiWordOf(out->btnProfile->Tag));
  // The expected extension is worked out from the container type in the block, so the test holds
  // whichever entry the category shows first.
  EXPECT_TRUE(out->beOutFile->text().endsWith(ContainerExtension(Block()->containerType)));

  // HD: a Matroska entry changes the extension of the path.
  out->btnHDVideo->click();
  // The format id comes before the profile id in this call: format 2 of profile 1.
  out->SelectProfileItem("HD H.265 Video (*.mkv)", 2, 1);
  EXPECT_EQ(out->btnProfile->Caption(), "HD H.265 Video (*.mkv)");
  EXPECT_TRUE(out->beOutFile->text().endsWith(".mkv")) << out->beOutFile->text().toStdString();
  EXPECT_EQ(BlockPath(), out->beOutFile->text());
}

// Filling the lists and acting on a choice both change the combo boxes, but only a choice may
// write to the block. The first half proves that a show writes nothing, the second that each
// choice does.
TEST_F(VideoOutTest, DetailListsFollowTheBlockAndWriteOnlyOnChoice) {
  Open();
  // Opening selects what the block holds and writes nothing.
  const tagFmtcatDescription* d = nullptr;
  const int p = HiWordOf(out->btnProfile->Tag), f = LoWordOf(out->btnProfile->Tag);
  ASSERT_TRUE(OrvoGetFmtcatExByXmlID(p, f, &d));
  TFmtcatClass reader(d);
  const int k = out->cmbVideoCodecName->currentIndex();
  ASSERT_GE(reader.GetVideoBitrateCount(k), 2);
  // Picks a bitrate that is not the default: entry 1 if the default is 0, otherwise entry 0. A
  // show that fell back to the defaults would then be noticed.
  const int pick = reader.GetDefaultVideoBitrate(k) == 0 ? 1 : 0;
  Block()->videoBitrate = reader.GetVideoBitrate(k, pick);
  // A copy of the whole record, so the compare after the second show catches a change in fields
  // the test does not name.
  const tagFileFormatContext before = *Block();
  out->SelectProfileItem("x", f, p);  // the current entry: nothing
  out->btnAllVideo->click();
  out->hide();
  out->show();  // the show loads the lists again
  ui.Pump();
  EXPECT_EQ(out->cmbVideoBitrate->currentIndex(), pick);
  EXPECT_EQ(std::memcmp(&before, Block(), sizeof before), 0);

  // Another video codec writes its name, id and list defaults.
  ASSERT_GE(out->cmbVideoCodecName->count(), 2);
  const int other = k == 0 ? 1 : 0;
  out->cmbVideoCodecName->setCurrentIndex(other);
  EXPECT_EQ(QString::fromUtf16(Block()->videoCodecName), reader.GetVideoCodecName(other));
  EXPECT_EQ(Block()->videoCodecId, reader.GetVideoCodecID(other));
  EXPECT_EQ(Block()->videoBitrate, reader.GetVideoBitrate(other, reader.GetDefaultVideoBitrate(other)));
  int second = 0, first = 0;
  // GetResolution fills the height first and the width second, while the block keeps the width at
  // index 0 and the height at index 1, hence the crossed names.
  reader.GetResolution(other, reader.GetDefaultResolution(other), second, first);
  EXPECT_EQ(Block()->resolution[0], first);
  EXPECT_EQ(Block()->resolution[1], second);

  // "Lowest" rewrites the block through the catalogue; the list shows it.
  out->cmbVideoQuality->setCurrentIndex(4);
  EXPECT_EQ(out->cmbVideoQuality->currentText(), "Lowest");
  // The list is read back through the catalogue reader, so this fails if the block was rewritten
  // but the list still points at the old bitrate.
  EXPECT_EQ(reader.GetVideoBitrate(other, out->cmbVideoBitrate->currentIndex()), Block()->videoBitrate);
  EXPECT_EQ(KFGetCurrentVideoQuality(OrvoGetProfileIndexByXmlID(p),
                                     OrvoGetFormatIndexByXmlID(OrvoGetProfileIndexByXmlID(p), f), Block()),
            -2);

  out->btnDetail->click();
  EXPECT_TRUE(out->gbVideo->isVisible());
  EXPECT_EQ(out->btnDetail->Tag, 1);
  kit::testing::SaveGrab(out.get(), "videoout-details");
  EXPECT_EQ(kit::testing::CaptionFaults(out.get()), "");  // the name set again on show, its start still in view
}

// A name that does not fit is refused with a warning and leaves the edit box and the block
// untouched. A fitting name is written to both.
TEST_F(VideoOutTest, OutputNameDialogKeepsAFittingNameOnly) {
  Open();
  const QString old = out->beOutFile->text();
  {
    kit::PromptScript script;
    // The name alone has 300 characters. The file dialog is the first recorded call, so the
    // warning is the second.
    script.AnswerFile(Path("out/" + std::string(300, 'a') + ".avi"));
    EXPECT_FALSE(out->ChooseOutputFile());
    ASSERT_EQ(script.Calls().size(), 2u);
    EXPECT_EQ(script.Calls()[1].caption, "Warning");
  }
  EXPECT_EQ(out->beOutFile->text(), old);
  EXPECT_EQ(BlockPath(), old);
  kit::PromptScript script;
  script.AnswerFile(Path("out/clip.avi"));
  EXPECT_TRUE(out->ChooseOutputFile());
  // The chosen .avi becomes .mp4 because the extension follows the container of the current entry,
  // not what the user typed.
  EXPECT_EQ(out->beOutFile->text(), Path("out/clip.mp4"));
  EXPECT_EQ(BlockPath(), Path("out/clip.mp4"));
}

// The questions come in a fixed order, and a No or an empty name ends the start before a job is
// created. Each block uses its own script, so the call counts start at zero.
TEST_F(VideoOutTest, StartChecksNameThenReplaceThenSpace) {
  Show();
  {
    // The clip's load is held back a while, as on a busy machine: opening
    // waits for it however long it takes.
    QObject heldFor;  // the release dies with it
    // The queued call brings the work to the thread of heldFor, whose event loop can run the
    // timer, whichever thread the hold's callback runs in. The clip's load is let go 300 ms later.
    CDecodeHold busy([&heldFor, &busy] {
      QMetaObject::invokeMethod(
          &heldFor, [&heldFor, &busy] { QTimer::singleShot(300, &heldFor, [&busy] { busy.Release(); }); },
          Qt::QueuedConnection);
    });
    // Open waits for the media loads, so it returns only after the hold has been released. The
    // count below shows that the clip was there by then.
    Open();
  }
  ASSERT_EQ(KTGetElementCount(ListMedia, Instance()), 1);
  // Empty name.
  Block()->filePath[0] = 0;
  out->beOutFile->clear();
  {
    kit::PromptScript script;
    out->btnStart->click();
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].text, "Please set the name of the output video first.");
  }
  // An existing file, No: no job, the file intact.
  const QString target = Path("home/Documents/show.mp4");
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("keep me");
  file.close();
  out->beOutFile->setText(target);
  {
    kit::PromptScript script;
    script.Answer(IDNO);
    out->btnStart->click();
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].text, QString("The video file(%1) exists. Do you want to replace it?").arg(target));
  }
  EXPECT_EQ(FakeEngine::created, 0);
  EXPECT_TRUE(QFile::exists(target));
  // Yes, then a full disk, Yes: the job starts, the old file still there
  // until the engine has the new one.
  {
    // Makes the free space read as 1 byte for this block only, which forces the disk question
    // after the replace question. The two Yes answers are used in that order.
    const testsupport::ScopedEnv fullDisk("QV_FREE_SPACE_BYTES", "1");
    kit::PromptScript script;
    script.Answer(IDYES);
    script.Answer(IDYES);
    out->btnStart->click();
    ASSERT_EQ(script.Calls().size(), 2u);
    EXPECT_TRUE(script.Calls()[1].text.startsWith("The disk /")) << script.Calls()[1].text.toStdString();
  }
  // Still one in total: the empty name and the No created nothing.
  EXPECT_EQ(FakeEngine::created, 1);
  EXPECT_EQ(FakeEngine::started, 1);
  EXPECT_TRUE(out->Running());
  EXPECT_TRUE(QFile::exists(target));
  kit::testing::SaveGrab(out.get(), "videoout-running");
}

// What cannot start is told and leaves the window ready for another try.
TEST_F(VideoOutTest, AFolderThatCannotBeMadeOrAJobThatDoesNotStartIsTold) {
  // makes and starts set what the fake engine returns. created and destroyed are the counts
  // expected after one click on Start.
  struct Case {
    const char* what;
    std::string target;
    bool makes;
    BOOL starts;
    const char* told;
    int created, destroyed;
  };
  // The counts show how far the start got. Without a folder the engine is not called, a null job
  // needs no destroy, and a job that was created but refused to start must be destroyed again.
  const Case cases[] = {
      {"folder under a file", "a-file/out/x.mp4", true, TRUE,
       "Sorry. The folder of the output video does not exist and can not be created automatically. Please create it "
       "yourself.",
       0, 0},
      {"job not made", "new/x.mp4", false, TRUE, "Failed to create the video.", 1, 0},
      {"job not started", "new/x.mp4", true, FALSE, "Failed to create the video.", 1, 1},
  };
  Open();
  // A plain file where the first case needs a folder, so a-file/out cannot be created below it.
  std::ofstream(dir / "a-file") << "x";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counters are static and would otherwise add up from case to case.
    FakeEngine::Reset();
    FakeEngine::makes = c.makes;
    FakeEngine::startResult = c.starts;
    out->beOutFile->setText(Path(c.target));
    kit::PromptScript script;
    out->btnStart->click();
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].text, c.told);
    EXPECT_EQ(FakeEngine::created, c.created);
    EXPECT_EQ(FakeEngine::destroyed, c.destroyed);
    EXPECT_FALSE(out->Running());
    EXPECT_TRUE(out->btnStart->isEnabled());
  }
}

// Progress arrives on a thread of the engine, while widgets belong to the window's thread, so the
// callback may only hand the values over. The test waits for the bar to show them.
TEST_F(VideoOutTest, ProgressFromTheEngineThreadShowsTheLatestTime) {
  Open();
  std::thread engine([w = out.get()] {
    TfrmVideoOut::EngineCallback(10003, 0, 1, w);  // not ours: ignored
    // The high word of the second argument is the percentage, here 37. The third is the time left
    // in 100 ns units: 3725 seconds are 1 hour, 2 minutes and 5 seconds.
    TfrmVideoOut::EngineCallback(kPXNotifyProgress, 37 << 16, 3725LL * 10000000, w);
  });
  // The join comes before events are pumped, so EngineCallback must return without waiting for the
  // window's thread. If it waited, the test would hang here.
  engine.join();
  ASSERT_TRUE(ui.PumpUntil([&] { return out->psProgress->value() == 37; }));
  EXPECT_EQ(out->lblRemainTime->text(), "Left to convert:01:02:05");
}

// Plays each way a job can end, with and without the automatic shutdown, and checks the box, the
// log, the shutdown record, the autosave file and the window's state after it.
TEST_F(VideoOutTest, EndOutcomes) {
  struct Case {
    // 0 is success, 1 is failure and 2 is a stop by the user.
    int outcome;
    bool halt;
    const char* box;  // "" none
    std::vector<std::string> lines;
    bool shutdown;
    bool idle;
  };
  // With halt on, success and failure are logged instead of shown in a box, and the shutdown
  // follows. A user's stop does not shut down, whatever the check box says.
  const Case cases[] = {
      {0, false, "Video Created.", {}, false, true},
      {1, false, "Failed to create the video.", {}, false, true},
      {2, false, "", {"Info: User cancel"}, false, true},
      {0, true, "", {"Info: --------------Auto Shutdown---------------", "Info: Succeed to create video"}, true, false},
      {1, true, "", {"Info: --------------Auto Shutdown---------------", "Info: Failed to create video"}, true, false},
      {2, true, "", {"Info: User cancel"}, false, true},
  };
  Open();
  const std::string record = (dir / "halt.log").string();
  // A shutdown leaves a record at this path, so the file's existence tells whether one was asked
  // for.
  setenv("QV_AUTOHALT_LOG", record.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outcome << " " << c.halt);
    // A record from the case before would look like a shutdown in this one.
    std::filesystem::remove(record);
    // The autosave file is made anew for each case. A shutdown has to remove it, and the other
    // endings have to leave it in place.
    QFile crash(kit::AutoSaveFile());
    ASSERT_TRUE(crash.open(QIODevice::WriteOnly));
    crash.close();
    FakeEngine::Reset();
    out->beOutFile->setText(Path("out/x.mp4"));
    out->btnStart->click();
    ASSERT_TRUE(out->Running());
    // Set after the start: the window must read the check box when the end arrives, not when the
    // job begins.
    out->chkAutohalt->setChecked(c.halt);
    // Drops the lines of the start, so the expected lines can only come from the end.
    log.clear();
    kit::PromptScript script;
    TfrmVideoOut::EngineCallback(kPXNotifyEnd, c.outcome, 0, out.get());
    ui.Pump();
    if (*c.box) {
      ASSERT_EQ(script.Calls().size(), 1u);
      EXPECT_EQ(script.Calls()[0].text, c.box);
    } else {
      EXPECT_TRUE(script.Calls().empty());
    }
    for (const auto& l : c.lines) EXPECT_TRUE(Logged(l)) << l;
    EXPECT_EQ(std::filesystem::exists(record), c.shutdown);
    EXPECT_EQ(QFile::exists(kit::AutoSaveFile()), !c.shutdown);
    EXPECT_EQ(out->Running(), !c.idle);
    if (c.idle) {
      EXPECT_EQ(out->psProgress->value(), 0);
    }
    // After a shutdown the window still holds its job. Without the release, the next click on
    // Start would ask about stopping instead of starting a new job.
    if (out->Running()) out->ReleaseJob();
  }
  // A refused shutdown is logged and ends as without it.
  setenv("QV_AUTOHALT_LOG", (dir / "no-such" / "halt.log").c_str(), 1);
  out->btnStart->click();
  out->chkAutohalt->setChecked(true);
  kit::PromptScript script;
  TfrmVideoOut::EngineCallback(kPXNotifyEnd, 0, 0, out.get());
  ui.Pump();
  ASSERT_EQ(script.Calls().size(), 1u);
  EXPECT_EQ(script.Calls()[0].text, "Video Created.");
  EXPECT_TRUE(Logged("Warning: Shut down was refused"));
  EXPECT_FALSE(out->Running());

  // Files of the project that could not be loaded: the video is reported
  // as incomplete, naming them.
  out->SetUnloadedFiles({"beach.jpg", "dog.png"});
  out->btnStart->click();
  // The box was left checked by the refused shutdown above. Clearing it keeps this end on the
  // plain path.
  out->chkAutohalt->setChecked(false);
  kit::PromptScript incomplete;
  TfrmVideoOut::EngineCallback(kPXNotifyEnd, 0, 0, out.get());
  ui.Pump();
  ASSERT_EQ(incomplete.Calls().size(), 1u);
  EXPECT_EQ(incomplete.Calls()[0].text,
            "The video is incomplete. These files could not be loaded and are not in it:\nbeach.jpg\ndog.png");
  EXPECT_EQ(incomplete.Calls()[0].caption, "Warning");
  EXPECT_FALSE(out->Running());
}

// While a job runs, the Start button asks about stopping. No keeps the job going, and Yes stops it
// and makes the window idle at once, before the engine's end notice.
TEST_F(VideoOutTest, StopQuestionAndDestroy) {
  Open();
  out->beOutFile->setText(Path("out/x.mp4"));
  out->btnStart->click();
  ASSERT_TRUE(out->Running());
  {
    kit::PromptScript script;
    script.Answer(IDNO);
    out->btnStart->click();
    EXPECT_EQ(script.Calls().at(0).text, "Are you sure about stopping video creation?");
  }
  EXPECT_TRUE(out->Running());
  EXPECT_EQ(FakeEngine::stopped, 0);
  {
    kit::PromptScript script;
    script.Answer(IDYES);
    out->btnStart->click();
  }
  EXPECT_FALSE(out->Running());
  EXPECT_EQ(FakeEngine::stopped, 1);
  kit::PromptScript script;
  // The notice for the stopped job comes after the window is idle. It must be logged without a
  // box, since the user asked for the stop.
  TfrmVideoOut::EngineCallback(kPXNotifyEnd, kPXEndStopped, 0, out.get());
  ui.Pump();
  EXPECT_TRUE(script.Calls().empty());
  EXPECT_TRUE(Logged("Info: User cancel"));
  out.reset();
  // One destroy in all for the stop, the end notice and the window's destruction together.
  EXPECT_EQ(FakeEngine::destroyed, 1);
  // Without a job the destroy is called all the same.
  Open();
  out.reset();
  EXPECT_EQ(FakeEngine::destroyed, 2);
}

TEST_F(VideoOutTest, BrokenCatalogueStillOpens) {
  // Unloads the catalogue before the window is built, so its lists have nothing to read. It is
  // loaded again at the end of the test.
  OrvoDeInitializeProfile();
  Show();
  KTAddColor(0xFF102030, Instance());
  WaitForMediaLoads();
  out = std::make_unique<TfrmVideoOut>(main.get(), Instance());  // the real engine refuses the block
  out->show();
  ui.Pump();
  EXPECT_EQ(out->ProfilePopup()->CategoryCount(), 0);
  EXPECT_EQ(out->cmbVideoCodecName->count(), 0);
  // A quality choice with no catalogue entry behind it must do no harm.
  out->cmbVideoQuality->setCurrentIndex(0);
  kit::PromptScript script;
  out->btnStart->click();
  EXPECT_FALSE(out->Running());
  OrvoInitializeProfile(0);
}

// Makes two short videos with the real engine and measures the files with ffprobe, so the block's
// values are checked against what was really written. Open is not used because it adds a clip of
// its own and installs the fake engine by default.
TEST_F(VideoOutTest, RealEngineWritesWhatTheWindowChose) {
  struct Case {
    int category;
    int64_t seconds;
  };
  Show();
  CTimeLineDoc* doc = KTGetTimelineDoc(Instance());
  for (const Case c : {Case{kAllVideoCategory, 8}, Case{3, 2}}) {
    SCOPED_TRACE(c.category);
    // Clears the clip of the round before, so the new one is at index 0 and alone sets the length.
    KTClearAll(Instance());
    doc->AddColor(0xFF3080C0, true);
    // Lengths are in 100 ns units: 8 seconds are 80000000.
    doc->SetElementTrackLength(0, c.seconds * 10000000, ListMedia);
    out = std::make_unique<TfrmVideoOut>(main.get(), Instance());
    out->show();
    ui.Pump();
    out->ChooseCategory(c.category);
    // Comes after the category, because a new category brings another entry with its own codec and
    // resolutions.
    ChooseSmallestResolution(out.get());
    const QString target = Path("out" + std::to_string(c.category) + "/show");
    {
      kit::PromptScript script;
      // The name has no extension. The window has to add the one that fits the container.
      script.AnswerFile(target);
      ASSERT_TRUE(out->ChooseOutputFile());
    }
    const QString file = out->beOutFile->text();
    EXPECT_EQ(file, target + ContainerExtension(Block()->containerType));
    std::filesystem::create_directories(dir / ("out" + std::to_string(c.category)));
    kit::PromptScript script;
    out->btnStart->click();
    ASSERT_TRUE(out->Running());
    ASSERT_TRUE(ui.PumpUntil([&] { return !out->Running(); }, kWait));
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].text, "Video Created.");
    std::string probed;
    // The options make ffprobe print bare key=value lines such as width=320, which the checks
    // below search for.
    ASSERT_EQ(fixtures::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "format=duration:stream=width,height", "-of", "default=noprint_wrappers=1",
                                    file.toStdString()},
                                   &probed),
              0);
    const QString text = QString::fromStdString(probed);
    EXPECT_TRUE(text.contains(QString("width=%1\n").arg(Block()->resolution[0]))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString("height=%1\n").arg(Block()->resolution[1]))) << text.toStdString();
    const int at = text.indexOf("duration=");
    ASSERT_GE(at, 0);
    // Skips the 9 characters of "duration=" and cuts at the line end, so "duration=8.000000" reads
    // as 8. The margin of 0.2 seconds allows for whole frames and audio blocks at the end.
    EXPECT_NEAR(text.mid(at + 9).section('\n', 0, 0).toDouble(), double(c.seconds), 0.2);
    // The window goes before the next round clears the timeline it was built on.
    out.reset();
  }
}
