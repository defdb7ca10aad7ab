/*
 * Tests a blocking message queue and a thread wrapper. Messages pushed by one or several threads
 * are taken out with Wait_Event, and the tests check merging, blocking and order. The thread tests
 * run a Worker that is held at an event, so the handle and status can be examined while it is
 * known to be alive, and then released to record how it was scheduled.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ElementThread.h"

namespace {
tagOrvoMsg Msg(uint32_t id, intptr_t p1 = 0) { return {id, p1, 0, 0}; }

// Checking the count first keeps Wait_Event from blocking, which holds only while no other thread
// takes messages.
std::vector<tagOrvoMsg> Drain(CElementMsgQueue& q) {
  std::vector<tagOrvoMsg> out;
  while (q.Count() > 0) {
    tagOrvoMsg m;
    q.Wait_Event(m);
    out.push_back(m);
  }
  return out;
}
}  // namespace

// A repeated 1031 keeps the latest parameter, 9 here. A repeated 1033 counts its merges, so three
// pushes leave one message with 2. A different message in between prevents merging, and 1028 is
// never merged in these cases.
TEST(MsgQueue, MergesOnlyWithTheNewestMessage) {
  struct Case {
    std::vector<tagOrvoMsg> pushed;
    std::vector<std::pair<uint32_t, intptr_t>> expected;
  } cases[] = {
      {{Msg(1031, 5), Msg(1031, 9)}, {{1031, 9}}},
      {{Msg(1033), Msg(1033), Msg(1033)}, {{1033, 2}}},
      {{Msg(1031), Msg(11123), Msg(1031)}, {{1031, 0}, {11123, 0}, {1031, 0}}},
      {{Msg(1028, 1), Msg(1028, 2)}, {{1028, 1}, {1028, 2}}},
  };
  for (auto& c : cases) {
    CElementMsgQueue q;
    for (auto& m : c.pushed) q.Push_Event(&m);
    std::vector<std::pair<uint32_t, intptr_t>> got;
    for (auto& m : Drain(q)) got.emplace_back(m.id, m.param1);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(MsgQueue, WaitBlocksUntilAnotherThreadPushes) {
  CElementMsgQueue q;
  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set before the push, so a wait that returned too early would find it false.
    pushed = true;
    tagOrvoMsg m = Msg(1028, 7);
    q.Push_Event(&m);
  });
  tagOrvoMsg out{};
  EXPECT_TRUE(q.Wait_Event(out));
  EXPECT_TRUE(pushed.load());
  EXPECT_EQ(out.param1, 7);
  producer.join();
}

TEST(MsgQueue, ManyProducersArriveCompleteAndInOrderPerProducer) {
  constexpr int kProducers = 4, kEach = 10000;
  CElementMsgQueue q;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&q, p] {
      for (int i = 0; i < kEach; ++i) {
        // The id names the producer and the parameter is its sequence number, so the consumer can
        // check order per producer while the threads interleave freely.
        tagOrvoMsg m{static_cast<uint32_t>(2000 + p), i, 0, 0};
        q.Push_Event(&m);
      }
    });
  std::vector<int> next(kProducers, 0);
  for (int n = 0; n < kProducers * kEach; ++n) {
    tagOrvoMsg m;
    q.Wait_Event(m);
    const int p = static_cast<int>(m.id) - 2000;
    ASSERT_EQ(m.param1, next[p]) << "producer " << p;
    ++next[p];
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(q.Count(), 0);
  // Left-over messages are freed by the destructor (checked under ASan).
  tagOrvoMsg m = Msg(1);
  q.Push_Event(&m);
  q.Push_Event(&m);
}

namespace {
class Worker : public CElementThread {
 public:
  // Manual reset: once set it stays set, so setting it again in the destructor does no harm.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> runs{0}, policy{-1}, nice{-100};
  // The event must be set before waiting, or a worker still held in Execute would never end. The
  // wait belongs here and not in a base class, because the members Execute uses are destroyed
  // before any base destructor runs.
  ~Worker() override {
    SetEvent(go);
    WaitForThreadExit();
    CloseHandle(go);
  }
  unsigned Execute() override {
    WaitForSingleObject(go, INFINITE);
    policy = sched_getscheduler(0);
    // Linux keeps the nice value per thread, hence the thread id instead of the process id.
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    ++runs;
    return 5;
  }
};
}  // namespace

TEST(ElementThread, StartsOnceAndRunsAtTheRequestedPriority) {
  Worker w;
  EXPECT_FALSE(w.StatusOK());
  w.WaitForThreadExit();  // no thread: returns at once
  ASSERT_TRUE(w.StartThread(ETP_IDLE));
  HANDLE first = w.GetThreadHandle();
  // A second start reports success but keeps the running thread, as the same handle and the single
  // run show.
  EXPECT_TRUE(w.StartThread(ETP_NORMAL));
  EXPECT_EQ(w.GetThreadHandle(), first);
  EXPECT_TRUE(w.StatusOK());
  SetEvent(w.go);
  w.WaitForThreadExit();
  EXPECT_FALSE(w.StatusOK());
  EXPECT_EQ(w.runs.load(), 1);
  // Idle work yields to normal threads without starving beside busy ones.
  EXPECT_EQ(w.policy.load(), SCHED_OTHER);
  // A higher nice value means a lower priority.
  EXPECT_GT(w.nice.load(), getpriority(PRIO_PROCESS, 0));

  Worker other;
  EXPECT_TRUE(other.StartThread(static_cast<ElementThreadPriority>(7)));
  SetEvent(other.go);
  other.WaitForThreadExit();
  EXPECT_EQ(other.policy.load(), SCHED_OTHER);
  EXPECT_EQ(CElementThread::OrvoThreadProc(nullptr), 0u);
}
