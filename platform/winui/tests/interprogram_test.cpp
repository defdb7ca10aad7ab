// The single-instance lock and WM_COPYDATA between programs, with a second
// process (winui_peer) as the other program.
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "copydata_wire.h"
#include "test_paths.h"
#include "win32/copydata.h"
#include "win32/instance.h"
#include "win32/module.h"
#include "win32/wstring.h"
#include "winui_fixture.h"

using namespace winui_test;
namespace fs = std::filesystem;

namespace {

// Checks the per-user runtime folder, the single-instance lock and the WM_COPYDATA channel, using
// real processes and sockets. The fixture points XDG_RUNTIME_DIR at a fresh folder before anything
// is published, and peers started from the tests inherit it. Peer runs the second program and
// reads its reports line by line, while RawSend writes request bytes straight to a window's
// socket. Messages for a window of this process are handled on the test's own thread, so that
// thread has to keep pumping events while a sender waits for its answer.
constexpr uid_t kOtherUser = 65534;  // "nobody"

// The other program: started with arguments, read line by line.
class Peer {
 public:
  // Does not wait for the program to start; callers synchronise on its first output line. Its
  // error output is forwarded to the test's own, so Line sees standard output alone.
  explicit Peer(const QStringList& args) {
    proc_.setProgram(QString::fromStdString(win32::ModuleFolder(nullptr) + "winui_peer"));
    proc_.setArguments(args);
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_.start();
  }
  // Closing the input asks the program to end. It is killed if it has not done so after 5 seconds,
  // and the last wait collects the killed process, so a failed test does not leave one running.
  ~Peer() {
    proc_.closeWriteChannel();
    if (!proc_.waitForFinished(5000)) proc_.kill();
    proc_.waitForFinished(1000);
  }
  // The next output line, waiting up to the timeout; pumps this program's
  // event loop meanwhile when given the harness (when the other program
  // talks to a window of this one).
  std::string Line(win32::testing::UiHarness* ui = nullptr, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!proc_.canReadLine() && clock.elapsed() < timeoutMs) {
      if (ui) ui->Pump(100);
      // With a harness the wait is cut to 5 ms so that this program's events are served often. The
      // exit check comes only after a wait brought nothing, so output written just before the
      // program ended is still read.
      if (!proc_.waitForReadyRead(ui ? 5 : 100) && proc_.state() == QProcess::NotRunning) break;
    }
    // An empty string stands for a timeout or a program that ended without a full line; trimming
    // removes the newline.
    return proc_.canReadLine() ? proc_.readLine().trimmed().toStdString() : std::string();
  }
  void CloseInput() { proc_.closeWriteChannel(); }
  bool Finish(int timeoutMs = 10000) { return proc_.waitForFinished(timeoutMs); }

 private:
  QProcess proc_;
};

// The process id keeps the names of two test runs on one machine apart.
QString Unique(const char* base) { return QString("%1 %2").arg(base).arg(getpid()); }

// The socket files in a runtime folder.
std::vector<std::string> Sockets(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind("w-", 0) == 0) out.push_back(e.path().string());
  return out;
}

// Keeps "could not connect" apart from "connected but got no answer", which is how a refusal by
// the receiver shows. The result means something only when answered is true.
struct RawResult {
  bool connected = false;
  bool answered = false;
  int64_t result = 0;
};

// Speaks the channel's bytes directly, as any local program could.
RawResult RawSend(const std::string& path, uint64_t tag, uint32_t declaredSize, const QByteArray& payload) {
  // The declared size and the payload are independent, so a caller can announce more than it
  // sends. The calls block, so when the target window lives in this process this has to run on
  // another thread.
  RawResult r;
  QLocalSocket s;
  s.connectToServer(QString::fromStdString(path));
  r.connected = s.waitForConnected(2000);
  if (!r.connected) return r;
  unsigned char header[winui::wire::kRequestHeaderSize];
  winui::wire::PutRequestHeader(header, tag, declaredSize);
  s.write(reinterpret_cast<const char*>(header), sizeof(header));
  s.write(payload);
  s.waitForBytesWritten(2000);
  QByteArray answer;
  // Ends when the whole answer is in, when 8 seconds bring nothing new, or when the other side
  // closes. A partial answer counts as none.
  while (answer.size() < static_cast<int>(winui::wire::kAnswerSize) && s.waitForReadyRead(8000))
    answer += s.readAll();
  answer += s.readAll();
  if (answer.size() >= static_cast<int>(winui::wire::kAnswerSize)) {
    r.answered = true;
    // The result is the 64-bit value that starts at byte 8 of the answer.
    r.result = static_cast<int64_t>(winui::wire::Get64(reinterpret_cast<const unsigned char*>(answer.data()) + 8));
  }
  return r;
}

QByteArray Utf16WithNul(const std::u16string& s) {
  // The length counts the terminating NUL and two bytes per unit: "abc" gives (3 + 1) * 2 = 8
  // bytes.
  return QByteArray(reinterpret_cast<const char*>(s.c_str()), static_cast<int>((s.size() + 1) * 2));
}

// Accents, a dash and a Greek letter would be damaged if the text were narrowed to one byte per
// character on its way.
const std::u16string kPath = u"/home/user/Mes vidéos/été 2024/voyage – Ω.pxs";

class InterProgramTest : public WindowTest {
 protected:
  // A runtime folder of its own (short: socket paths have a length limit),
  // which the other program inherits.
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/qvrt-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    runtime_ = tmpl;
    // An unset variable and an empty one are both kept as an empty string, and TearDown unsets it
    // in either case. The value is copied because setenv may invalidate the pointer from getenv.
    saved_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    WindowTest::SetUp();
  }
  void TearDown() override {
    // The windows go first and the pump lets their cleanup finish while the runtime folder still
    // exists; the folder is removed last.
    for (HWND h : published_) DestroyWindow(h);
    ui.Pump();
    WindowTest::TearDown();
    if (saved_.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    fs::remove_all(runtime_);
  }

  // A published top-level window of this process that records WM_COPYDATA.
  HWND PublishTarget(const QString& cls, const QString& caption) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    const std::u16string name = cls.toStdU16String();
    wc.lpszClassName = name.c_str();
    RegisterClassW(&wc);
    const std::u16string cap = caption.toStdU16String();
    HWND h = CreateWindowExW(0, name.c_str(), cap.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
    CurrentHandler() = [this](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT* r) {
      if (msg != WM_COPYDATA) return false;
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      // The bytes are copied because the sender's buffer is valid only while WM_COPYDATA is being
      // handled. The result 1 set next is what the sender gets back.
      received.push_back({cds->dwData, QByteArray(static_cast<const char*>(cds->lpData), cds->cbData)});
      *r = 1;
      return true;
    };
    // Listed before publishing, so that TearDown destroys the window even if PublishWindow fails.
    if (h) published_.push_back(h);
    return h && win32::PublishWindow(h) ? h : nullptr;
  }
  // Publishes a target and returns the path of the socket it listens on.
  std::string PublishTargetSocket(const QString& cls, const QString& caption) {
    // The socket is found by comparing the folder before and after publishing. The result is empty
    // if publishing fails or no new socket appears.
    const std::string folder = win32::UserRuntimeFolder();
    const auto before = Sockets(folder);
    if (!PublishTarget(cls, caption)) return {};
    for (auto& s : Sockets(folder))
      if (std::find(before.begin(), before.end(), s) == before.end()) return s;
    return {};
  }
  std::vector<std::pair<ULONG_PTR, QByteArray>> received;
  std::string runtime_;

 private:
  std::string saved_;
  std::vector<HWND> published_;
};

}  // namespace

TEST_F(InterProgramTest, RuntimeFolderIsPrivate) {
  const std::string folder = win32::UserRuntimeFolder();
  ASSERT_FALSE(folder.empty());
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  chmod(folder.c_str(), 0755);  // loosened by someone: tightened again
  EXPECT_EQ(win32::UserRuntimeFolder(), folder);
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Without a runtime folder the programs keep to the user's own cache
// folder: another user who makes the shared-temporary name first cannot
// lock this user out.
TEST_F(InterProgramTest, WithoutARuntimeFolderTheUsersCacheFolderServes) {
  const fs::path cache = fs::path(runtime_) / "cache";
  const char* savedCache = std::getenv("XDG_CACHE_HOME");
  const std::string keptCache = savedCache ? savedCache : "";
  unsetenv("XDG_RUNTIME_DIR");
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  const std::string planted = "/tmp/pavonex-" + std::to_string(geteuid());
  // Remembers whether this test made the folder, so that an existing one is neither given away nor
  // removed at the end.
  const bool plant = !fs::exists(planted) && mkdir(planted.c_str(), 0777) == 0;
  // Only root can hand the folder to another user; otherwise it stays owned by the current one.
  if (plant && geteuid() == 0) {
    EXPECT_EQ(chown(planted.c_str(), 1, 1), 0);  // someone else's
  }
  const std::string folder = win32::UserRuntimeFolder();
  EXPECT_EQ(folder, (cache / "pavonex" / "runtime").string() + "/");
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(win32::SingleInstanceLock(u"Cache Folder Lock").state(), win32::SingleInstanceLock::State::Held);
  if (plant) rmdir(planted.c_str());
  if (keptCache.empty())
    unsetenv("XDG_CACHE_HOME");
  else
    setenv("XDG_CACHE_HOME", keptCache.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
}

TEST_F(InterProgramTest, SecondInstanceFindsTheLockTaken) {
  const QString name = Unique("Lock Test");
  const std::u16string name16 = name.toStdU16String();
  using State = win32::SingleInstanceLock::State;
  {
    win32::SingleInstanceLock first(name16);
    ASSERT_EQ(first.state(), State::Held);
    // The lock refuses a second holder even within one process. Each temporary lock is released at
    // the end of its statement, so these checks do not disturb one another.
    EXPECT_EQ(win32::SingleInstanceLock(name16).state(), State::Busy);
    EXPECT_EQ(win32::SingleInstanceLock(name16 + u" other").state(), State::Held);
    Peer peer({"lock", name});
    EXPECT_EQ(peer.Line(), "BUSY");
  }
  // Held by the other process until it ends, however it ends.
  Peer holder({"lock", name});
  // Waiting for HELD ensures the other process has the lock before this one tries for it.
  ASSERT_EQ(holder.Line(), "HELD");
  EXPECT_EQ(win32::SingleInstanceLock(name16).state(), State::Busy);
  holder.CloseInput();
  // The process must have ended before the lock is tried again, or the result would depend on
  // timing.
  ASSERT_TRUE(holder.Finish());
  EXPECT_EQ(win32::SingleInstanceLock(name16).state(), State::Held);
}

TEST_F(InterProgramTest, CopyDataFromTheOtherProgramArrivesIntact) {
  const QString cls = "TfrmCopyTarget", caption = Unique("Copy Target");
  ASSERT_NE(PublishTarget(cls, caption), nullptr);
  Peer peer({"send", cls, caption, "74", QString::fromStdU16String(kPath)});
  EXPECT_TRUE(ui.PumpUntil([&] { return !received.empty(); }, 10000));
  // Passing the harness keeps this program's events running while the peer waits for its answer
  // and prints the result.
  EXPECT_EQ(peer.Line(&ui), "RESULT 1");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].first, ULONG_PTR{74});
  EXPECT_EQ(received[0].second, Utf16WithNul(kPath));
  EXPECT_EQ(received[0].second.size(), static_cast<int>(2 * kPath.size() + 2));
}

TEST_F(InterProgramTest, CopyDataToTheOtherProgramArrivesIntact) {
  const QString cls = "TfrmPeer", caption = Unique("Peer Window");
  Peer peer({"serve", cls, caption, "10000"});
  // READY has to come before the lookups, since the peer's window cannot be found until it is
  // published.
  ASSERT_EQ(peer.Line(), "READY");
  EXPECT_EQ(FindWindowW(u"TfrmPeer", u"No Such Caption"), nullptr);
  const std::u16string cap16 = caption.toStdU16String();
  HWND other = FindWindowW(u"TfrmPeer", cap16.c_str());
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(IsWindow(other));
  EXPECT_EQ(FindWindowW(u"TfrmPeer", cap16.c_str()), other);
  EXPECT_FALSE(PostMessageW(other, WM_USER, 0, 0));  // only WM_COPYDATA crosses

  // Larger than the cap: refused before anything is sent.
  std::vector<char> big(win32::kCopyDataMaxBytes + 1, 'x');
  COPYDATASTRUCT tooBig{74, static_cast<DWORD>(big.size()), big.data()};
  EXPECT_EQ(SendMessageW(other, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&tooBig)), 0);

  // The size includes the terminating NUL. The cast is needed because lpData is a non-const
  // pointer.
  COPYDATASTRUCT cds{74, static_cast<DWORD>((kPath.size() + 1) * 2), const_cast<char16_t*>(kPath.c_str())};
  EXPECT_EQ(SendMessageW(other, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 1);
  EXPECT_EQ(peer.Line(), "COPYDATA 74 " + std::to_string(cds.cbData) + " " + win32::ToUtf8(kPath));
  // Neither the oversized message nor the posted WM_USER shows up: the peer's lines go straight
  // from READY to this one COPYDATA and a count of 1.
  EXPECT_EQ(peer.Line(), "DONE 1");
}

TEST_F(InterProgramTest, OversizedOrMalformedMessagesAreRefused) {
  const std::string path = PublishTargetSocket("TfrmCapTest", Unique("Cap Test"));
  ASSERT_FALSE(path.empty());

  struct Case {
    const char* what;
    uint32_t declared;
    QByteArray payload;
    bool accepted;
  };
  // The two refused cases send far less than they declare, 4096 and 16 bytes, so no oversized
  // payload has to be built.
  const Case cases[] = {
      {"at the cap", win32::kCopyDataMaxBytes, QByteArray(win32::kCopyDataMaxBytes, 'a'), true},
      {"above the cap", win32::kCopyDataMaxBytes + 1, QByteArray(4096, 'b'), false},
      {"huge declared size", 0xFFFFFFFFu, QByteArray(16, 'c'), false},
  };
  for (const Case& c : cases) {
    received.clear();
    RawResult r;
    std::atomic<bool> done{false};
    // RawSend blocks, so it runs on its own thread while this one pumps the events that let the
    // window answer. Its result is read only after the join.
    std::thread client([&] {
      r = RawSend(path, 74, c.declared, c.payload);
      done = true;
    });
    // The limit of 15 seconds leaves room for a client that gets no answer: 2 to connect, 2 to
    // write and 8 to wait make 12.
    EXPECT_TRUE(ui.PumpUntil([&] { return done.load(); }, 15000)) << c.what;
    client.join();
    EXPECT_TRUE(r.connected) << c.what;
    EXPECT_EQ(r.answered, c.accepted) << c.what;
    EXPECT_EQ(received.size(), c.accepted ? 1u : 0u) << c.what;
  }

  // A bad header is dropped too.
  std::atomic<bool> done{false};
  // Starts as true, so the final check passes only if the client ran and really saw no answer.
  bool answered = true;
  std::thread client([&] {
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(path));
    s.waitForConnected(2000);
    s.write(QByteArray(64, 'z'));
    s.waitForBytesWritten(2000);
    answered = s.waitForReadyRead(5000) && s.bytesAvailable() > 0;
    done = true;
  });
  ui.PumpUntil([&] { return done.load(); }, 15000);
  client.join();
  EXPECT_FALSE(answered);
}

TEST_F(InterProgramTest, AnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the other program as another user";
  // The other user's program listens in its own runtime folder; this
  // process (another user, root even) is refused by the peer check.
  char tmpl[] = "/tmp/winui-rt-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string runtime = tmpl;
  // mkdtemp makes the folder accessible to its owner alone, so the other user must own it for the
  // peer to create its socket there.
  ASSERT_EQ(chown(runtime.c_str(), kOtherUser, kOtherUser), 0);
  {
    Peer peer({"--as-user", QString::number(kOtherUser), QString::fromStdString(runtime), "serve", "TfrmPeer",
               Unique("Other User"), "3000"});
    ASSERT_EQ(peer.Line(), "READY");
    const auto sockets = Sockets(runtime + "/pavonex");
    ASSERT_EQ(sockets.size(), 1u);
    // The explicit length of 4 is needed because the text contains NUL bytes, and a plain C string
    // would end at the first one.
    RawResult r = RawSend(sockets[0], 74, 4, QByteArray("a\0b\0", 4));
    // The connection itself succeeds, since root is not stopped by file permissions. The refusal
    // shows as a missing answer and as a count of 0 from the peer.
    EXPECT_TRUE(r.connected);
    EXPECT_FALSE(r.answered);
    EXPECT_EQ(peer.Line(), "DONE 0");
  }
  fs::remove_all(runtime);

  // And the other user cannot reach this user's window at all.
  const std::string path = PublishTargetSocket("TfrmMine", Unique("Mine"));
  ASSERT_FALSE(path.empty());
  Peer intruder({"--as-user", QString::number(kOtherUser), "/tmp", "connect", QString::fromStdString(path)});
  EXPECT_EQ(intruder.Line(&ui), "REFUSED");
  EXPECT_TRUE(received.empty());
}

TEST_F(InterProgramTest, PublishedWindowGoesAwayWithTheWindow) {
  const QString caption = Unique("Short Lived");
  const std::string folder = win32::UserRuntimeFolder();
  const auto before = Sockets(folder).size();
  HWND h = PublishTarget("TfrmShort", caption);
  ASSERT_NE(h, nullptr);
  // Publishing again succeeds without adding a second socket, as the count below confirms.
  EXPECT_TRUE(win32::PublishWindow(h));  // again: already reachable
  EXPECT_EQ(Sockets(folder).size(), before + 1);
  DestroyWindow(h);
  ui.Pump();
  EXPECT_EQ(Sockets(folder).size(), before);
  // A child window cannot be published.
  HWND child = Make();
  EXPECT_FALSE(win32::PublishWindow(child));
}
