#include "win32/sync.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Every waitable object signals through one process-wide condition variable.
// Waits are rare and short-lived in this system (load-complete events, thread
// joins), so one shared wake-up keeps multi-object waits simple and correct.
// Never destroyed: detached threads may still signal while the process exits.
std::mutex& g_waitMutex = *new std::mutex;
std::condition_variable& g_waitCond = *new std::condition_variable;

struct KernelObject {
  virtual ~KernelObject() = default;
  std::atomic<int> refs{1};
  // Both guarded by g_waitMutex.
  bool signalled = false;
  virtual void Consume() {}  // called under g_waitMutex when a wait succeeds
};

struct EventObject : KernelObject {
  bool manualReset = true;
  void Consume() override {
    if (!manualReset) signalled = false;
  }
};

struct ThreadObject : KernelObject {
  LPTHREAD_START_ROUTINE start = nullptr;
  void* param = nullptr;
  std::atomic<pid_t> tid{0};
  DWORD id = 0;
  DWORD exitCode = STILL_ACTIVE;  // guarded by g_waitMutex
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
  bool suspended = false;  // guarded by g_waitMutex
};

void Release(KernelObject* o) {
  if (o && o->refs.fetch_sub(1) == 1) delete o;
}

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

// Linux schedules threads by kernel thread id, so the policy and nice value
// can be set on another thread without its pthread handle (which may be gone).
// Applies the thread's current priority. Serialised, and the value read
// inside: a thread starting while SetThreadPriority runs could otherwise
// apply the value it read before the call after the call's own.
std::mutex g_priorityMutex;

void ApplyPriority(ThreadObject* t) {
  std::lock_guard<std::mutex> lk(g_priorityMutex);
  const pid_t tid = t->tid.load();
  if (!tid) return;
  const int priority = t->priority.load();
  // Even the lowest priority stays with the normal scheduler, one step
  // nicer than normal work: SCHED_IDLE and high niceness starve a thread
  // beside busy work on every core (a waiting add of 40 photos beside a
  // busy loop per core took 17 times its idle time at nice 4, 6 to 11 at
  // nice 2, 5 to 6 at nice 1 on a loaded machine), so a load would wait on
  // whatever else runs.
  sched_param sp{};
  sched_setscheduler(tid, SCHED_OTHER, &sp);
  // Per-thread nice value, relative to the process's own (its main thread's):
  // a program started niced keeps its idle threads below its normal ones
  // instead of lifting them to an absolute value. Lowering a value below the
  // current one needs privileges, which is why raising a priority is best
  // effort.
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  const int delta = priority < 0 ? 1 : (priority > 0 ? -5 : 0);
  const int nice = std::clamp(base + delta, -20, 19);
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

void* ThreadMain(void* arg) {
  auto* t = static_cast<ThreadObject*>(arg);
  t_threadId = t->id;
  {
    std::unique_lock<std::mutex> lk(g_waitMutex);
    g_waitCond.wait(lk, [t] { return !t->suspended; });
  }
  // Publish the id first, then read the priority: a concurrent
  // SetThreadPriority either sees the id or its value is read here.
  t->tid = static_cast<pid_t>(syscall(SYS_gettid));
  ApplyPriority(t);
  const DWORD code = t->start ? t->start(t->param) : 0;
  {
    // Broadcast under the lock: a joiner cannot return (and tear down what
    // it waited for) before the broadcast is done.
    std::lock_guard<std::mutex> lk(g_waitMutex);
    t->exitCode = code;
    t->signalled = true;
    g_waitCond.notify_all();
  }
  Release(t);  // the thread's own reference
  return nullptr;
}

bool Ready(KernelObject* o) { return o->signalled; }

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
  if (cs) cs->impl = new std::recursive_mutex;
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  if (!cs) return;
  delete static_cast<std::recursive_mutex*>(cs->impl);
  cs->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* cs) { static_cast<std::recursive_mutex*>(cs->impl)->lock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) {
  return static_cast<std::recursive_mutex*>(cs->impl)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) { static_cast<std::recursive_mutex*>(cs->impl)->unlock(); }

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, const WCHAR*) {
  auto* e = new EventObject;
  e->manualReset = manualReset != FALSE;
  e->signalled = initialState != FALSE;
  return static_cast<KernelObject*>(e);
}

BOOL SetEvent(HANDLE h) {
  auto* e = dynamic_cast<EventObject*>(static_cast<KernelObject*>(h));
  if (!e) return FALSE;
  {
    std::lock_guard<std::mutex> lk(g_waitMutex);
    e->signalled = true;
  }
  g_waitCond.notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE h) {
  auto* e = dynamic_cast<EventObject*>(static_cast<KernelObject*>(h));
  if (!e) return FALSE;
  std::lock_guard<std::mutex> lk(g_waitMutex);
  e->signalled = false;
  return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
  if (!handles || count == 0 || count > 64) return WAIT_FAILED;
  std::vector<KernelObject*> objs(count);
  for (DWORD i = 0; i < count; ++i) {
    objs[i] = static_cast<KernelObject*>(handles[i]);
    if (!objs[i]) return WAIT_FAILED;
  }
  auto pick = [&]() -> DWORD {
    if (waitAll) {
      for (auto* o : objs)
        if (!Ready(o)) return WAIT_TIMEOUT;
      for (auto* o : objs) o->Consume();
      return WAIT_OBJECT_0;
    }
    for (DWORD i = 0; i < count; ++i)
      if (Ready(objs[i])) {
        objs[i]->Consume();
        return WAIT_OBJECT_0 + i;
      }
    return WAIT_TIMEOUT;
  };
  std::unique_lock<std::mutex> lk(g_waitMutex);
  DWORD r = pick();
  if (r != WAIT_TIMEOUT || ms == 0) return r;
  if (ms == INFINITE) {
    g_waitCond.wait(lk, [&] { return (r = pick()) != WAIT_TIMEOUT; });
    return r;
  }
  g_waitCond.wait_for(lk, std::chrono::milliseconds(ms), [&] { return (r = pick()) != WAIT_TIMEOUT; });
  return r;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForMultipleObjects(1, &h, FALSE, ms); }

BOOL CloseHandle(HANDLE h) {
  if (!h) return FALSE;
  Release(static_cast<KernelObject*>(h));
  return TRUE;
}

HANDLE CreateThread(void*, size_t stackSize, LPTHREAD_START_ROUTINE start, void* param, DWORD flags,
                    DWORD* threadId) {
  auto* t = new ThreadObject;
  t->start = start;
  t->param = param;
  t->suspended = (flags & CREATE_SUSPENDED) != 0;
  t->refs = 2;  // the handle and the running thread
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize) pthread_attr_setstacksize(&attr, std::max<size_t>(stackSize, PTHREAD_STACK_MIN));
  t->id = g_nextThreadId.fetch_add(1);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, ThreadMain, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete t;
    return nullptr;
  }
  if (threadId) *threadId = t->id;
  return static_cast<KernelObject*>(t);
}

DWORD ResumeThread(HANDLE h) {
  auto* t = dynamic_cast<ThreadObject*>(static_cast<KernelObject*>(h));
  if (!t) return static_cast<DWORD>(-1);
  DWORD previous;
  {
    std::lock_guard<std::mutex> lk(g_waitMutex);
    previous = t->suspended ? 1 : 0;
    t->suspended = false;
  }
  g_waitCond.notify_all();
  return previous;
}

BOOL GetExitCodeThread(HANDLE h, DWORD* code) {
  auto* t = dynamic_cast<ThreadObject*>(static_cast<KernelObject*>(h));
  if (!t || !code) return FALSE;
  std::lock_guard<std::mutex> lk(g_waitMutex);
  *code = t->exitCode;
  return TRUE;
}

BOOL SetThreadPriority(HANDLE h, int priority) {
  auto* t = dynamic_cast<ThreadObject*>(static_cast<KernelObject*>(h));
  if (!t) return FALSE;
  t->priority = priority;
  bool ended;
  {
    std::lock_guard<std::mutex> lk(g_waitMutex);
    ended = t->signalled;
  }
  if (!ended) ApplyPriority(t);
  return TRUE;
}

int GetThreadPriority(HANDLE h) {
  auto* t = dynamic_cast<ThreadObject*>(static_cast<KernelObject*>(h));
  return t ? t->priority.load() : THREAD_PRIORITY_ERROR_RETURN;
}

DWORD GetCurrentThreadId() {
  if (!t_threadId) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

ULONGLONG GetTickCount64() {
  using namespace std::chrono;
  return static_cast<ULONGLONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }
