// The program itself: first start, a second instance, termination, a missing
// language table and a damaged configuration file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <filesystem>

#include "test_paths.h"

namespace {

// Milliseconds, and a limit rather than a delay: the waits below return as soon as their condition
// is met.
constexpr int kWait = 120000;

// Finds the program beside the running test through /proc, so the result does not depend on the
// folder the test was started from.
QString Program() {
  return QString::fromStdString((std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Pavonex").string());
}

// A file that is absent or cannot be opened reads as empty text, which lets the callers poll for a
// file before the program has written it.
QString Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Gives each test its own user, home and runtime folders and starts the program as a separate
// process inside them. What the program did is then read from its exit code, configuration, logs
// and prompt file.
struct ProcessTest : ::testing::Test {
  std::filesystem::path dir = testsupport::ScratchDir();
  QString user, home, runtime;

  void SetUp() override {
    user = QString::fromStdString((dir / "user").string());
    home = QString::fromStdString((dir / "home").string());
    runtime = QString::fromStdString((dir / "run").string());
    for (const QString& d : {user, home + "/Documents", runtime}) QDir().mkpath(d);
    ::chmod(runtime.toLocal8Bit().constData(), 0700);
  }

  // Builds the environment from that of the test, with the folders redirected and the offscreen
  // platform chosen so that no display is needed. The extra settings go in last and so override
  // the others. The ASSERT at the end requires a function that returns void.
  void Start(QProcess& p, const QStringList& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_USER_DIR", user);
    env.insert("HOME", home);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // If set outside, this variable would take precedence over the configuration folder below HOME
    // and lead out of the scratch folder.
    env.remove("XDG_CONFIG_HOME");
    // Splits at the first equals sign only, so a value may hold more of them: A=b=c sets A to b=c.
    for (const QString& kv : extra) env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(Program(), {});
    ASSERT_TRUE(p.waitForStarted(kWait));
  }
  // The main window's show writes the folder settings: the program is up.
  bool WaitForMainWindow(QProcess& p) {
    // 120000 / 20 gives 6000 rounds of 20 milliseconds. The file is read before the state is
    // checked, so a program that wrote its settings and then ended still counts as having come up.
    for (int i = 0; i < kWait / 20; ++i) {
      if (Read(Config()).contains("[SYS_CONFIG]")) return true;
      if (p.state() != QProcess::Running) return false;
      p.waitForFinished(20);  // returns when the process ends or after the slice
    }
    return false;
  }
  QString Config() const { return user + "/PXConfig.dat"; }
  // Log names end in the process number, which tells the logs of two instances in one folder
  // apart. Without a match the text is empty.
  QString LogOf(qint64 pid) const {
    for (const QFileInfo& f : QDir(user + "/Log").entryInfoList({QString("*-%1.log").arg(pid)}))
      return Read(f.filePath());
    return QString();
  }
};

const char* const kBegin = "Begin Pavonex";
const char* const kEnd = "End Pavonex";

TEST_F(ProcessTest, AFirstStartWritesTheDefaultsASecondIsTurnedAwayAndTermEndsCleanly) {
  QProcess first;
  Start(first);
  const qint64 firstPid = first.processId();
  ASSERT_TRUE(WaitForMainWindow(first));
  // Read while the first instance runs alone, so the text holds its defaults before the second one
  // starts. The comparison covers the order of the keys as well as their values.
  const QString config = Read(Config());
  EXPECT_TRUE(config.startsWith("[Record Setting]\nWavDirPath=" + home + "/Documents/Pavonex/\nDeviceIndex=0\n"
                                "FormatIndex=0\n[SYS_CONFIG]\n"))
      << config.toStdString();

  QProcess second;
  const QString prompts = QString::fromStdString((dir / "prompts.txt").string());
  Start(second, {"QV_PROMPT_LOG=" + prompts});
  // The second instance has to end by itself with code 0, after logging its prompt as caption and
  // text with a bar between. The first must go on running.
  ASSERT_TRUE(second.waitForFinished(kWait));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(Read(prompts), "Information|Sorry. Pavonex is running...\n");
  EXPECT_EQ(first.state(), QProcess::Running);

  first.terminate();  // SIGTERM
  ASSERT_TRUE(first.waitForFinished(kWait));
  // A process killed by the signal would report a crash exit. A normal exit with code 0 and an end
  // line in the log show that the program handled the signal and shut down in order.
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  const QString firstLog = LogOf(firstPid);
  EXPECT_TRUE(firstLog.contains(kBegin));
  EXPECT_TRUE(firstLog.contains(kEnd));
  // The second instance's log: a begin line and no end line.
  int begins = 0, ends = 0;
  for (const QFileInfo& f : QDir(user + "/Log").entryInfoList({"*.log"})) {
    const QString text = Read(f.filePath());
    begins += text.count(kBegin);
    ends += text.count(kEnd);
  }
  EXPECT_EQ(begins, 2);
  EXPECT_EQ(ends, 1);
}

TEST_F(ProcessTest, WithoutTheLanguageTableTheExceptionIsLoggedAndNoWindowOpens) {
  const QString data = QString::fromStdString((dir / "data").string());
  QDir().mkpath(data);
  QProcess p;
  // The data folder exists but is empty, so the start fails at the language table. The program
  // must then end by itself; nothing here terminates it.
  Start(p, {"QV_DATA_DIR=" + data, "QV_PROMPT_LOG=" + data + "/prompts.txt"});
  ASSERT_TRUE(p.waitForFinished(kWait));
  EXPECT_NE(p.exitCode(), 0);
  QString log;
  for (const QFileInfo& f : QDir(user + "/Log").entryInfoList({"*.log"})) log += Read(f.filePath());
  EXPECT_TRUE(log.contains("Unhandle exception, name: std::runtime_error, msg: The language table ")) << log.toStdString();
  // The end line must be there despite the exception, so the log is closed properly on this path
  // too.
  EXPECT_TRUE(log.contains(kEnd));
  EXPECT_FALSE(Read(Config()).contains("[SYS_CONFIG]"));  // no main window was shown
}

TEST_F(ProcessTest, ADamagedConfigurationStillStartsAndKeepsItsReadableLines) {
  {
    QFile f(Config());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The junk holds a zero byte at its start, a section header without its bracket and a line
    // with no key. Because of the zero byte the length comes from sizeof, less the closing zero; a
    // string length would be 0 and nothing would be written.
    static const char kJunk[] = "\x00\xff\xfe garbage\n[Record Setting\nDeviceIndex=3\n=\n";
    f.write(QByteArray(kJunk, sizeof kJunk - 1));
    f.write("[Pxs File Cookies]\nFilePath1=/p/kept.pxs\n");
  }
  QProcess p;
  Start(p);
  // The prepared file has no [SYS_CONFIG] section, so finding one proves that the program wrote
  // it.
  ASSERT_TRUE(WaitForMainWindow(p));
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(kWait));
  EXPECT_EQ(p.exitCode(), 0);
  const QString config = Read(Config());
  // The readable entry has to survive the rewriting of the file, and the missing folder setting
  // gets its default below the scratch home.
  EXPECT_TRUE(config.contains("FilePath1=/p/kept.pxs"));
  EXPECT_TRUE(config.contains("Default Media Open Dir=" + home + "/Documents"));
}

}  // namespace
