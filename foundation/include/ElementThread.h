#pragma once
// The worker thread base and the blocking message queue that feeds it.
#include "win32/sync.h"
#include "win32/wintypes.h"

// A queued message: an id and three parameters. The parameters are
// pointer-sized in memory since they may carry pointers.
struct tagOrvoMsg {
  uint32_t id;
  intptr_t param1;
  intptr_t param2;
  intptr_t param3;
};

class QV_API CElementMsgQueue {
 public:
  CElementMsgQueue();
  ~CElementMsgQueue();
  CElementMsgQueue(const CElementMsgQueue&) = delete;
  CElementMsgQueue& operator=(const CElementMsgQueue&) = delete;

  // Appends a copy of msg. A 1031 behind a pending 1031 replaces it; a 1033
  // behind a pending 1033 only increments that one's param1.
  void Push_Event(tagOrvoMsg* msg);
  // Blocks until a message is pending and takes the oldest; always true.
  bool Wait_Event(tagOrvoMsg& out);
  int Count();

 private:
  struct Node {
    tagOrvoMsg msg;
    Node* next;
  };
  void Clear();

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
  CRITICAL_SECTION lock_;
  HANDLE wake_ = nullptr;
};

enum ElementThreadPriority {
  ETP_HIGHEST = 0,
  ETP_ABOVE_NORMAL = 1,
  ETP_NORMAL = 2,
  ETP_BELOW_NORMAL = 3,
  ETP_IDLE = 4,
};

class QV_API CElementThread {
 public:
  CElementThread();
  // Waits for the thread to end: a subclass makes Execute return first.
  virtual ~CElementThread();
  CElementThread(const CElementThread&) = delete;
  CElementThread& operator=(const CElementThread&) = delete;

  virtual unsigned Execute() { return 0; }
  virtual bool StatusOK() { return thread_ != nullptr; }

  // Starts the thread once; later calls return true and do nothing.
  bool StartThread(ElementThreadPriority priority);
  void WaitForThreadExit();
  HANDLE GetThreadHandle() const { return thread_; }
  uint32_t GetThreadID() const { return threadId_; }

  static unsigned QV_STDCALL OrvoThreadProc(void* object);

 private:
  void SetThreadPriority(ElementThreadPriority priority);

  HANDLE thread_ = nullptr;
  uint32_t threadId_ = 0;
};
