/*
 * Passes messages from producers to a worker through a linked list, and runs an overridable
 * Execute on a Win32 thread. The list and its count are guarded by the critical section. The
 * manual-reset event only hints that something may be pending; the count, read under the lock,
 * decides.
 */
#include "ElementThread.h"

namespace {
constexpr uint32_t kReplaceId = 1031;  // only the newest of a run matters
constexpr uint32_t kCountId = 1033;    // a run is counted, not queued
}  // namespace

CElementMsgQueue::CElementMsgQueue() {
  InitializeCriticalSection(&lock_);
  wake_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CElementMsgQueue::~CElementMsgQueue() {
  Clear();
  DeleteCriticalSection(&lock_);
  CloseHandle(wake_);
}

void CElementMsgQueue::Clear() {
  CriticalSectionLock lk(&lock_);
  while (head_) {
    Node* next = head_->next;
    delete head_;
    head_ = next;
  }
  tail_ = nullptr;
  count_ = 0;
}

void CElementMsgQueue::Push_Event(tagOrvoMsg* msg) {
  if (!msg) return;
  CriticalSectionLock lk(&lock_);
  // Only the tail is merged, so the order between different ids holds: 1031, 5, 1031 stays three
  // messages.
  if (tail_ && tail_->msg.id == kReplaceId && msg->id == kReplaceId) {
    tail_->msg = *msg;
  } else if (tail_ && tail_->msg.id == kCountId && msg->id == kCountId) {
    ++tail_->msg.param1;
  } else {
    Node* node = new Node{*msg, nullptr};
    if (tail_) {
      tail_->next = node;
    } else {
      head_ = node;
    }
    tail_ = node;
    ++count_;
  }
  if (count_ == 1) SetEvent(wake_);
}

bool CElementMsgQueue::Wait_Event(tagOrvoMsg& out) {
  for (;;) {
    EnterCriticalSection(&lock_);
    if (count_ > 0) break;
    LeaveCriticalSection(&lock_);
    WaitForSingleObject(wake_, INFINITE);
    // The reset comes before the count is read again. A push in between has already raised the
    // count, so the loop finds its message.
    ResetEvent(wake_);
  }
  Node* node = head_;
  out = node->msg;
  head_ = node->next;
  // With the last node gone, tail_ must not keep pointing at it, or the next push would write into
  // freed memory.
  if (--count_ == 0) head_ = tail_ = nullptr;
  LeaveCriticalSection(&lock_);
  delete node;
  return true;
}

int CElementMsgQueue::Count() {
  CriticalSectionLock lk(&lock_);
  return count_;
}

CElementThread::CElementThread() = default;

CElementThread::~CElementThread() { WaitForThreadExit(); }

unsigned CElementThread::OrvoThreadProc(void* object) {
  return object ? static_cast<CElementThread*>(object)->Execute() : 0;
}

bool CElementThread::StartThread(ElementThreadPriority priority) {
  if (thread_) return true;
  DWORD id = 0;
  thread_ = CreateThread(
      nullptr, 0, [](void* p) -> DWORD { return OrvoThreadProc(p); }, this, 0, &id);
  if (!thread_) return false;
  threadId_ = id;
  // The thread is created running, so Execute may begin before its id and priority are set.
  SetThreadPriority(priority);
  return true;
}

void CElementThread::SetThreadPriority(ElementThreadPriority priority) {
  // Indexed by ElementThreadPriority, so the entries must keep the order of that enum.
  static const int kMap[] = {THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_NORMAL,
                             THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_IDLE};
  if (!thread_ || priority < 0 || priority > 4) return;
  ::SetThreadPriority(thread_, kMap[priority]);
}

// Not to be called from the worker itself, which would wait for its own end.
void CElementThread::WaitForThreadExit() {
  if (!thread_) return;
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}
