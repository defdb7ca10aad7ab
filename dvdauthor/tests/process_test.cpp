// The program itself: a second start is turned away, and the first ends
// cleanly when told to, each writing its begin and end lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <filesystem>

#include "test_paths.h"

namespace {

// In milliseconds, so a single wait may last two minutes before it counts as failed.
constexpr int kWait = 120000;

QString Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Gives both starts in a test the same user and runtime directories under one scratch directory,
// and tells their logs apart by process id.
struct DiscwrightProcessTest : ::testing::Test {
  std::filesystem::path dir = testsupport::ScratchDir();
  QString user = QString::fromStdString((dir / "user").string());
  QString runtime = QString::fromStdString((dir / "run").string());

  void SetUp() override {
    QDir().mkpath(user);
    QDir().mkpath(runtime);
    ::chmod(runtime.toLocal8Bit().constData(), 0700);
  }
  void Start(QProcess& p, const QStringList& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_USER_DIR", user);
    env.insert("HOME", user);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");  // the font library keeps its caches
    // Applied last, so an extra entry overrides a default. Only the first equals sign splits:
    // A=b=c sets A to b=c.
    for (const QString& kv : extra) env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    p.start(QString::fromStdString((self / "Discwright").string()), {});
    ASSERT_TRUE(p.waitForStarted(kWait));
  }
  // Gives empty text until the log exists, so callers can poll it. The dash in the pattern
  // matters: process 12 matches x-12.log but not x-112.log.
  QString LogOf(qint64 pid) const {
    for (const QFileInfo& f : QDir(user + "/Log").entryInfoList({QString("*-%1.log").arg(pid)}))
      return Read(f.filePath());
    return QString();
  }
};

TEST_F(DiscwrightProcessTest, ASecondStartIsTurnedAwayAndTheFirstEndsCleanly) {
  QProcess first;
  Start(first);
  const qint64 firstPid = first.processId();
  // The main window's show writes its line once the program is up.
  bool up = false;
  // At most 6000 rounds (120000 / 20) of up to 20 ms each. waitForFinished is both the pause and
  // what lets QProcess notice an early exit, since no event loop runs here.
  for (int i = 0; i < kWait / 20 && !up && first.state() == QProcess::Running; ++i) {
    up = LogOf(firstPid).contains("The main window is shown.");
    if (!up) first.waitForFinished(20);
  }
  ASSERT_TRUE(up);

  QProcess second;
  const QString prompts = QString::fromStdString((dir / "prompts.txt").string());
  Start(second, {"QV_PROMPT_LOG=" + prompts});
  // Taken before the wait, because processId gives 0 once the process has finished.
  const qint64 secondPid = second.processId();
  ASSERT_TRUE(second.waitForFinished(kWait));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(Read(prompts), "Information|Sorry. Discwright is running..\n");
  const QString secondLog = LogOf(secondPid);
  EXPECT_TRUE(secondLog.contains("Begin Discwright"));
  EXPECT_TRUE(secondLog.contains("End Discwright"));
  EXPECT_FALSE(secondLog.contains("The main window is shown."));

  first.terminate();
  ASSERT_TRUE(first.waitForFinished(kWait));
  // terminate sends SIGTERM on Unix. A process killed by that signal would report CrashExit, so
  // NormalExit means it left through its own exit.
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  const QString firstLog = LogOf(firstPid);
  EXPECT_TRUE(firstLog.contains("Begin Discwright"));
  EXPECT_TRUE(firstLog.contains("End Discwright"));
}

}  // namespace
