#pragma once
// The clip list: an ordered, thread-safe list of element objects that the
// list owns, with a selection carried by the items, observers that hear
// every change, and a decode thread that prepares new items before they
// enter the list. Timeline tracks, the DVD title list and every explorer
// list derive from it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "ElementObject.h"
#include "QVMemoryStream.h"
#include "win32/sync.h"
#include "win32/wintypes.h"

class CClipList;
class CDecodeThread;

enum SortDirection { SortAscending = 0, SortDescending = 1 };

// What GetListType reports.
enum ClipListKind {
  ClipListBase = 0,
  ClipListImageItems = 1,
  ClipListMusic = 2,
  ClipListTransitionClips = 3,
  ClipListTitles = 4,
  ClipListDecorations = 5,
  ClipListTexts = 6,
};

// Change notices sent through CListObserver::ListNotify.
enum ClipListNotice {
  ListNoticeSorted = 102,
  ListNoticeMoved = 103,      // param: (first << 32) | last
  ListNoticeDeleted = 104,    // index: the (first) deleted position
  ListNoticeExchanged = 105,  // param: (a << 32) | b
  ListNoticeUpdated = 108,
  ListNoticeCaption = 109,
  ListNoticeCleared = 110,
  ListNoticeElementChange = 111,  // param: the flags given
};

// An in-memory item for an explorer list; everything is copied on the add,
// so the caller may free the record and its stream afterwards.
struct ExplorerItemData {
  CQVMemoryStream* stream;  // image bytes in any format the decoder reads; may be null
  const WCHAR* caption;
  const WCHAR* description;
  uint32_t reservedId;
  void* reservedPtr;
};

// Watches clip lists. Load hooks (SucceedLoad, FailedLoad, BeginLoad,
// EndLoadAll) run on the list's decode thread; ListNotify on the thread
// that changed the list. An observer being removed (or destroyed) is never
// called after the removal returns.
class QV_API CListObserver {
 public:
  CListObserver();
  virtual ~CListObserver();
  CListObserver(const CListObserver&) = delete;
  CListObserver& operator=(const CListObserver&) = delete;

  virtual void ListNotify(int code, int index, int64_t param, CClipList* list) = 0;
  virtual void SucceedLoad(const WCHAR* caption, int index, int percent, CClipList* list) = 0;
  virtual void FailedLoad(const WCHAR* caption, CClipList* list) = 0;
  virtual void BeginLoad(const WCHAR* caption, CClipList* list) = 0;
  virtual void EndLoadAll(CClipList* list) {}
  virtual void AddSubject(CClipList* list);
  virtual void DeleteSubject(CClipList* list);

  int GetSubjectCount() const;

 protected:
  // Unhooks from every subject; derived observers whose callbacks touch
  // their own members call this first in their destructors.
  void DetachFromSubjects();

 private:
  static constexpr int kMaxSubjects = 256;
  mutable std::mutex mutex_;
  CClipList* subjects_[kMaxSubjects] = {};
  int subjectCount_ = 0;
};

// The list's single cursor, shared by all its users.
class QV_API COrvoIterator {
 public:
  void First(int start) { position_ = start; }
  void Next() { ++position_; }
  // True while the iteration is not finished: position < end (end < 0
  // stands for the count) and position < count.
  bool IsDone(int end);
  virtual CElementObject* CurrentObject();
  int Position() const { return position_; }

 protected:
  friend class CClipList;
  explicit COrvoIterator(CClipList* list) : list_(list) {}
  virtual ~COrvoIterator() = default;

 private:
  int position_ = 0;
  CClipList* list_;
};

// The quick sort behind CClipList::SortBy; runs under the list lock.
class QV_API CSortArith {
 public:
  explicit CSortArith(CClipList* list) : list_(list) {}
  virtual ~CSortArith() = default;
  void Sort(CompareType type, SortDirection direction);

 protected:
  // Loops on the larger part and recurses on the smaller one, so the
  // depth stays logarithmic even on sorted input.
  void QuickSort(CClipList* list, int lo, int hi);

 private:
  int Cmp(CElementObject* item, CElementObject* pivot) { return item->ElementEqual(pivot, type_); }

  CClipList* list_;
  CompareType type_ = CompareFileName;
  SortDirection direction_ = SortAscending;
};

class QV_API CClipList : public CMBPersistence {
 public:
  explicit CClipList(int capacity = 512);
  // Stops loading (pending items are freed), deletes every item and tells
  // each observer. Subclasses call StopLoading() first in their own
  // destructors, so the decode thread never runs into a half-destroyed list.
  ~CClipList() override;
  CClipList(const CClipList&) = delete;
  CClipList& operator=(const CClipList&) = delete;

  bool ReadFromStream(CQVMemoryStream* s) override;
  bool WriteToStream(CQVMemoryStream* s) override;

  // The add family posts to the decode thread and returns the count read at
  // the call (or the index). With wait, returns once this very item is in
  // the list or refused.
  virtual int AddObject(CElementObject* item, bool wait);
  virtual int UpdateObject(int index, CElementObject* item);
  virtual void UpdateCaption(int index, WCHAR* caption);
  // items: an array from GetLocalMemory; the decode thread frees it.
  virtual int AddObjects(CElementObject** items, int n, bool wait);
  virtual int InsertObject(int index, CElementObject* item, bool wait);
  virtual int InsertObjects(int index, CElementObject** items, int n, bool wait);
  virtual void ExchangeObject(int a, int b);
  virtual void MovedSelected(int target);
  virtual void MoveClip(int from, int to);
  virtual void DeleteObject(int index);
  virtual void DeleteSelected();
  virtual bool SelectedAll(bool select);
  virtual bool GetSelected(int index);
  virtual bool GetFocus(int index);
  virtual bool SetSelected(int index, bool select);
  virtual void SortBy(CompareType type, SortDirection direction);
  virtual CElementObject* GetObjectW(int index);
  virtual CElementObject* GetPrevousObject(CElementObject* item);
  virtual CElementObject* GetNextObject(CElementObject* item);
  virtual void ReleaseObject() {}
  virtual COrvoIterator* CreateIterator();
  virtual void AddObserver(CListObserver* o);
  virtual void DeleteObserver(CListObserver* o);
  virtual int GetObserverCount();
  virtual CListObserver* GetObserverObject(int index);
  virtual int AddFile(const WCHAR* path, WCHAR* caption, bool wait);
  virtual int UpdateFile(int index, WCHAR* path, WCHAR* caption);
  virtual int AddFiles(WCHAR** paths, int n, bool wait);
  virtual int AddColor(unsigned argb, bool wait);
  virtual int InsertFile(int index, WCHAR* path, bool wait);
  virtual int InsertFiles(int index, WCHAR** paths, int n, bool wait);
  virtual int InsertColor(int index, unsigned argb, bool wait);
  virtual int AddItem(ExplorerItemData* data, bool wait);
  virtual int InsertItem(int index, ExplorerItemData* data, bool wait);
  // Drops pending loads (their items are freed) and deletes every item.
  virtual void Clear(bool notify);
  virtual bool ObjectValidate(CElementObject* item) { return item != nullptr; }
  virtual void ElementChange(int index, unsigned flags);
  // The load-complete event is clear while any add or insert is pending,
  // waiting or not, and set once the decode thread has handled them all.
  virtual void ResetCompleteLoad();
  virtual void SetCompleteLoad();
  virtual void WaitForCompleteLoad();
  // Whether the load-complete event is set, without waiting.
  bool LoadComplete();
  virtual int GetMaxCaps() { return 1000000; }
  virtual int GetListType() { return ClipListBase; }
  virtual bool CheckItemExist(CElementObject* item);

  int GetSelectIndex(int* last);
  CElementObject* GetSelectedObject();
  void ReleaseSelectedObject() {}
  int GetCount();
  void BeginUpdateItem() { EnterCriticalSection(&lock_); }
  void EndUpdateItem() { LeaveCriticalSection(&lock_); }

  // Stops the decode thread after cancelling its pending work; idempotent.
  void StopLoading();
  // Helper threads that prepare the next items of a batch beside the decode
  // thread; 0 (the default) prepares every item on the decode thread.
  int PrepareHelpers() const { return prepareHelpers_.load(); }

 protected:
  virtual CElementObject* GetElementObject(CQVMemoryStream* s) { return nullptr; }
  virtual CElementObject* GetElementObject(ExplorerItemData* data) { return nullptr; }
  virtual CElementObject* GetElementObject(unsigned argb) { return nullptr; }
  virtual CElementObject* GetElementObject(const WCHAR* path, WCHAR* caption) { return nullptr; }
  virtual void BeginLoad(const WCHAR* caption);
  virtual void SucceedLoad(const WCHAR* caption, int index, int percent);
  virtual void FailedLoad(const WCHAR* caption);
  virtual void EndLoadAll();

  // Sends a change notice to every observer.
  void Notify(int code, int index, int64_t param);

  // Lets batches of items that are safe to prepare side by side (photos,
  // clips) use helper threads: a few, fewer on a small machine.
  void PrepareSideBySide();

  // For subclasses that walk the array under BeginUpdateItem.
  CElementObject** Elements() { return elements_; }

 private:
  friend class CDecodeThread;
  friend class CSortArith;
  friend class COrvoIterator;

  enum class InsertResult { Inserted, Limit, Stale };
  // Decode thread: inserts a prepared item at index (append when outside
  // the list) unless the generation is stale or the limit is reached.
  InsertResult InsertPrepared(CElementObject* item, int index, uint32_t generation, int* position,
                              bool batchInsert = false);
  bool GrowLocked();
  // Runs fn for each observer still registered; an observer removed
  // meanwhile is skipped, and removal waits for calls already under way.
  template <typename Fn>
  void ForEachObserver(Fn fn);
  // Completion tracking for every post, keyed by the posted pointer; the
  // load-complete event is set whenever none is pending.
  void BeginTicket(const void* key);
  void FinishTicket(const void* key);
  void WaitTicket(const void* key);
  void Post(uint32_t id, const void* key, intptr_t p1, intptr_t p2, intptr_t p3, bool wait);
  uint32_t Generation() const { return generation_.load(); }

  int capacity_;
  int count_ = 0;
  CElementObject** elements_ = nullptr;
  static constexpr int kMaxObservers = 256;
  CListObserver* observers_[kMaxObservers] = {};
  int observerCount_ = 0;
  COrvoIterator* iterator_ = nullptr;
  CRITICAL_SECTION lock_;
  HANDLE completeLoad_ = nullptr;
  CDecodeThread* decodeThread_ = nullptr;

  // Clear advances the generation; messages of an older one are dropped.
  std::atomic<uint32_t> generation_{1};
  std::atomic<int> prepareHelpers_{0};
  std::mutex observerMutex_;
  std::condition_variable observerIdle_;
  std::vector<std::thread::id> notifying_;  // threads inside observer calls
  std::mutex ticketMutex_;
  std::condition_variable ticketDone_;
  std::vector<const void*> pendingTickets_;
};
