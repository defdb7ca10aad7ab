// Handing projects between the editor and the DVD program: the message's
// bytes, the receiving side over a real main window, a second process as the
// DVD program's window and a recording stand-in as its program file.
#include <QElapsedTimer>
#include <QProcess>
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
    oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    HandOverOptions() = {};
    HandOverOptions().programFolder = Path("programs");
  }
  void TearDown() override {
    HandOverOptions() = {};
    PavonexTest::TearDown();
    setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
    std::filesystem::remove_all(runtime);
  }
  // A saved project of one colour clip.
  QString SavedProject(const std::string& name) {
    Show();
    KTAddColor(0xFF3080C0, main->GetTimeLineInstance());
    const QString path = Path(name);
    EXPECT_TRUE(main->SaveProject(path));
    return path;
  }
  // A stand-in for the DVD program: records its arguments, one a line.
  QString StandIn() {
    std::filesystem::create_directories(dir / "programs");
    const auto program = dir / "programs" / "Discwright";
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << (dir / "args.tmp").string()
                           << "\"\nmv \"" << (dir / "args.tmp").string() << "\" \"" << (dir / "args").string() << "\"\n";
    chmod(program.c_str(), 0755);
    return Path("args");
  }
  std::string oldRuntime;
  std::filesystem::path runtime;
};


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

