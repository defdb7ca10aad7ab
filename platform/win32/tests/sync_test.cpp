/*
 * Checks events, threads, priorities and critical sections through their Windows-style calls. The
 * thread tests hold the new thread at a manual-reset event, so its state can be examined or
 * changed before it goes on, then wait for its end before reading results.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "win32/sync.h"

TEST(Sync, AutoResetEventReleasesOneWaitManualResetStays) {
  HANDLE autoEv = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
  // The event was created signalled, and the wait above used that signal up.
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 10), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  HANDLE both[] = {autoEv, manual};
  // Only the manual event is still set, so a wait for either reports index 1 and a wait for both
  // times out.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  CloseHandle(autoEv);
  CloseHandle(manual);
}

TEST(Sync, ThreadHandleSignalsOnExitWithItsCode) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE t = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
        return 42;
      },
      go, 0, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  // The thread cannot pass its event yet, so this timeout does not depend on how fast it starts.
  EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, STILL_ACTIVE);
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 42u);
  CloseHandle(t);
  CloseHandle(go);
}

// The lowest priority must not starve beside busy work: normal scheduling
// at a niceness that still yields to normal threads.
TEST(Sync, IdlePriorityRunsUnderTheNormalSchedulerAtALowerNiceness) {
  struct Ctx {
    HANDLE go;
    // Neither start value can pass the checks below, so a thread that never stored its results is
    // noticed.
    std::atomic<int> policy{-1}, nice{-100};
  } ctx{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE t = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* c = static_cast<Ctx*>(p);
        WaitForSingleObject(c->go, INFINITE);
        c->policy = sched_getscheduler(0);
        // On Linux niceness belongs to the single thread, so the thread id is needed here.
        c->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        return 0;
      },
      &ctx, 0, nullptr);
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_IDLE));
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_IDLE));  // applied whether or not it started yet
  SetEvent(ctx.go);
  // The thread uses ctx on this stack, so it must end before the values are read and ctx goes
  // away.
  WaitForSingleObject(t, INFINITE);
  EXPECT_EQ(ctx.policy.load(), SCHED_OTHER);
  EXPECT_GT(ctx.nice.load(), getpriority(PRIO_PROCESS, 0));
  // 19 is the weakest niceness there is, and idle must stay short of it.
  EXPECT_LT(ctx.nice.load(), 19);
  // Raising above normal is best effort and still succeeds.
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_HIGHEST));
  CloseHandle(t);
  CloseHandle(ctx.go);
}

TEST(Sync, CriticalSectionIsRecursive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // The same thread already holds the section; each successful entry needs its own leave.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
}
