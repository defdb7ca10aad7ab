#pragma once
// The clip list's worker: prepares added items at idle priority, checks them
// against the list's admission test and limit, inserts them and reports
// through the list's load hooks.
#include <atomic>
#include <functional>
#include <memory>

#include "ElementThread.h"

class CClipList;
class CElementObject;
class CPrepareAhead;

// Message ids.
enum DecodeMessage : uint32_t {
  DecodeStop = 1028,
  DecodeAddOne = 11123,        // p1 item, p3 generation << 32
  DecodeAddBatch = 11124,      // p1 array, p2 n, p3 (generation << 32) | k
  DecodeInsertOne = 11125,     // p1 item, p2 index, p3 generation << 32
  DecodeInsertBatch = 11126,   // p1 array, p2 (n << 32) | k, p3 (generation << 32) | index
};

class QV_API CDecodeThread : public CElementThread {
 public:
  explicit CDecodeThread(CClipList* list);
  // Cancels pending work, stops the thread and frees the items and arrays
  // of every message it did not handle.
  ~CDecodeThread() override;

  unsigned Execute() override;

  // Drops the work still queued: each message is still taken, its items are
  // freed and completion is signalled.
  void CancelLoad();
  void AddElementObject(CElementObject* item);
  void AddElementObjects(CElementObject** items, int n);
  void InsertElementObject(int index, CElementObject* item);
  void InsertElementObjects(int index, CElementObject** items, int n);

  // Used by the list to post with the current generation.
  void Push(const tagOrvoMsg& msg);

 private:
  enum class Outcome { Loaded, Refused, Stop };
  // Admits, inserts and reports one prepared item, which it owns: Refused
  // when the item failed or the list refused it, Stop when the limit was
  // reached or the list was cleared meanwhile.
  Outcome LoadOne(CElementObject* item, int index, uint32_t gen, int percent, bool batchInsert, int* position);
  void LoadSingle(const tagOrvoMsg& m, int index, bool announce);
  void _AddElementObject(const tagOrvoMsg& m);
  void _AddElementObjects(const tagOrvoMsg& m);
  void _InsertElementObject(const tagOrvoMsg& m);
  void _InsertElementObjects(const tagOrvoMsg& m);
  // Frees what a message carries without handling it.
  void Discard(const tagOrvoMsg& m);
  // Hands the batch items after `from` (by step) to the helpers; none
  // without helpers.
  void PrepareAhead(CElementObject** items, int from, int step, int end, uint32_t gen);
  // After it no helper touches the item, which may then be used or freed.
  void Settle(CElementObject* item);
  void DeleteRange(CElementObject** items, int from, int to);
  // Whether a decode for that generation is to give up.
  static bool Cancelled(const void* ticket);
  bool Prepared(CElementObject* item);
  bool Accepted(CElementObject* item);
  void Finish(const void* key);  // signal and end
  bool Live(uint32_t generation) const;

  CElementMsgQueue queue_;
  CClipList* list_;
  std::atomic<bool> stopping_{false};
  std::unique_ptr<CPrepareAhead> ahead_;  // made on the first batch
};

// For tests: while a hold lives, every decode thread waits before it handles
// what was posted to it, as on a machine too busy to get to it. onHeld runs
// once, on the first decode thread that waits. Release (or the end of the
// hold) lets them go; a list being destroyed is never kept waiting.
class QV_API CDecodeHold {
 public:
  explicit CDecodeHold(std::function<void()> onHeld = {});
  ~CDecodeHold();
  CDecodeHold(const CDecodeHold&) = delete;
  CDecodeHold& operator=(const CDecodeHold&) = delete;
  void Release();

  // Decode threads: waits while a hold is on, unless stopping says otherwise.
  static void WaitWhileHeld(const std::atomic<bool>& stopping);
  // Wakes held threads to look at their stopping flag again.
  static void WakeHeld();
};
