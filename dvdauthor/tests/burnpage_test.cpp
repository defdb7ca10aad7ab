// The burn page: defaults, settings, the start command's checks, and a DVD
// made end to end by the real engine.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <deque>

#include "Countries.h"
#include "CreateProgress.h"
#include "QVBurner.h"
#include "kit/Log.h"
#include "kit/PXConst.h"
#include "dw_fixture.h"

namespace {

// Drives the burn page through its real widgets and checks the document, the messages shown and
// the number of jobs started. The set-up replaces the output engine with a stub whose Create
// counts the call and returns null, so most tests end at the job window's failure message and no
// disc is made. Answers are queued in a prompt script before the action that asks for them. One
// test restores the real services and reads the finished disc back with lsdvd.
class BurnPageTest : public DiscwrightTest {
 protected:
  void SetUp() override {
    DiscwrightTest::SetUp();
    Services().dvdOut = {[](CDVDDocument*, NotifyCallback, void* user) -> void* {
                           ++jobs;
                           return nullptr;  // the window reports and closes
                         },
                         [](void*) { return 0; }, [](void*) {}, [](void*) {}};
    jobs = 0;
  }
  // A window with one title on the burn page.
  TfrmDiscwright* StartOnBurnPage(kit::PromptScript& script) {
    TfrmDiscwright* f = Start();
    AddTitles(script, {WriteShow("show.pxs")});
    f->GoToPage(3);
    // The tests stage free space as multiples of this estimate; at zero the staged limits would
    // mean nothing.
    estimate_ = DMEstimateDVDSize(f->Document());
    EXPECT_GT(estimate_, 0);
    return f;
  }
  static QString JobMessage() { return "Failed to create a DVD."; }
  // Static, because the stub's lambdas must convert to plain function pointers and so cannot
  // capture the test object. SetUp zeroes it for each test.
  static inline int jobs = 0;
  int64_t estimate_ = 0;
};

}  // namespace

TEST_F(BurnPageTest, EnteringThePageFillsDefaultsAndTheBurnerListSetsTheBoxes) {
  kit::PromptScript script;
  TfrmDiscwright* f = StartOnBurnPage(script);
  EXPECT_EQ(f->CurrentPage(), 3);
  EXPECT_EQ(f->beISOFileName->text(), docs_ + "/brentiax dvd.iso");
  EXPECT_EQ(f->beDVDPath->text(), docs_ + "/DVD/");
  EXPECT_EQ(f->beDVDTempPath->text(), docs_ + "/Temp/");
  EXPECT_EQ(QString::fromUtf16(DMGetDVDFilePath(f->Document())), docs_ + "/DVD/");
  EXPECT_EQ(QString::fromUtf16(DMGetISOImage(f->Document())), docs_ + "/brentiax dvd.iso");
  EXPECT_EQ(f->cmbLanguage->count(), DMGetDVDLanguageCount());

  // No burner: nothing to burn with, an image instead.
  f->Post(kMsgBurnerList);
  ui_.Pump();
  // These checks depend on the machine and are passed over where a burner is present.
  if (KBGetBurnerCount() == 0) {
    EXPECT_TRUE(f->chkNotBurn->isChecked());
    EXPECT_TRUE(f->chkCreateISO->isChecked());
    EXPECT_FALSE(f->cmbBurnName->isEnabled());
    EXPECT_EQ(DMGetBurnDVD(f->Document()), 0);
  }
  EXPECT_FALSE(f->cmbAspect->isVisible());
  kit::testing::SaveGrab(f, "discwright-burn");
  EXPECT_EQ(CaptionFaults(f), "");
  f->btnDetail->click();
  EXPECT_TRUE(f->cmbAspect->isVisible());
  EXPECT_EQ(f->btnDetail->Tag, 1);
  kit::testing::SaveGrab(f, "discwright-burn-details");
  EXPECT_EQ(CaptionFaults(f), "");

  // The help button picks the standard by country.
  kit::testing::OnNextModal([](TSkinForm* w) {
    // Runs inside the modal window that the click below opens, which is why it is registered
    // before the click.
    auto* countries = dynamic_cast<TfrmCountries*>(w);
    ASSERT_NE(countries, nullptr);
    const auto rows = countries->lbCountries->findItems("Germany", Qt::MatchExactly);
    ASSERT_FALSE(rows.isEmpty());
    countries->lbCountries->setCurrentItem(rows.first());
    countries->Confirm();
  });
  f->BtnNormHelp->click();
  // The click returns only after the country window has closed, so the choice is already in place.
  EXPECT_EQ(f->cmbNorm->currentText(), "PAL");
  EXPECT_EQ(DMGetDVDStandard(f->Document()), 0);

  // Settings go into the document at once; the aspect asks first.
  f->cmbNorm->setCurrentText("SECAM");
  EXPECT_EQ(DMGetDVDStandard(f->Document()), 2);
  // List position and stored code differ here: entry 1 is codec 0.
  f->cmbAudioCodec->setCurrentIndex(1);
  EXPECT_EQ(DMGetDVDAudioCodec(f->Document()), 0);
  const int aspect = DMGetDVDAspect(f->Document());
  script.Answer(IDCANCEL);
  // Picks the aspect that is not set: code 1 sits at entry 0 and code 2 at entry 1, so with code 1
  // this selects entry 1. The queued Cancel must then bring back both the document's value and the
  // list entry.
  f->cmbAspect->setCurrentIndex(aspect == 1 ? 1 : 0);
  EXPECT_EQ(DMGetDVDAspect(f->Document()), aspect);
  EXPECT_EQ(f->cmbAspect->currentIndex(), aspect == 2 ? 1 : 0);
}

// A fresh account without a Documents folder: the image, DVD and
// temporary folders are proposed in the home folder.
TEST_F(BurnPageTest, WithoutADocumentsFolderTheDefaultsLieInTheHomeFolder) {
  // Puts the real lookup back in place of the fixture's staged folder.
  Services().myDocuments = [] { return GetMyDocumentsFolder(); };
  const QString home = QDir::homePath();
  // The test means something only if the home folder really has no Documents folder.
  ASSERT_FALSE(QFileInfo::exists(home + "/Documents"));
  kit::PromptScript script;
  TfrmDiscwright* f = StartOnBurnPage(script);
  EXPECT_EQ(f->beISOFileName->text(), home + "/brentiax dvd.iso");
  EXPECT_EQ(f->beDVDPath->text(), home + "/DVD/");
  EXPECT_EQ(f->beDVDTempPath->text(), home + "/Temp/");
}

TEST_F(BurnPageTest, FreeSpaceIsCountedPerVolume) {
  kit::PromptScript script;
  TfrmDiscwright* f = StartOnBurnPage(script);
  // With neither image nor burning, only the DVD folder and the temporary folder need space.
  f->chkCreateISO->setChecked(false);
  f->chkNotBurn->setChecked(true);
  f->beDVDPath->setText(Scratch("out/DVD/"));
  f->beDVDTempPath->setText(Scratch("tmp/"));
  const QString question = "The disk %1 space is probably not large enough to store the DVD file. Do you still want to proceed?";

  // One volume holding both: its free space must hold the data twice.
  StageVolume(Scratch(), 1, estimate_ * 10 / 6);
  // The staged space is 10/6 of the estimate: for an estimate of 600 it is 1000, enough for one
  // copy but not for the 1200 that two take.
  script.Answer(IDNO);
  f->StartBurn();
  EXPECT_EQ(Texts(script).mid(0), QStringList{question.arg(Scratch())});
  EXPECT_EQ(jobs, 0);

  // Two volumes, both short: two questions in order; one No ends the command.
  StageVolume(Scratch("out"), 2, estimate_ / 2);
  StageVolume(Scratch("tmp"), 3, estimate_ / 2);
  // The second question still comes after a No to the first, so both answers are queued, and the
  // later Yes does not undo the No.
  script.Answer(IDNO);
  script.Answer(IDYES);
  f->StartBurn();
  // The script keeps the texts of earlier runs; mid(1) skips the one question asked before.
  EXPECT_EQ(Texts(script).mid(1), (QStringList{question.arg(Scratch("out")), question.arg(Scratch("tmp"))}));
  EXPECT_EQ(jobs, 0);

  // Enough everywhere: the job window opens; the image asks about its own volume.
  volumes_.clear();
  f->chkCreateISO->setChecked(true);
  f->beISOFileName->setText(Scratch("iso/disc.iso"));
  StageVolume(Scratch("iso"), 4, estimate_ * 5 / 3);
  // An estimate of 600 leaves 1000 on the image's volume, and the question is still expected, so
  // the image check wants more than 5/3 of the estimate.
  script.Answer(IDYES);
  f->StartBurn();
  // Three questions came before. After the Yes the job window opens, and the stub's null job
  // brings its failure message.
  EXPECT_EQ(Texts(script).mid(3),
            (QStringList{"The disk " + Scratch("iso") +
                             " probably does not have enough free space to store the DVD ISO file. Do you still want "
                             "to proceed?",
                         JobMessage()}));
  EXPECT_EQ(jobs, 1);

  // An empty image name ends the command after its message.
  f->beISOFileName->clear();
  f->StartBurn();
  EXPECT_EQ(Texts(script).last(), "ISO File Name cannot be left blank.");
  EXPECT_EQ(jobs, 1);
}

TEST_F(BurnPageTest, OutputFoldersGetTheirSubFolderAndOldDiscsAreKeptUntilReplaced) {
  kit::PromptScript script;
  TfrmDiscwright* f = StartOnBurnPage(script);
  struct Case {
    // A chosen folder named exactly DVD is used as it is, and any other gets DVD/ below it; "My
    // DVD" counts as another name, and a trailing slash makes no difference.
    QString chosen, edit;
  } cases[] = {{Scratch("Work"), Scratch("Work/DVD/")},
               {Scratch("DVD"), Scratch("DVD/")},
               {Scratch("My DVD"), Scratch("My DVD/DVD/")},
               {Scratch("Work/"), Scratch("Work/DVD/")}};
  for (const Case& c : cases) {
    script.AnswerFile(c.chosen);
    f->beDVDPath->button->trigger();
    EXPECT_EQ(f->beDVDPath->text(), c.edit);
    EXPECT_EQ(QString::fromUtf16(DMGetDVDFilePath(f->Document())), c.edit);
  }
  script.AnswerFile(Scratch("scratch"));
  f->beDVDTempPath->button->trigger();
  // The temporary folder gets tmp/ below the choice and, as the next check shows, is created at
  // once.
  EXPECT_EQ(f->beDVDTempPath->text(), Scratch("scratch/tmp/"));
  EXPECT_TRUE(QFileInfo(Scratch("scratch/tmp")).isDir());

  // Existing DVD files: No empties the edit; Yes goes on; neither deletes.
  f->chkCreateISO->setChecked(false);
  const QString p = Scratch("Work/DVD/");
  // An existing VIDEO_TS folder is what makes the start command ask about replacing.
  QDir().mkpath(p + "VIDEO_TS");
  f->beDVDPath->setText(p);
  script.Answer(IDNO);
  f->StartBurn();
  EXPECT_TRUE(f->beDVDPath->text().isEmpty());
  EXPECT_EQ(jobs, 0);
  // The No emptied the edit, so the path has to be entered again for the second try.
  f->beDVDPath->setText(p);
  script.Answer(IDYES);
  f->StartBurn();
  EXPECT_EQ(jobs, 1);
  EXPECT_TRUE(QFileInfo(p + "VIDEO_TS").isDir());
  EXPECT_TRUE(Texts(script).contains("There are already some DVD files in the " + p +
                                     ". Do you want to replace them? If you select Yes, you will lose some DVD files."));
}

TEST_F(BurnPageTest, TheDiscCheckRetriesAndStops) {
  kit::PromptScript script;
  TfrmDiscwright* f = StartOnBurnPage(script);
  f->chkCreateISO->setChecked(false);
  // Gives the list an entry even on a machine without a burner; the check is then expected to ask
  // for burner 0.
  f->cmbBurnName->addItem("Staged (stdio)");
  f->chkNotBurn->setChecked(false);
  // Each disc check takes the next code, and each Retry causes another check. In the first case
  // code 1 asks for a disc, Retry checks again, code 0 passes and one job starts; the other cases
  // end without a job.
  struct Case {
    std::vector<int> codes;
    std::vector<int> answers;
    QStringList messages;
    int jobs;
  } cases[] = {
      {{1, 0}, {IDRETRY}, {"Please insert a disc first.", JobMessage()}, 1},
      {{-1}, {}, {"The burner's name cannot be left blank."}, 0},
      {{99}, {IDCANCEL},
       {"Sorry. There were something wrong with the hardware causing the failure of burning DVD files."}, 0},
      {{8, 16}, {IDRETRY, IDCANCEL},
       {"This disk is not blank (If the disc is erasable, you can use Rubitor delete the content). Please insert a "
        "blank disk and press the Retry.",
        "This disk is not blank. Please insert a blank one and press the Retry."},
       0},
  };
  for (const Case& c : cases) {
    jobs = 0;
    // Shared between the staged check and the test, so the test can see afterwards which codes
    // were used.
    auto codes = std::make_shared<std::deque<int>>(c.codes.begin(), c.codes.end());
    Services().checkBurnerReady = [codes](int burner) {
      EXPECT_EQ(burner, 0);
      // When the codes run out the check reports ready, so one retry too many shows up as an
      // unexpected job.
      const int code = codes->empty() ? 0 : codes->front();
      if (!codes->empty()) codes->pop_front();
      return code;
    };
    // A fresh script for each case keeps its messages apart from those of the others.
    kit::PromptScript s;
    for (int a : c.answers) s.Answer(a);
    f->StartBurn();
    EXPECT_EQ(Texts(s), c.messages);
    EXPECT_EQ(jobs, c.jobs);
    // Codes left over would mean the command gave up before making all the expected checks.
    EXPECT_TRUE(codes->empty());
  }
}

TEST_F(BurnPageTest, ASlideshowBecomesADiscFolderAndAnImage) {
  // Brings back the real engine in place of the stub, and with it the real documents folder, which
  // is why that one is staged again next.
  ResetServices();
  Services().myDocuments = [this] { return docs_; };
  kit::OpenLog();  // the engine's account of a failure
  kit::PromptScript script;
  TfrmDiscwright* f = Start();
  AddTitles(script, {WriteShow("show.pxs", 3)});
  f->GoToPage(3);
  f->chkNotBurn->setChecked(true);
  f->chkCreateISO->setChecked(true);
  const QString iso = Scratch("out/disc.iso"), folder = Scratch("out/DVD/");
  f->beISOFileName->setText(iso);
  f->beDVDPath->setText(folder);
  f->beDVDTempPath->setText(Scratch("tmp/"));
  // This only takes a picture of the running job window; the job goes on to its closing message,
  // answered by the queued OK.
  kit::testing::OnNextModal([](TSkinForm* w) { kit::testing::SaveGrab(w, "discwright-job-running"); });
  script.Answer(IDOK);
  f->StartBurn();
  // Closed before reading so that the file holds everything written; the text is printed if the
  // job did not complete.
  kit::CloseLog();
  QString log;
  for (const QFileInfo& fi : QDir(Scratch("Log")).entryInfoList({"*.log"})) {
    QFile file(fi.filePath());
    if (file.open(QIODevice::ReadOnly)) log += QString::fromUtf8(file.readAll());
  }
  ASSERT_EQ(Texts(script), QStringList{"Work completed."}) << log.toStdString();
  // The folder and the image must both read as a disc with exactly one title: the first is there
  // and a second is not.
  for (const QString& disc : {folder, iso}) {
    QProcess lsdvd;
    lsdvd.start("lsdvd", {disc});
    ASSERT_TRUE(lsdvd.waitForFinished(60000));
    const QString out = QString::fromUtf8(lsdvd.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Title: 01")) << out.toStdString();
    EXPECT_FALSE(out.contains("Title: 02")) << out.toStdString();
  }
}

namespace {

// What cannot work is told before the job starts: a folder that cannot be
// made (its parent is a file) and a program the job runs that is missing.
TEST_F(BurnPageTest, AFolderThatCannotBeMadeOrAMissingProgramIsToldBeforeTheJob) {
  // A plain file standing where a parent folder is needed makes creating anything below it fail,
  // whatever the user's rights.
  QFile blocker(Scratch("a-file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString good = Scratch("out/"), underFile = Scratch("a-file/inside/");
  // Each row breaks one thing and names the message expected for it. The last row lacks
  // genisoimage but wants no image, so the job must start.
  struct Case {
    const char* what;
    QString dvd, temp, iso;  // an empty iso: no image
    QString missing;         // the program not installed
    QString told;            // empty: the job starts
  };
  const Case cases[] = {
      {"disc folder", underFile + "DVD/", good + "tmp/", "", "",
       "Sorry. The DVD output path does not exist and can not be created automatically. Please create it yourself."},
      {"temporary folder", good + "DVD/", underFile + "tmp/", "", "",
       "Sorry. The DVD temporary path does not exist and can not be created automatically. Please create it yourself."},
      {"image folder", good + "DVD/", good + "tmp/", underFile + "disc.iso", "",
       "Sorry. The folder of the ISO file does not exist and can not be created automatically. Please create it "
       "yourself."},
      {"authoring program", good + "DVD/", good + "tmp/", "", "dvdauthor",
       "Sorry. The program dvdauthor, which making a DVD needs, is not installed. Please install it first."},
      {"image program for an image", good + "DVD/", good + "tmp/", good + "disc.iso", "genisoimage",
       "Sorry. The program genisoimage, which making a DVD needs, is not installed. Please install it first."},
      {"image program without an image", good + "DVD/", good + "tmp/", "", "genisoimage", ""},
  };
  kit::PromptScript script;
  TfrmDiscwright* f = StartOnBurnPage(script);
  f->chkNotBurn->setChecked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the row's program is reported missing; an empty name hides none.
    Services().toolInstalled = [&](const QString& program) { return program != c.missing; };
    f->chkCreateISO->setChecked(!c.iso.isEmpty());
    f->beISOFileName->setText(c.iso);
    f->beDVDPath->setText(c.dvd);
    f->beDVDTempPath->setText(c.temp);
    // The job count and the script run on through all rows, so each row compares only what it
    // added.
    const int before = jobs;
    const qsizetype told = Texts(script).size();
    f->StartBurn();
    // Exactly one new message is expected: the refusal, or the stub's failure message as proof
    // that the job was reached.
    EXPECT_EQ(Texts(script).mid(told), QStringList{c.told.isEmpty() ? JobMessage() : c.told});
    EXPECT_EQ(jobs - before, c.told.isEmpty() ? 1 : 0);
  }
  // The failed attempts must not have replaced the blocking file with a folder.
  EXPECT_TRUE(QFileInfo(Scratch("a-file")).isFile());
}

}  // namespace
