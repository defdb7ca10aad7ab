// The output job window driven by a job thread of a staged engine.
#include <QHeaderView>
#include <algorithm>
#include <functional>
#include <thread>

#include "CreateProgress.h"
#include "dw_fixture.h"
#include "qvlog.h"

namespace {

// A staged engine job: the window's callback is kept for the test's thread.
struct FakeEngine {
  // Static, so one state serves the whole process and must be reset between tests. The callback
  // and its user pointer are set when a window creates its job; reports can be sent only after
  // that.
  static inline NotifyCallback callback = nullptr;
  static inline void* user = nullptr;
  static inline int creates = 0, starts = 0, stops = 0, destroys = 0;
  static inline bool failCreate = false;
  static void Reset() {
    callback = nullptr;
    user = nullptr;
    creates = starts = stops = destroys = 0;
    failCreate = false;
  }
  static TDVDOutCalls Calls() {
    // The four entries are create, start, stop and destroy, in that order. Create counts and keeps
    // the callback even when it is told to fail.
    return {[](CDVDDocument*, NotifyCallback cb, void* u) -> void* {
              ++creates;
              callback = cb;
              user = u;
              // The handle just has to be non-null. None of the calls here looks at it, so it must
              // not be dereferenced.
              return failCreate ? nullptr : reinterpret_cast<void*>(0x1);
            },
            [](void*) {
              ++starts;
              return 1;
            },
            [](void*) { ++stops; }, [](void*) { ++destroys; }};
  }
  // The engine's thread: sends the reports and returns.
  static void Send(std::initializer_list<std::tuple<unsigned, intptr_t, int64_t>> reports) {
    // The join means that the reports have been sent when Send returns, not that the window has
    // shown them; callers pump for that. It also keeps the captured initializer_list valid, since
    // the list refers to an array owned by the caller's expression.
    std::thread([reports] {
      for (const auto& [code, param, value] : reports) callback(code, param, value, user);
    }).join();
  }
};

// Packs two numbers into one report value, the first in the low 32 bits and the second in the high
// ones: Ids(2, 1) is 0x100000002. Going through uint32_t keeps a negative first number from
// spreading its sign into the upper half.
int64_t Ids(int first, int second) { return int64_t(uint64_t(uint32_t(second)) << 32 | uint32_t(first)); }

class JobWindowTest : public DiscwrightTest {
 protected:
  void SetUp() override {
    DiscwrightTest::SetUp();
    FakeEngine::Reset();
    // Must follow the base SetUp, which resets the services and would drop the staged engine.
    Services().dvdOut = FakeEngine::Calls();
  }
};

}  // namespace

TEST_F(JobWindowTest, RowsFollowTheEngineAndTheEndIsReported) {
  kit::PromptScript script;
  TfrmCreateProgress w(nullptr, nullptr);
  EXPECT_EQ(w.windowTitle(), "Create  Progress");
  EXPECT_EQ(w.width(), 371);
  int result = -1;
  // The hook runs inside ShowModal, when the job has been created and the callback is known.
  kit::testing::OnNextModal([&](TSkinForm*) {
    // 10003 adds a row with a caption and its pair of numbers. 10000 packs the percentage into the
    // high word and the pair into the two low bytes: 0x003C0102 is 60 for the pair (2, 1), the
    // Menu row. 10001 completes a row, so Video goes to 100 without a percentage of its own. Pairs
    // that match no row, as (9, 9) and (8, 8), are ignored.
    FakeEngine::Send({{10002, 0, 0},
                      {10003, reinterpret_cast<intptr_t>(u"Video"), Ids(1, 0)},
                      {10003, reinterpret_cast<intptr_t>(u"Menu"), Ids(2, 1)},
                      {10003, reinterpret_cast<intptr_t>(u"Image"), Ids(3, 1)},
                      {10004, 0, 0},
                      {10000, 0x003C0102, 0},
                      {10000, 0x00500909, 0},  // no such sub-job
                      {10001, 0, Ids(1, 0)},
                      {10001, 0, Ids(8, 8)}});
    // There are three rows, so index 7 has to be dropped without touching the list.
    w.Post(kMsgJobProgress, 7);  // a stale row
    ui_.Pump();
    // Stops the test when rows are missing, as the item pointers below would then be null.
    ASSERT_EQ(w.lvJobs->topLevelItemCount(), 3);
    EXPECT_EQ(w.lvJobs->topLevelItem(0)->text(0), "Video");
    EXPECT_EQ(w.lvJobs->topLevelItem(2)->text(0), "Image");
    EXPECT_EQ(w.RowPercent(0), 100);
    EXPECT_EQ(w.RowPercent(1), 60);
    EXPECT_EQ(w.RowPercent(2), 0);
    // The columns keep their widths whatever the header is asked.
    EXPECT_EQ(w.lvJobs->header()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(w.lvJobs->header()->sectionSize(0), 120);
    EXPECT_EQ(w.lvJobs->header()->sectionSize(1), 232);
    kit::testing::SaveGrab(&w, "discwright-job");
    EXPECT_EQ(CaptionFaults(&w), "");
    // The end report closes the window from within, which lets ShowModal return.
    FakeEngine::Send({{10005, 0, 0}});
  });
  result = w.ShowModal();
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(Texts(script), QStringList{"Work completed."});
}

TEST_F(JobWindowTest, EndStatesGiveTheirMessagesAndShutdown) {
  // State 0 is success and 1 is failure; 2 and 7 end without a word. With the shutdown box ticked,
  // success gives a shutdown in place of its message, while state 2 gives neither. Unloaded files
  // change the text of a success and leave that of a failure alone.
  struct Case {
    int state;
    bool autohalt;
    QStringList messages;
    int shutdowns;
    QStringList unloaded;  // files the titles could not load
  } cases[] = {{0, false, {"Work completed."}, 0, {}},
               {1, false, {"Failed to Complete the work."}, 0, {}},
               {2, true, {}, 0, {}},
               {7, false, {}, 0, {}},
               {0, true, {}, 1, {}},
               {0,
                false,
                {"The DVD is incomplete. These files could not be loaded and are not in it:\nbeach.jpg\nsong.mp3"},
                0,
                {"beach.jpg", "song.mp3"}},
               {1, false, {"Failed to Complete the work."}, 0, {"beach.jpg"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    shutdowns_ = 0;
    kit::PromptScript script;
    TfrmCreateProgress w(nullptr, nullptr);
    w.chkAutohalt->setChecked(c.autohalt);
    w.SetUnloadedFiles(c.unloaded);
    kit::testing::OnNextModal([&](TSkinForm*) { FakeEngine::Send({{10005, c.state, 0}}); });
    // The result is mrOk for each of these states, so a caller cannot tell success from failure by
    // it.
    EXPECT_EQ(w.ShowModal(), mrOk);
    EXPECT_EQ(Texts(script), c.messages);
    EXPECT_EQ(shutdowns_, c.shutdowns);
  }
  // The real call, in its recording mode, and refused where the record
  // cannot be written: a refusal is logged and the job's end is told.
  const std::string oldRecord = std::getenv("QV_AUTOHALT_LOG");
  // A scope guard: the pointer is non-null merely so that the deleter runs. It restores the
  // variable and the log sink even when an ASSERT leaves the test early.
  const std::unique_ptr<void, std::function<void(void*)>> restore(
      this, [&](void*) { setenv("QV_AUTOHALT_LOG", oldRecord.c_str(), 1); qvlog::SetLineSink(nullptr); });
  std::vector<std::string> log;
  qvlog::SetLineSink([&](const std::string& l) { log.push_back(l); });
  // The reset brings back the real shutdown call but also drops the staged engine, so the engine
  // is kept aside and put back.
  const TDVDOutCalls engine = Services().dvdOut;
  ResetServices();
  Services().dvdOut = engine;
  const QString record = Scratch("halt.txt");
  // The first row shows that a failed job also shuts down when asked, and then says nothing. In
  // the others the folder of the record does not exist, so the call is refused and the usual
  // message for the state returns.
  struct RealCase {
    QString record;
    int state;
    QStringList messages;
    bool refused;
  } real[] = {{record, 1, {}, false},
              {Scratch("no-such/halt.txt"), 0, {"Work completed."}, true},
              {Scratch("no-such/halt.txt"), 1, {"Failed to Complete the work."}, true}};
  for (const RealCase& c : real) {
    SCOPED_TRACE(c.record.toStdString() + " " + std::to_string(c.state));
    setenv("QV_AUTOHALT_LOG", c.record.toLocal8Bit().constData(), 1);
    // Emptied for each case, so the count of refusals below belongs to one run.
    log.clear();
    kit::PromptScript script;
    TfrmCreateProgress w(nullptr, nullptr);
    w.chkAutohalt->setChecked(true);
    kit::testing::OnNextModal([&](TSkinForm*) { FakeEngine::Send({{10005, c.state, 0}}); });
    EXPECT_EQ(w.ShowModal(), mrOk);
    EXPECT_EQ(Texts(script), c.messages);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Warning: Shut down was refused"), c.refused ? 1 : 0);
  }
  QFile f(record);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // A single line: the accepted case made one call and the refused ones left nothing in this
  // record.
  EXPECT_EQ(f.readAll().trimmed(), "OrvoShutDown 0");
}

TEST_F(JobWindowTest, AJobThatIsNotMadeEndsTheWindowAndARunningOneAsksBeforeClosing) {
  {
    kit::PromptScript script;
    FakeEngine::failCreate = true;
    TfrmCreateProgress w(nullptr, nullptr);
    EXPECT_EQ(w.ShowModal(), mrCancel);
    EXPECT_EQ(Texts(script), QStringList{"Failed to create a DVD."});
    // With no handle from create, the window must end without starting anything.
    EXPECT_EQ(FakeEngine::starts, 0);
  }
  // Clears the failure switch and the counters, which the next block counts from zero.
  FakeEngine::Reset();
  {
    kit::PromptScript script;
    // One answer for each button pressed below: No for Cancel, then Yes for Close.
    script.Answer(IDNO);
    script.Answer(IDYES);
    TfrmCreateProgress w(nullptr, nullptr);
    kit::testing::OnNextModal([&](TSkinForm*) {
      w.btnCancel->click();
      EXPECT_TRUE(w.isVisible());  // No: the job goes on
      EXPECT_EQ(FakeEngine::stops, 0);
      // Closing asks the same question as cancelling. The Yes stops the job and ends the window.
      w.btnClose->click();
    });
    EXPECT_EQ(w.ShowModal(), mrCancel);
    EXPECT_EQ(FakeEngine::stops, 1);
    EXPECT_EQ(Texts(script), (QStringList{"Do you want to cancel this job?", "Do you want to cancel this job?"}));
  }
  // Checked after the block, when the window is gone: by then its job has been destroyed exactly
  // once.
  EXPECT_EQ(FakeEngine::destroys, 1);
}
