/*
 * Posts items to a clip list from the test thread while its loader prepares them on another, then
 * checks the order of the list, the observer's reports and the number of items still alive. Items
 * are named by letters, so a list's content reads as one string and a report as one line. Tests of
 * order pass true or wait for the complete load before they compare. The others clear, close or
 * detach in the middle of a load, with slowed items to keep the loader busy for long enough.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "Basekit.h"
#include "fake_items.h"
#include "qvlog.h"

namespace {

// Builds the array form that the batch calls take. The pointers are converted one by one from
// FakeItem to the base class. The items belong to the list once passed on: the tests don't delete
// them and check the live count instead.
CElementObject** Batch(std::vector<FakeItem*> items) {
  auto** array = static_cast<CElementObject**>(GetLocalMemory(static_cast<int>(items.size() * sizeof(void*))));
  for (size_t i = 0; i < items.size(); ++i) array[i] = items[i];
  return array;
}

// The link is made from both sides: the list needs the observer to report to, and the observer
// needs the list to detach from it. obs is declared last and so destroyed first, which detaches it
// while the list still exists.
struct Watched {
  FakeList list;
  RecordingObserver obs;
  explicit Watched(bool sideBySide = false) : list(sideBySide) {
    list.AddObserver(&obs);
    obs.AddSubject(&list);
  }
};

}  // namespace

TEST(Loading, BatchAddReportsProgressAndSignalsOnce) {
  Watched w;
  // Percentages are cut to whole numbers, 1 of 3 being 33 and 2 of 3 being 66. The extra wait
  // below must return although the load is already over.
  w.list.AddObjects(Batch({new FakeItem("a"), new FakeItem("b"), new FakeItem("c")}), 3, true);
  w.list.WaitForCompleteLoad();
  EXPECT_EQ(w.list.Names(), "abc");
  EXPECT_EQ(w.obs.Take(), (std::vector<std::string>{"begin a", "succeed a 0 33", "begin b", "succeed b 1 66",
                                                     "begin c", "succeed c 2 100", "end"}));
}

TEST(Loading, InsertsLandAtTheirIndexInOrder) {
  Watched w;
  AddNamed(w.list, "ABCDEF");
  w.obs.Take();
  // The batch is worked from its end, with each item inserted at the same index 2. z goes in first
  // and y, x and w push it to the right, which leaves wxyz in order.
  w.list.InsertObjects(2, Batch({new FakeItem("w"), new FakeItem("x"), new FakeItem("y"), new FakeItem("z")}), 4,
                       true);
  EXPECT_EQ(w.list.Names(), "ABwxyzCDEF");
  auto lines = w.obs.Take();
  EXPECT_EQ(lines, (std::vector<std::string>{"begin z", "succeed z 2 25", "begin y", "succeed y 2 50", "begin x",
                                             "succeed x 2 75", "begin w", "succeed w 2 100", "end"}));
  // An index past the end appends, and p and q keep their order although batches are inserted
  // backwards. A negative index, as for j below, appends too.
  w.list.InsertObjects(99, Batch({new FakeItem("p"), new FakeItem("q")}), 2, true);
  EXPECT_EQ(w.list.Names(), "ABwxyzCDEFpq");
  w.list.InsertObject(1, new FakeItem("i"), true);
  w.list.InsertObject(-5, new FakeItem("j"), true);
  EXPECT_EQ(w.list.Names(), "AiBwxyzCDEFpqj");
}

TEST(Loading, TheLimitRefusesTheRestOfTheBatchWithALogLine) {
  Watched w;
  std::vector<std::string> log;
  // The sink refers to the local log, so it has to be taken out again before this test ends.
  qvlog::SetLineSink([&](const std::string& l) { log.push_back(l); });
  w.list.limit = 2;
  AddNamed(w.list, "A");
  w.obs.Take();
  const int before = FakeItem::alive;
  // A holds one of the two places and b takes the other. c is reported as failed and the batch
  // stops there: d gets no report, but it is freed along with c, so one item more than before is
  // alive.
  w.list.AddObjects(Batch({new FakeItem("b"), new FakeItem("c"), new FakeItem("d")}), 3, true);
  EXPECT_EQ(w.list.Names(), "Ab");
  EXPECT_EQ(FakeItem::alive, before + 1);
  EXPECT_EQ(w.obs.Take(), (std::vector<std::string>{"begin b", "succeed b 1 33", "begin c", "failed c", "end"}));
  w.list.AddObject(new FakeItem("e"), true);
  w.list.InsertObjects(0, Batch({new FakeItem("f")}), 1, true);
  qvlog::SetLineSink(nullptr);
  // One line for each refused call, not for each item: the batch lost two items and logged once.
  // The insert's line has no full stop, and the comparison is exact.
  EXPECT_EQ(log, (std::vector<std::string>{"Out of List(0) Max Caps(2).", "Out of List(0) Max Caps(2).",
                                           "Out of List(0) Max Caps(2)"}));
  EXPECT_EQ(FakeItem::alive, before + 1);
}

TEST(Loading, AFailingItemIsReportedAndTheOthersLoad) {
  Watched w;
  // x takes no index, so c lands at 1, but x does count towards the percentage, so c reports 100.
  w.list.AddObjects(Batch({new FakeItem("a"), new FakeItem("x", 0, true), new FakeItem("c")}), 3, true);
  EXPECT_EQ(w.list.Names(), "ac");
  EXPECT_EQ(w.obs.Take(), (std::vector<std::string>{"begin a", "succeed a 0 33", "begin x", "failed x", "begin c",
                                                     "succeed c 1 100", "end"}));
  // A single add reports no beginning, just the failure and the end.
  w.list.AddObject(new FakeItem("y", 0, true), true);
  EXPECT_EQ(w.obs.Take(), (std::vector<std::string>{"failed y", "end"}));
}

TEST(Loading, AWaitingAddReturnsOnceItsOwnItemIsIn) {
  FakeList list;
  std::vector<FakeItem*> slow;
  // Twenty items of 5 ms keep the loader busy for at least 100 ms, so the item added next has to
  // queue behind them.
  for (int i = 0; i < 20; ++i) slow.push_back(new FakeItem("s", 0, false, 5));
  list.AddObjects(Batch(slow), 20, false);
  auto* mine = new FakeItem("m");
  list.AddObject(mine, true);
  EXPECT_TRUE(list.CheckItemExist(mine));
}

// The wait for the complete load covers every post still pending, not just
// the first to finish, nor a load that had completed before.
TEST(Loading, WaitingForTheLoadCoversEveryPendingAdd) {
  FakeList list;
  AddNamed(list, "A");
  const struct {
    const char *fast, *slow, *after;
  } rounds[] = {{"b", "c", "Abc"}, {"d", "e", "Abcde"}};
  for (const auto& r : rounds) {
    list.AddObject(new FakeItem(r.fast), false);
    // The slow item is posted last and takes 20 ms. A wait that ended with the fast one would find
    // the list without it. The second round starts after a completed load, which must not satisfy
    // its wait.
    list.InsertObject(99, new FakeItem(r.slow, 0, false, 20), false);
    list.WaitForCompleteLoad();
    EXPECT_EQ(list.Names(), r.after);
  }
}

TEST(Loading, ClearDuringASlowBatchKeepsOnlyWhatCameAfter) {
  const int before = FakeItem::alive;
  {
    Watched w;
    std::vector<FakeItem*> slow;
    // The batch needs at least 200 ms, so the clear after 20 ms falls into the middle of it.
    for (int i = 0; i < 100; ++i) slow.push_back(new FakeItem("s", 0, false, 2));
    w.list.AddObjects(Batch(slow), 100, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    w.list.Clear(false);
    w.list.AddObject(new FakeItem("n"), false);
    w.list.AddObject(new FakeItem("o"), true);
    EXPECT_EQ(w.list.Names(), "no");
    // Once o is in, the cleared items are gone, both those already listed and those still waiting;
    // n and o are what is left.
    EXPECT_EQ(FakeItem::alive, before + 2);
  }
  EXPECT_EQ(FakeItem::alive, before);
}

TEST(Loading, DestroyingAListWhileItLoadsFreesEverything) {
  const int before = FakeItem::alive;
  for (int round = 0; round < 3; ++round) {
    auto w = std::make_unique<Watched>();
    std::vector<FakeItem*> items;
    // Every seventh item takes 1 ms, 29 of them in all, so the pauses of 0, 5 and 10 ms end before
    // the batch does and the list is destroyed with work still queued.
    for (int i = 0; i < 200; ++i) items.push_back(new FakeItem("i", 0, false, i % 7 == 0 ? 1 : 0));
    w->list.AddObjects(Batch(items), 200, false);
    w->list.InsertObjects(0, Batch({new FakeItem("x"), new FakeItem("y")}), 2, false);
    w->list.AddObject(new FakeItem("z"), false);
    std::this_thread::sleep_for(std::chrono::milliseconds(round * 5));
    w.reset();
    // Checked right after the destructor, so it must not leave items to be freed later.
    EXPECT_EQ(FakeItem::alive, before);
  }
}

TEST(Loading, AnObserverRemovedDuringLoadingIsNeverCalledAgain) {
  FakeList list;
  struct Counting : RecordingObserver {
    // The flags are atomic because the test thread sets the first while the loader's thread reads
    // it and sets the second.
    std::atomic<bool> gone{false};
    std::atomic<bool> calledAfterGone{false};
    void SucceedLoad(const WCHAR* c, int i, int p, CClipList* l) override {
      if (gone) calledAfterGone = true;
      // 300 calls of at least 200 microseconds take 60 ms or more, so the removal after 10 ms
      // comes in mid-load.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      RecordingObserver::SucceedLoad(c, i, p, l);
    }
  } obs;
  list.AddObserver(&obs);
  obs.AddSubject(&list);
  std::vector<FakeItem*> items;
  for (int i = 0; i < 300; ++i) items.push_back(new FakeItem("i"));
  list.AddObjects(Batch(items), 300, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  list.DeleteObserver(&obs);
  // Set after DeleteObserver has returned. A call that began before the removal is allowed; one
  // that begins later is what the test looks for.
  obs.gone = true;
  list.WaitForCompleteLoad();
  EXPECT_FALSE(obs.calledAfterGone.load());
}

// Batches prepared on helper threads land and are reported exactly as on
// the decode thread alone: in order, a failure in its place.
TEST(Loading, HelpersChangeNeitherTheOrderNorTheReports) {
  for (bool sideBySide : {false, true}) {
    SCOPED_TRACE(sideBySide ? "with helpers" : "decode thread alone");
    Watched w(sideBySide);
    std::vector<FakeItem*> items;
    // The delays fall from 14 ms for a to 0 for h, so helpers finish later items first and the
    // list has to restore the order. d is the one that fails.
    for (int i = 0; i < 8; ++i) items.push_back(new FakeItem(std::string(1, char('a' + i)), 0, i == 3, (7 - i) * 2));
    w.list.AddObjects(Batch(items), 8, true);
    EXPECT_EQ(w.list.Names(), "abcefgh");
    EXPECT_EQ(w.obs.Take(), (std::vector<std::string>{"begin a", "succeed a 0 12", "begin b", "succeed b 1 25",
                                                       "begin c", "succeed c 2 37", "begin d", "failed d",
                                                       "begin e", "succeed e 3 62", "begin f", "succeed f 4 75",
                                                       "begin g", "succeed g 5 87", "begin h", "succeed h 6 100",
                                                       "end"}));
    // The insert fails in its middle too: y is left out, and w, x and z still stand in order from
    // index 1.
    w.list.InsertObjects(1, Batch({new FakeItem("w", 0, false, 6), new FakeItem("x"), new FakeItem("y", 0, true),
                                   new FakeItem("z", 0, false, 3)}),
                         4, true);
    EXPECT_EQ(w.list.Names(), "awxzbcefgh");
  }
}

// With helpers the next item of a batch is prepared while the current one
// still is: the first waits (with a safety net) for the second to start.
TEST(Loading, HelpersPrepareTheNextItemMeanwhile) {
  FakeList list(true);
  std::promise<void> secondStarted;
  auto started = secondStarted.get_future();
  bool overlapped = false;
  auto* first = new FakeItem("a");
  auto* second = new FakeItem("b");
  first->onInitialize = [&](FakeItem*) {
    // Without a helper the second item couldn't start while this one waits. The limit of 60
    // seconds then turns a hang into a failed check.
    overlapped = started.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  };
  second->onInitialize = [&](FakeItem*) { secondStarted.set_value(); };
  list.AddObjects(Batch({first, second, new FakeItem("c")}), 3, true);
  EXPECT_TRUE(overlapped);
  EXPECT_EQ(list.Names(), "abc");
}

// A clear or a close while items are being prepared gives those decodes
// up: nothing is reported failed and nothing is left behind.
TEST(Loading, AClearOrCloseGivesUpTheDecodesUnderWaySilently) {
  for (bool sideBySide : {false, true})
    for (bool close : {false, true}) {
      SCOPED_TRACE(std::string(sideBySide ? "with helpers, " : "") + (close ? "close" : "clear"));
      const int before = FakeItem::alive;
      auto w = std::make_unique<Watched>(sideBySide);
      std::promise<void> begun;
      auto b = begun.get_future();
      std::vector<FakeItem*> slow;
      // Ten minutes for each item, so the test can finish only if the decodes are given up.
      for (int i = 0; i < 6; ++i) slow.push_back(new FakeItem("s", 0, false, 600000));
      slow[0]->onInitialize = [&](FakeItem*) { begun.set_value(); };
      w->list.AddObjects(Batch(slow), 6, false);
      // Waits until the first item is being prepared, so that the clear or close meets a decode
      // under way and not just a queue.
      b.wait();
      if (close) {
        w.reset();
      } else {
        w->list.Clear(false);
        w->list.WaitForCompleteLoad();
        EXPECT_EQ(w->list.GetCount(), 0);
        // rfind from position 0 tests how the line starts. Lines for items that had begun are
        // allowed, failures are not. After a close the observer is gone as well, and the live
        // count below is the check that remains.
        for (const std::string& line : w->obs.Take()) EXPECT_EQ(line.rfind("failed", 0), std::string::npos) << line;
      }
      EXPECT_EQ(FakeItem::alive, before);
    }
}
