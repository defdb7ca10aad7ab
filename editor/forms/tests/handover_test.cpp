// Handing projects between the editor and the DVD program: the message's
// bytes, the receiving side over a real main window, a second process as the
// DVD program's window and a recording stand-in as its program file.
#include <QElapsedTimer>
#include <QProcess>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "Fmtcat.h"
#include "HandOver.h"
#include "VideoOut.h"
#include "pavonex_fixture.h"
#include "win32/module.h"

namespace {

struct HandOverTest : PavonexTest {
  void SetUp() override {
    PavonexTest::SetUp();
    // A runtime folder of our own: no other test's window answers here.
    // Short, since socket paths are limited in length.
    runtime = "/tmp/qvho-" + std::to_string(getpid());
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    oldRuntime = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    standInLog = dir / "standin.log";
    setenv("QV_STANDIN_LOG", standInLog.c_str(), 1);
    HandOverOptions() = {};
    HandOverOptions().programFolder = Path("programs");
  }
  void TearDown() override {
    // A stand-in this test started and that still runs goes now.
    for (const std::string& line : StandIn())
      if (line.rfind("PID ", 0) == 0) StopStandIn(std::stoi(line.substr(4)));
    HandOverOptions() = {};
    PavonexTest::TearDown();
    if (oldRuntime.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
    unsetenv("QV_STANDIN_LOG");
    std::filesystem::remove_all(runtime);
  }
  static void StopStandIn(pid_t pid) {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (!ec && exe.filename().string().find("discwright_standin") != std::string::npos) kill(pid, SIGKILL);
  }
  // A project of n colour clips, saved as the main window's project.
  QString SavedProject(const std::string& name, int clips = 1) {
    if (!main) Show();
    AddColors(clips);
    const QString path = Path(name);
    kit::PromptScript script;
    script.AnswerFile(path);
    EXPECT_TRUE(main->SaveProjectAs());
    EXPECT_EQ(main->ProjectPath(), path);
    return path;
  }
  // The stand-in becomes the DVD program beside the editor.
  void InstallStandIn() {
    std::filesystem::create_directories(dir / "programs");
    std::filesystem::create_symlink(win32::ModuleFolder(nullptr) + "discwright_standin", dir / "programs/Discwright");
  }
  // The stand-in's complete lines so far.
  std::vector<std::string> StandIn() const {
    std::ifstream in(standInLog);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(all.substr(at, nl - at));
    return lines;
  }
  bool StandInSaid(const std::string& line) const {
    const auto lines = StandIn();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  int Clips() { return KTGetElementCount(ListMedia, main->GetTimeLineInstance()); }
  // Colour clips, once the main window has taken the track's notices.
  void AddColors(int n) {
    const int before = Clips();
    for (int i = 0; i < n; ++i) KTAddColor(0xFF3080C0 + i * 0x100000, main->GetTimeLineInstance());
    ASSERT_TRUE(ui.PumpUntil([&] { return Clips() == before + n; }, kWait));
    ui.Pump();
  }

  std::string oldRuntime;
  std::filesystem::path runtime, standInLog;
};

// winui_peer sending one WM_COPYDATA to the main window; its answer.
std::string SendFromOtherProgram(win32::testing::UiHarness& ui, const QString& tag, const QString& text) {
  QProcess peer;
  peer.setProgram(QString::fromStdString(win32::ModuleFolder(nullptr) + "winui_peer"));
  peer.setArguments({"send", "TfrmPavonex", editor::kProductCaption, tag, text});
  peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  peer.start();
  // The peer's call waits for our window's answer: keep our loop running.
  ui.PumpUntil([&] { return peer.state() == QProcess::NotRunning; }, kWait);
  return peer.readAll().trimmed().toStdString();
}

}  // namespace

TEST(HandOverBytes, PayloadAndTextAgree) {
  for (const QString path : {QString(), QString("/a.pxs"), QString("/home/u/Sh\u00f6w \u4e16.pxs")}) {
    const std::vector<char16_t> payload = CopyDataPayload(path);
    EXPECT_EQ(payload.size() * 2, static_cast<size_t>(2 * path.size() + 2));
    COPYDATASTRUCT cds{kCopyDataProjectPath, static_cast<DWORD>(payload.size() * 2),
                       const_cast<char16_t*>(payload.data())};
    EXPECT_EQ(CopyDataText(cds), path);
  }
  // No NUL within cbData: read up to cbData, never past it; an odd byte
  // count stops at the last whole unit.
  const char16_t noNul[] = {u'a', u'b', u'c', u'd'};
  EXPECT_EQ(CopyDataText({74, 6, const_cast<char16_t*>(noNul)}), "abc");
  EXPECT_EQ(CopyDataText({74, 7, const_cast<char16_t*>(noNul)}), "abc");
  EXPECT_EQ(CopyDataText({74, 0, nullptr}), "");
}

TEST_F(HandOverTest, InvalidFileLeavesAnUntitledEmptyProject) {
  SavedProject("first.pxs");
  const QString bad = Path("bad.pxs");
  {
    std::ofstream(bad.toStdString()) << "not a project";
  }
  kit::PromptScript script;
  ReceiveProject(main.get(), bad);
  ui.Pump();
  ASSERT_EQ(script.Calls().size(), 2u);
  EXPECT_EQ(script.Calls()[1].text, QString("The source file %1 is invalid, please select another one.").arg(bad));
  EXPECT_TRUE(main->ProjectPath().isEmpty());
  EXPECT_EQ(KTGetElementCount(ListMedia, main->GetTimeLineInstance()), 0);
  std::ifstream in(bad.toStdString());
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "not a project");
}


TEST_F(HandOverTest, CreateDvdStartsTheProgramOnceThenSendsToIt) {
  InstallStandIn();
  // Blanks, quotes and a dollar stay one argument: no shell is involved.
  const QString path = SavedProject("my \"show\" $HOME \u00e9t\u00e9.pxs");
  kit::PromptScript script;
  ui.Pump();
  ASSERT_TRUE(main->btnDVDExport->isEnabled());
  main->btnDVDExport->click();
  ASSERT_TRUE(ui.PumpUntil([&] { return StandInSaid("READY"); }, kWait));
  EXPECT_TRUE(main->isMinimized());
  std::vector<std::string> args;
  for (const std::string& line : StandIn())
    if (line.rfind("ARG ", 0) == 0) args.push_back(line.substr(4));
  EXPECT_EQ(args, (std::vector<std::string>{path.toStdString(), "PXS"}));

  // Now the program runs: the path goes to its window, no second process;
  // unsaved changes are saved first.
  main->showNormal();
  AddColors(1);
  main->MarkModified();  // as the track's edit notices do
  main->btnDVDExport->click();
  const std::string sent = "COPYDATA 74 " + std::to_string(2 * path.size() + 2) + " " + path.toStdString();
  ASSERT_TRUE(ui.PumpUntil([&] { return StandInSaid(sent); }, kWait));
  EXPECT_TRUE(main->isMinimized());
  const auto lines = StandIn();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("PID ", 0) == 0; }),
            1);
  EXPECT_TRUE(script.Calls().empty());
  EXPECT_TRUE(main->Saved());
  main.reset();
  ASSERT_TRUE(OrvoInitializeTimeLine());
  Show();
  ASSERT_TRUE(main->LoadProjectFile(path));
  EXPECT_TRUE(ui.PumpUntil([&] { return Clips() == 2; }, kWait));
}

TEST_F(HandOverTest, CreateDvdStopsBeforeSendingWhenItCannotGoOn) {
  struct Case {
    const char* name;
    int clips;           // colour clips in the project
    bool saved;          // saved under a path first
    bool withProgram;    // a DVD program beside the editor
    std::vector<QString> texts;  // the prompts, in order
  };
  const QString save = "It is necessary to save the project before creating a DVD. Do you want to save it?";
  const std::vector<Case> cases = {
      {"empty project", 0, false, true, {"Sorry, the content is null and therefore can not create a DVD."}},
      {"untitled, No to saving", 1, false, true, {save}},
      {"no program to start", 1, true, false, {"Sorry. Failed to activate Discwright."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show();
    AddColors(c.clips);
    if (c.saved) SavedProject("show.pxs", 0);
    int starts = 0;
    HandOverOptions().start = [&](const QString&, const QStringList&) {
      ++starts;
      return true;
    };
    if (!c.withProgram) HandOverOptions().start = nullptr;  // the real start, of a missing file
    kit::PromptScript script;
    script.Answer(IDNO);
    CreateDVD(main.get());
    ui.Pump();
    std::vector<QString> texts;
    for (const auto& call : script.Calls()) texts.push_back(call.text);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(main->isMinimized());
    main.reset();
    ASSERT_TRUE(OrvoInitializeTimeLine());
  }
}

TEST_F(HandOverTest, ReceivesOnlyProjectPathsFromTheOtherProgram) {
  const QString other = SavedProject("other.pxs", 2);
  main.reset();
  ASSERT_TRUE(OrvoInitializeTimeLine());
  const QString first = SavedProject("first.pxs");
  ASSERT_TRUE(win32::PublishWindow(main->Handle()));
  kit::PromptScript script;

  // Another tag: refused, nothing opened.
  EXPECT_EQ(SendFromOtherProgram(ui, "75", other), "RESULT 0");
  ui.Pump();
  EXPECT_EQ(main->ProjectPath(), first);

  // Tag 74: answered at once, opened from our own loop afterwards.
  EXPECT_EQ(SendFromOtherProgram(ui, "74", other), "RESULT 1");
  ASSERT_TRUE(ui.PumpUntil([&] { return main->ProjectPath() == other && Clips() == 2; }, kWait));
  EXPECT_TRUE(main->Saved());
  EXPECT_EQ(main->lblTitle->text(), editor::kProductName + "-" + other);

  // The project already open: nothing asked, nothing reloaded.
  AddColors(1);
  EXPECT_EQ(SendFromOtherProgram(ui, "74", other), "RESULT 1");
  ui.Pump();
  EXPECT_EQ(Clips(), 3);
  EXPECT_TRUE(script.Calls().empty());
}

TEST_F(HandOverTest, ReceivingDuringAVideoJobStopsAndReleasesItFirst) {
  struct Case {
    int answer;
    bool replaced;
  };
  for (const Case c : {Case{IDNO, false}, Case{IDYES, true}}) {
    SCOPED_TRACE(c.answer == IDYES ? "Yes" : "No");
    const QString other = SavedProject("other.pxs", 2);
    main.reset();
    ASSERT_TRUE(OrvoInitializeTimeLine());
    const QString first = SavedProject("first.pxs");
    OrvoInitializeProfile(0);

    // The engine is played by calls that note what the main window held
    // when the job was let go.
    static QString pathAtDestroy;
    static int destroyed;
    pathAtDestroy.clear();
    destroyed = 0;
    static TfrmPavonex* owner;
    owner = main.get();
    bool ran = false;
    kit::testing::OnNextModal([&](TSkinForm* form) {
      auto* out = dynamic_cast<TfrmVideoOut*>(form);
      ASSERT_NE(out, nullptr);
      out->engine.create = [](CTimeLineDoc*, NotifyCallback, void*) { return reinterpret_cast<PXJobHandle>(0x1234); };
      out->engine.start = [](PXJobHandle) -> BOOL { return TRUE; };
      out->engine.stop = [](PXJobHandle) {};
      out->engine.destroy = [](PXJobHandle job) {
        if (!job) return;  // the window's own destroy, with no job left
        ++destroyed;
        pathAtDestroy = owner->ProjectPath();
      };
      out->beOutFile->setText(Path("out/x.mp4"));
      out->btnStart->click();
      ASSERT_TRUE(out->Running());
      kit::PromptScript script;
      script.Answer(c.answer);
      const std::vector<char16_t> payload = CopyDataPayload(other);
      COPYDATASTRUCT cds{kCopyDataProjectPath, static_cast<DWORD>(payload.size() * 2),
                         const_cast<char16_t*>(payload.data())};
      EXPECT_EQ(SendMessageW(owner->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 1);
      ASSERT_TRUE(ui.PumpUntil([&] { return !script.Calls().empty(); }, kWait));
      ui.Pump();
      EXPECT_EQ(script.Calls()[0].text, "Are you sure about stopping video creation?");
      EXPECT_EQ(out->Running(), !c.replaced);
      EXPECT_EQ(out->isVisible(), !c.replaced);
      if (!c.replaced) {  // the user ends the job and the window
        out->ReleaseJob();
        out->close();
      }
      ran = true;
    });
    ui.Pump();
    ASSERT_TRUE(main->btnVideoExport->isEnabled());
    main->btnVideoExport->click();
    ui.Pump();
    ASSERT_TRUE(ran);
    EXPECT_EQ(CurrentVideoOut(), nullptr);
    EXPECT_EQ(main->ProjectPath(), c.replaced ? other : first);
    EXPECT_EQ(Clips(), c.replaced ? 2 : 1);
    // Released before the project was replaced, and only once.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(pathAtDestroy, first);
    main.reset();
    ASSERT_TRUE(OrvoInitializeTimeLine());
  }
}
