#pragma once
// Threads, critical sections, events and waits, in the shape the libraries
// were designed against. Handles are reference-counted kernel objects that
// are released by CloseHandle.
#include "win32/wintypes.h"

struct CRITICAL_SECTION {
  void* impl = nullptr;  // a recursive mutex, as on the original platform
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

QV_API void InitializeCriticalSection(CRITICAL_SECTION* cs);
QV_API void DeleteCriticalSection(CRITICAL_SECTION* cs);
QV_API void EnterCriticalSection(CRITICAL_SECTION* cs);
QV_API BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
QV_API void LeaveCriticalSection(CRITICAL_SECTION* cs);

// Events. Security attributes and names are accepted for shape only; named
// events are not shared between processes.
QV_API HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, const WCHAR* name);
QV_API BOOL SetEvent(HANDLE event);
QV_API BOOL ResetEvent(HANDLE event);

// Waits on an event or a thread (signalled once it has ended).
QV_API DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
// Waits on up to 64 handles; returns WAIT_OBJECT_0 + index of the first
// signalled one (waitAll false), or WAIT_OBJECT_0 when all are (waitAll true).
QV_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
QV_API BOOL CloseHandle(HANDLE h);

// Threads.
using LPTHREAD_START_ROUTINE = DWORD (*)(void* param);
constexpr DWORD CREATE_SUSPENDED = 0x4;
QV_API HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, void* param,
                           DWORD flags, DWORD* threadId);
QV_API DWORD ResumeThread(HANDLE thread);
QV_API BOOL GetExitCodeThread(HANDLE thread, DWORD* code);
constexpr DWORD STILL_ACTIVE = 259;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// Every priority runs under the normal scheduler: idle, lowest and below
// normal at nice 1 (a fair share beside busy work, where SCHED_IDLE
// starves); raising above normal needs privileges and is best effort: the
// call still succeeds.
QV_API BOOL SetThreadPriority(HANDLE thread, int priority);
QV_API int GetThreadPriority(HANDLE thread);

QV_API DWORD GetCurrentThreadId();
QV_API void Sleep(DWORD milliseconds);
// Milliseconds since an arbitrary start, on a monotonic clock.
QV_API DWORD GetTickCount();
QV_API ULONGLONG GetTickCount64();

// RAII helper for a critical section.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~CriticalSectionLock() { LeaveCriticalSection(cs_); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};
