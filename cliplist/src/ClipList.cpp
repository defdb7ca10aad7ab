/*
 * Keeps a growable array of item pointers under lock_ and leaves the slow part of adding to a
 * decode thread. Adds and inserts wrap items in a message stamped with the current generation and
 * return at once unless asked to wait; the thread later comes back through InsertPrepared, which
 * does the actual insertion. Clear raises the generation, so work posted before it no longer gets
 * in. Pending posts are tracked as tickets under ticketMutex_, and these drive the load-complete
 * event. Observers sit behind a third mutex and are called from a snapshot with that mutex
 * released.
 */
#include "ClipList.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "Basekit.h"
#include "DecodeThread.h"
#include "qvlog.h"

namespace {

const char16_t kListStartTag[] = u"List Start";  // 11 units with the NUL
constexpr int kListStartBytes = sizeof(kListStartTag);

// Both halves go through uint32_t so that a negative low value cannot spread its sign into the
// high half: (3, 2) gives 0x0000000300000002 and (0, -1) gives 0x00000000FFFFFFFF.
int64_t PackPair(int high, int low) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                              static_cast<uint32_t>(low));
}

}  // namespace

// A capacity below 1 becomes 1, because GrowLocked doubles it and doubling 0 would never make
// room.
CClipList::CClipList(int capacity) : capacity_(capacity < 1 ? 1 : capacity) {
  elements_ = static_cast<CElementObject**>(GetLocalMemory(capacity_ * static_cast<int>(sizeof(void*))));
  if (!elements_) throw std::bad_alloc();
  std::memset(elements_, 0, sizeof(void*) * capacity_);
  InitializeCriticalSection(&lock_);
  // Manual reset: once set, the event releases every waiter and stays set until BeginTicket or
  // ResetCompleteLoad clears it.
  completeLoad_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Made last, since the thread is given this list and needs its array, lock and event to exist.
  decodeThread_ = new CDecodeThread(this);
}

CClipList::~CClipList() {
  // The thread goes first: it inserts into elements_ and uses lock_ and the event, which are
  // released below.
  StopLoading();
  for (int i = 0; i < count_; ++i) delete elements_[i];
  FreeLocalMemory(elements_);
  delete iterator_;
  // Tell each observer; they unhook themselves from this list.
  std::vector<CListObserver*> observers;
  {
    // The count drops to zero before anyone is told, so a DeleteObserver call made from
    // DeleteSubject finds nothing and returns at once. The calls run after the mutex is released,
    // because DeleteObserver takes it too and std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lk(observerMutex_);
    observers.assign(observers_, observers_ + observerCount_);
    observerCount_ = 0;
  }
  for (CListObserver* o : observers) o->DeleteSubject(this);
  CloseHandle(completeLoad_);
  DeleteCriticalSection(&lock_);
}

void CClipList::PrepareSideBySide() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  // Half the cores, from 1 to 3: 4 cores give 2 helpers and 16 give 3. hardware_concurrency may
  // return 0 when the number is unknown, which gives 1.
  prepareHelpers_ = std::clamp(cores / 2, 1, 3);
}

void CClipList::StopLoading() {
  CDecodeThread* t = decodeThread_;
  if (!t) return;
  // Cancelling before the delete lets the thread drop its queue instead of loading it. Post uses
  // decodeThread_ unchecked, so no add or insert may follow this call. A second call finds null
  // and does nothing.
  t->CancelLoad();
  delete t;
  decodeThread_ = nullptr;
}

bool CClipList::ReadFromStream(CQVMemoryStream* s) {
  if (!s) return false;
  unsigned char tag[kListStartBytes];
  const int start = s->Tell();
  int got = 0;
  if (s->GetLength() - start < kListStartBytes || !s->Read(tag, kListStartBytes, &got) || got != kListStartBytes)
    return false;
  for (int i = 0; i < kListStartBytes / 2; ++i) {
    // Units are put together low byte first, matching WriteToStream, so the result does not depend
    // on the machine's byte order.
    const char16_t unit = static_cast<char16_t>(tag[2 * i] | (tag[2 * i + 1] << 8));
    if (unit != kListStartTag[i]) {
      s->Seek(start, QVSeekBegin);  // step back over the tag, as every reader does
      return false;
    }
    if (unit == 0) break;
  }
  return true;
}

bool CClipList::WriteToStream(CQVMemoryStream* s) {
  if (!s) return false;
  unsigned char tag[kListStartBytes];
  for (int i = 0; i < kListStartBytes / 2; ++i) {
    tag[2 * i] = static_cast<unsigned char>(kListStartTag[i] & 0xFF);
    tag[2 * i + 1] = static_cast<unsigned char>(kListStartTag[i] >> 8);
  }
  // The terminating NUL is written as well, 22 bytes in all; ReadFromStream expects the same
  // length.
  return s->Write(tag, kListStartBytes);
}

// ---- posting to the decode thread ----

// Every post holds a ticket until the decode thread has handled it, so the
// load-complete event is clear exactly while any post is still pending:
// WaitForCompleteLoad then covers separate adds as well as one batch.
void CClipList::BeginTicket(const void* key) {
  std::lock_guard<std::mutex> lk(ticketMutex_);
  // The key is only compared, never followed, so it may outlive what it points to. The same key
  // can be pending more than once; FinishTicket removes one entry per call.
  pendingTickets_.push_back(key);
  ResetEvent(completeLoad_);
}

void CClipList::FinishTicket(const void* key) {
  {
    std::lock_guard<std::mutex> lk(ticketMutex_);
    auto it = std::find(pendingTickets_.begin(), pendingTickets_.end(), key);
    if (it == pendingTickets_.end()) return;
    pendingTickets_.erase(it);
    // Set while the mutex is held, so that a BeginTicket on another thread cannot reset the event
    // in between and have its reset undone. With two posts pending, the first to finish leaves the
    // event clear and the second sets it.
    if (pendingTickets_.empty()) SetEvent(completeLoad_);
  }
  // Wakes all waiters because each waits for its own key.
  ticketDone_.notify_all();
}

void CClipList::WaitTicket(const void* key) {
  std::unique_lock<std::mutex> lk(ticketMutex_);
  // The condition is tested before sleeping, so a ticket that has already finished returns at
  // once. Must not run on the decode thread, which would be waiting for a post that it has to
  // handle itself.
  ticketDone_.wait(lk, [&] {
    return std::find(pendingTickets_.begin(), pendingTickets_.end(), key) == pendingTickets_.end();
  });
}

void CClipList::Post(uint32_t id, const void* key, intptr_t p1, intptr_t p2, intptr_t p3, bool wait) {
  // The ticket must exist before the message is pushed. Otherwise the thread could finish first,
  // FinishTicket would find no key, and the ticket added afterwards would stay pending for good.
  BeginTicket(key);
  const uint64_t gen = Generation();
  // The generation fills the high 32 bits of p3 and the caller's value the low 32: generation 2
  // with index 5 gives 0x0000000200000005. The caller's p3 must fit in 32 unsigned bits, since a
  // sign-extended negative would overwrite the generation; InsertObjects casts its index for this
  // reason.
  decodeThread_->Push({id, p1, p2, static_cast<intptr_t>((gen << 32) | static_cast<uint64_t>(p3))});
  if (wait) WaitTicket(key);
}

int CClipList::AddObject(CElementObject* item, bool wait) {
  // Read before posting, as the thread may insert the item at any time afterwards. Earlier posts
  // may still be pending, so the count is not a promise of the item's final index. Once posted,
  // the item must not be used or freed by the caller.
  const int count = GetCount();
  Post(DecodeAddOne, item, reinterpret_cast<intptr_t>(item), 0, 0, wait);
  return count;
}

int CClipList::AddObjects(CElementObject** items, int n, bool wait) {
  const int count = GetCount();
  Post(DecodeAddBatch, items, reinterpret_cast<intptr_t>(items), n, 0, wait);
  return count;
}

int CClipList::InsertObject(int index, CElementObject* item, bool wait) {
  Post(DecodeInsertOne, item, reinterpret_cast<intptr_t>(item), index, 0, wait);
  return index;
}

int CClipList::InsertObjects(int index, CElementObject** items, int n, bool wait) {
  // Index and count travel in separate 32-bit fields.
  Post(DecodeInsertBatch, items, reinterpret_cast<intptr_t>(items), PackPair(n, n - 1), static_cast<uint32_t>(index),
       wait);
  return index;
}

// Puts a prepared item into the array; an index outside 0 to count_ - 1 appends. The list owns the
// item only on Inserted. On Stale or Limit nothing is stored, *position is left alone and the item
// remains the caller's.
CClipList::InsertResult CClipList::InsertPrepared(CElementObject* item, int index, uint32_t generation,
                                                  int* position, bool batchInsert) {
  CriticalSectionLock lk(&lock_);
  // Rechecked under the lock: a Clear that ran since the message was taken
  // must not see this item appear afterwards.
  if (generation != Generation()) return InsertResult::Stale;
  const int limit = GetMaxCaps();
  if (count_ >= limit) {
    OrvoPrintfTextA(batchInsert ? "Out of List(%d) Max Caps(%d)" : "Out of List(%d) Max Caps(%d).", GetListType(),
                    limit);
    return InsertResult::Limit;
  }
  // Growing happens only after the limit check, so a list at its limit is not enlarged, and it
  // guarantees the one free slot that the shift below moves into.
  if (count_ == capacity_ && !GrowLocked()) {
    OrvoPrintfTextA("Clip List: Failed to grow to %d items.", capacity_ * 2);
    return InsertResult::Limit;
  }
  if (index >= 0 && index < count_) {
    // Opens a gap by moving the tail up one slot: with 5 items and index 2, three pointers move.
    std::memmove(elements_ + index + 1, elements_ + index, sizeof(void*) * (count_ - index));
  } else {
    index = count_;
  }
  elements_[index] = item;
  ++count_;
  *position = index;
  return InsertResult::Inserted;
}

// Doubles the array; the caller holds lock_, since elements_ may move.
bool CClipList::GrowLocked() {
  const int64_t wanted = int64_t(capacity_) * 2;
  // The heap call takes its size as an int, so the byte count is worked out in 64 bits and refused
  // beyond INT32_MAX. With 8-byte pointers, growing from 134217728 slots would need 2147483648
  // bytes, one too many.
  if (wanted * int64_t(sizeof(void*)) > INT32_MAX) return false;
  // Kept in p until checked, so that a null result does not overwrite elements_.
  void* p = ReallocLocalMemory(elements_, static_cast<int>(wanted * sizeof(void*)));
  if (!p) return false;
  elements_ = static_cast<CElementObject**>(p);
  std::memset(elements_ + capacity_, 0, sizeof(void*) * (wanted - capacity_));
  capacity_ = static_cast<int>(wanted);
  return true;
}

// ---- observers ----

template <typename Fn>
void CClipList::ForEachObserver(Fn fn) {
  // Callbacks run on a copy with the mutex released, so they may add or remove observers
  // themselves.
  std::vector<CListObserver*> snapshot;
  const auto self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> lk(observerMutex_);
    if (observerCount_ == 0) return;
    snapshot.assign(observers_, observers_ + observerCount_);
    // Recorded in the same locked section as the snapshot. A DeleteObserver on another thread
    // therefore either removes its observer before the copy is made or sees this thread here and
    // waits.
    notifying_.push_back(self);
  }
  for (CListObserver* o : snapshot) {
    {
      std::lock_guard<std::mutex> lk(observerMutex_);
      // Looked up again before each call: an earlier callback may have removed this observer, and
      // it may be gone by now.
      if (std::find(observers_, observers_ + observerCount_, o) == observers_ + observerCount_) continue;
    }
    fn(o);
  }
  {
    std::lock_guard<std::mutex> lk(observerMutex_);
    // Erases a single entry, as a callback that sends another notice has this thread listed more
    // than once.
    notifying_.erase(std::find(notifying_.begin(), notifying_.end(), self));
  }
  observerIdle_.notify_all();
}

void CClipList::Notify(int code, int index, int64_t param) {
  ForEachObserver([&](CListObserver* o) { o->ListNotify(code, index, param, this); });
}

void CClipList::BeginLoad(const WCHAR* caption) {
  ForEachObserver([&](CListObserver* o) { o->BeginLoad(caption, this); });
}

void CClipList::SucceedLoad(const WCHAR* caption, int index, int percent) {
  ForEachObserver([&](CListObserver* o) { o->SucceedLoad(caption, index, percent, this); });
}

void CClipList::FailedLoad(const WCHAR* caption) {
  ForEachObserver([&](CListObserver* o) { o->FailedLoad(caption, this); });
}

void CClipList::EndLoadAll() {
  ForEachObserver([&](CListObserver* o) { o->EndLoadAll(this); });
}

void CClipList::AddObserver(CListObserver* o) {
  if (!o) return;
  std::lock_guard<std::mutex> lk(observerMutex_);
  // A full table or an observer already present is ignored without a report, so nobody is notified
  // twice.
  if (observerCount_ >= kMaxObservers || std::find(observers_, observers_ + observerCount_, o) != observers_ + observerCount_)
    return;
  observers_[observerCount_++] = o;
}

void CClipList::DeleteObserver(CListObserver* o) {
  std::unique_lock<std::mutex> lk(observerMutex_);
  CListObserver** end = observers_ + observerCount_;
  CListObserver** it = std::find(observers_, end, o);
  if (it == end) return;
  // Closes the gap and keeps the order: A, B, C without B becomes A, C.
  std::copy(it + 1, end, it);
  observers_[--observerCount_] = nullptr;
  // Calls already under way on other threads finish before o may go away.
  const auto self = std::this_thread::get_id();
  // Entries of the calling thread are ignored, so an observer can remove itself from inside its
  // own notice without waiting for itself. Since this can block on other threads' callbacks, the
  // caller must not hold a lock that they need, such as lock_.
  observerIdle_.wait(lk, [&] {
    return std::all_of(notifying_.begin(), notifying_.end(), [&](const auto& id) { return id == self; });
  });
}

int CClipList::GetObserverCount() {
  std::lock_guard<std::mutex> lk(observerMutex_);
  return observerCount_;
}

CListObserver* CClipList::GetObserverObject(int index) {
  std::lock_guard<std::mutex> lk(observerMutex_);
  return index >= 0 && index < observerCount_ ? observers_[index] : nullptr;
}

// ---- edits ----

int CClipList::UpdateObject(int index, CElementObject* item) {
  {
    CriticalSectionLock lk(&lock_);
    // Here the new item is not taken over and no notice is sent; the caller still owns it.
    if (index < 0 || index >= count_ || !item) return index;
    CElementObject* old = elements_[index];
    elements_[index] = item;
    // The replacement inherits the selection, so updating a picture does not deselect it.
    item->SetSelected(old->GetSelected());
    delete old;
  }
  Notify(ListNoticeUpdated, index, 0);
  return index;
}

void CClipList::UpdateCaption(int index, WCHAR* caption) {
  bool changed = false;
  {
    CriticalSectionLock lk(&lock_);
    if (index >= 0 && index < count_) changed = elements_[index]->UpdateCaption(caption);
  }
  if (changed) Notify(ListNoticeCaption, index, 0);
}

void CClipList::ExchangeObject(int a, int b) {
  {
    CriticalSectionLock lk(&lock_);
    if (a >= 0 && a < count_ && b >= 0 && b < count_ && a != b) std::swap(elements_[a], elements_[b]);
  }
  // b is widened with its sign, as the notice has always carried it.
  Notify(ListNoticeExchanged, 0, static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) |
                                                      static_cast<uint64_t>(static_cast<int64_t>(b))));
}

// Takes the selected items out and puts them back together before the item that stood at target,
// in the order they were taken. With A B C D E, B and D selected and target 4, the result is A C B
// D E and the notice carries 1 and 4, the range of original positions affected.
void CClipList::MovedSelected(int target) {
  int moved = 0, first = -1, last = 0;
  {
    CriticalSectionLock lk(&lock_);
    target = std::clamp(target, 0, count_);
    // p is the insertion point and m the number of items left; both shrink as items are taken out.
    // In the example p goes 4, 3, 2 and m goes 5, 4, 3.
    int p = target, m = count_;
    std::vector<CElementObject*> taken;
    taken.reserve(count_);
    for (int i = 0; i < m;) {
      if (elements_[i]->GetSelected() && i != p) {
        // i + moved is the item's position before the move, because moved items in front of it are
        // already out.
        if (first < 0) first = i + moved;
        if (last < i + moved) last = i + moved;
        taken.push_back(elements_[i]);
        ++moved;
        if (i < p) --p;
        // i stays where it is after a removal, since the next item has slid into its slot.
        std::memmove(elements_ + i, elements_ + i + 1, sizeof(void*) * (m - i - 1));
        --m;
      } else {
        ++i;
      }
    }
    first = std::min(first, target);
    last = std::max(last, target);
    if (moved > 0) {
      // Shifts the remaining tail up by moved slots; count_ is unchanged because as many items
      // return as were taken.
      std::memmove(elements_ + p + moved, elements_ + p, sizeof(void*) * (m - p));
      std::copy(taken.begin(), taken.end(), elements_ + p);
    }
  }
  if (moved > 0) Notify(ListNoticeMoved, 0, PackPair(first, last));
}

void CClipList::MoveClip(int from, int to) {
  CriticalSectionLock lk(&lock_);
  if (from < 0 || from >= count_) return;
  // Here to is the item's final index, not a gap between items: moving 0 to 2 in A B C D gives B C
  // A D.
  to = std::clamp(to, 0, count_ - 1);
  if (to == from) return;
  CElementObject* item = elements_[from];
  if (from < to) {
    std::memmove(elements_ + from, elements_ + from + 1, sizeof(void*) * (to - from));
  } else {
    std::memmove(elements_ + to + 1, elements_ + to, sizeof(void*) * (from - to));
  }
  elements_[to] = item;
  Notify(ListNoticeMoved, 0, PackPair(std::min(from, to), std::max(from, to)));
}

void CClipList::DeleteObject(int index) {
  {
    CriticalSectionLock lk(&lock_);
    if (index < 0 || index >= count_) return;
    delete elements_[index];
    std::memmove(elements_ + index, elements_ + index + 1, sizeof(void*) * (count_ - index - 1));
    elements_[--count_] = nullptr;
  }
  Notify(ListNoticeDeleted, index, 0);
}

// Packs the surviving items to the front in one pass; kept never passes i, so no unread slot is
// overwritten. With B and D selected in A B C D, A and C remain and one notice is sent with index
// 1, the first position that changed.
void CClipList::DeleteSelected() {
  int firstDeleted = -1;
  {
    CriticalSectionLock lk(&lock_);
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
      if (elements_[i]->GetSelected()) {
        if (firstDeleted < 0) firstDeleted = i;
        delete elements_[i];
      } else {
        elements_[kept++] = elements_[i];
      }
    }
    std::fill(elements_ + kept, elements_ + count_, nullptr);
    count_ = kept;
  }
  if (firstDeleted >= 0) Notify(ListNoticeDeleted, firstDeleted, 0);
}

bool CClipList::SelectedAll(bool select) {
  CriticalSectionLock lk(&lock_);
  bool changed = false;
  // The |= form calls SetSelected on each item; a short-circuiting || would stop at the first
  // change.
  for (int i = 0; i < count_; ++i) changed |= elements_[i]->SetSelected(select);
  return changed;
}

bool CClipList::GetSelected(int index) {
  CriticalSectionLock lk(&lock_);
  return index >= 0 && index < count_ && elements_[index]->GetSelected();
}

bool CClipList::GetFocus(int index) {
  CriticalSectionLock lk(&lock_);
  return index >= 0 && index < count_ && elements_[index]->GetFocus();
}

bool CClipList::SetSelected(int index, bool select) {
  CriticalSectionLock lk(&lock_);
  return index >= 0 && index < count_ && elements_[index]->SetSelected(select);
}

void CClipList::SortBy(CompareType type, SortDirection direction) {
  {
    CriticalSectionLock lk(&lock_);
    CSortArith sorter(this);
    sorter.Sort(type, direction);
  }
  Notify(ListNoticeSorted, 0, 0);
}

CElementObject* CClipList::GetObjectW(int index) {
  // The lock is released on return, so the pointer is good only as long as nothing deletes or
  // replaces the item. The list keeps ownership.
  CriticalSectionLock lk(&lock_);
  return index >= 0 && index < count_ ? elements_[index] : nullptr;
}

CElementObject* CClipList::GetPrevousObject(CElementObject* item) {
  CriticalSectionLock lk(&lock_);
  for (int i = 1; i < count_; ++i)
    if (elements_[i] == item) return elements_[i - 1];
  return nullptr;
}

CElementObject* CClipList::GetNextObject(CElementObject* item) {
  CriticalSectionLock lk(&lock_);
  for (int i = 0; i + 1 < count_; ++i)
    if (elements_[i] == item) return elements_[i + 1];
  return nullptr;
}

COrvoIterator* CClipList::CreateIterator() {
  // One iterator serves the whole list and is deleted with it, so callers share it and must not
  // free it.
  if (!iterator_) iterator_ = new COrvoIterator(this);
  return iterator_;
}

// ---- factory conveniences ----

int CClipList::AddFile(const WCHAR* path, WCHAR* caption, bool wait) {
  if (!path || !*path) return -1;
  CElementObject* item = GetElementObject(path, caption);
  return item ? AddObject(item, wait) : -1;
}

int CClipList::UpdateFile(int index, WCHAR* path, WCHAR* caption) {
  if (!path || !*path) return -1;
  CElementObject* item = GetElementObject(static_cast<const WCHAR*>(path), caption);
  // Unlike an add, this decodes on the calling thread, and before the list is touched, so a file
  // that fails leaves the old item in place.
  if (!item || !item->Initialize()) {
    delete item;
    return -1;
  }
  bool inside;
  {
    // UpdateObject returns index whether or not it took the item, so the range is tested here
    // first and an item without a slot is freed.
    CriticalSectionLock lk(&lock_);
    inside = index >= 0 && index < count_;
  }
  if (!inside) {
    delete item;
    return index;
  }
  return UpdateObject(index, item);
}

namespace {
// An array of items from the shared heap, handed to the decode thread.
CElementObject** MakeBatch(int n, const std::function<CElementObject*(int)>& make, int* made) {
  auto** array = static_cast<CElementObject**>(GetLocalMemory(n * static_cast<int>(sizeof(void*))));
  *made = 0;
  if (!array) return nullptr;
  // Items that cannot be made are skipped and the rest stay packed: 4 paths with one null give at
  // most 3 items, and *made, not n, is the batch length.
  for (int i = 0; i < n; ++i)
    if (CElementObject* item = make(i)) array[(*made)++] = item;
  if (*made == 0) {
    FreeLocalMemory(array);
    return nullptr;
  }
  return array;
}
}  // namespace

int CClipList::AddFiles(WCHAR** paths, int n, bool wait) {
  if (n <= 0 || !paths) return -1;
  int made = 0;
  CElementObject** array = MakeBatch(
      n, [&](int i) { return paths[i] ? GetElementObject(static_cast<const WCHAR*>(paths[i]), nullptr) : nullptr; },
      &made);
  return array ? AddObjects(array, made, wait) : -1;
}

int CClipList::AddColor(unsigned argb, bool wait) {
  CElementObject* item = GetElementObject(argb);
  return item ? AddObject(item, wait) : -1;
}

int CClipList::InsertFile(int index, WCHAR* path, bool wait) {
  CElementObject* item = GetElementObject(static_cast<const WCHAR*>(path), nullptr);
  return item ? InsertObject(index, item, wait) : -1;
}

int CClipList::InsertFiles(int index, WCHAR** paths, int n, bool wait) {
  // An index outside the list appends, and the return value is then the count before the add
  // instead of the index. The count can change before the thread gets to the items, so
  // InsertPrepared tests the index again.
  if (index < 0 || index >= GetCount()) return AddFiles(paths, n, wait);
  if (n <= 0 || !paths) return -1;
  int made = 0;
  CElementObject** array = MakeBatch(
      n, [&](int i) { return paths[i] ? GetElementObject(static_cast<const WCHAR*>(paths[i]), nullptr) : nullptr; },
      &made);
  return array ? InsertObjects(index, array, made, wait) : -1;
}

int CClipList::InsertColor(int index, unsigned argb, bool wait) {
  if (index < 0 || index >= GetCount()) return AddColor(argb, wait);
  CElementObject* item = GetElementObject(argb);
  return item ? InsertObject(index, item, wait) : -1;
}

int CClipList::AddItem(ExplorerItemData* data, bool wait) {
  CElementObject* item = GetElementObject(data);
  return item ? AddObject(item, wait) : -1;
}

int CClipList::InsertItem(int index, ExplorerItemData* data, bool wait) {
  if (index < 0 || index >= GetCount()) return AddItem(data, wait);
  CElementObject* item = GetElementObject(data);
  return item ? InsertObject(index, item, wait) : -1;
}

void CClipList::Clear(bool notify) {
  // Advance the generation first: queued messages are then dropped, and an
  // item being prepared right now is refused under the lock below.
  generation_.fetch_add(1);
  {
    CriticalSectionLock lk(&lock_);
    for (int i = 0; i < count_; ++i) {
      delete elements_[i];
      elements_[i] = nullptr;
    }
    // The array keeps its capacity for later loads.
    count_ = 0;
  }
  if (notify) Notify(ListNoticeCleared, 0, 0);
}

void CClipList::ElementChange(int index, unsigned flags) { Notify(ListNoticeElementChange, index, flags); }

void CClipList::ResetCompleteLoad() { ResetEvent(completeLoad_); }

void CClipList::SetCompleteLoad() {
  // Set before the hook runs, so waiting threads are let go without waiting for the observers.
  SetEvent(completeLoad_);
  EndLoadAll();
}

void CClipList::WaitForCompleteLoad() { WaitForSingleObject(completeLoad_, INFINITE); }

// A timeout of 0 only polls, and on a manual-reset event the poll does not clear it.
bool CClipList::LoadComplete() { return WaitForSingleObject(completeLoad_, 0) == WAIT_OBJECT_0; }

bool CClipList::CheckItemExist(CElementObject* item) {
  CriticalSectionLock lk(&lock_);
  // Compares addresses without following item, so a pointer whose item has been deleted may be
  // asked about.
  return item && std::find(elements_, elements_ + count_, item) != elements_ + count_;
}

// Returns the first selected index and stores the last through the optional pointer: with 2, 5 and
// 7 selected, 2 and 7. Both are -1 when nothing is selected, and items between them may be
// unselected.
int CClipList::GetSelectIndex(int* last) {
  CriticalSectionLock lk(&lock_);
  int first = -1, lastSel = -1;
  for (int i = 0; i < count_; ++i)
    if (elements_[i]->GetSelected()) {
      if (first < 0) first = i;
      lastSel = i;
    }
  if (last) *last = lastSel;
  return first;
}

CElementObject* CClipList::GetSelectedObject() {
  CriticalSectionLock lk(&lock_);
  for (int i = 0; i < count_; ++i)
    if (elements_[i]->GetSelected()) return elements_[i];
  return nullptr;
}

int CClipList::GetCount() {
  // The decode thread may change the count as soon as the lock is released, so callers must still
  // expect an index checked against it to be out of range later.
  CriticalSectionLock lk(&lock_);
  return count_;
}
