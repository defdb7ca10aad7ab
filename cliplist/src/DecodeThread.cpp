/*
 * Loads clip items on one worker thread. The posting methods open a ticket on the list and queue a
 * message that carries raw pointers, the progress of a batch and the generation at the time of
 * posting. Execute takes messages one by one; a batch handles one item, then posts itself again
 * with the rest. Raising the list's generation makes older messages stale, and the worker then
 * frees what they own instead of loading it. The ticket is closed last, once the items are listed
 * or deleted.
 */
#include "DecodeThread.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Basekit.h"
#include "ClipList.h"
#include "qvlog.h"

namespace {

uint32_t GenerationOf(const tagOrvoMsg& m) { return static_cast<uint32_t>(static_cast<uint64_t>(m.param3) >> 32); }
int32_t Low32(intptr_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu); }
int32_t High32(intptr_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v) >> 32); }
// The low half goes through uint32_t so that a negative value cannot spread its sign into the high
// half: Pack(3, -1) gives 0x00000003FFFFFFFF, and Low32 and High32 read -1 and 3 back. Both halves
// fit only where intptr_t has 64 bits.
intptr_t Pack(uint32_t high, int32_t low) {
  return static_cast<intptr_t>((static_cast<uint64_t>(high) << 32) | static_cast<uint32_t>(low));
}

// Once an item is in the list another thread may delete it at any time, so
// its caption is copied while the item is still ours.
std::u16string CaptionOf(CElementObject* item) {
  const WCHAR* c = item->GetCaption();
  return c ? std::u16string(c) : std::u16string();
}

// What a cancellable decode asks about: whether its generation is still live.
struct CancelTicket {
  const CDecodeThread* thread;
  uint32_t generation;
};

template <typename T>
bool Holds(const std::vector<T>& v, const T& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

template <typename T>
void Drop(std::vector<T>& v, const T& x) {
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

// The one hold of the process (tests make one at a time).
struct HoldState {
  std::mutex mutex;
  std::condition_variable changed;
  bool on = false;
  std::function<void()> onHeld;
};
HoldState& Hold() {
  static HoldState state;
  return state;
}

}  // namespace

CDecodeHold::CDecodeHold(std::function<void()> onHeld) {
  std::lock_guard<std::mutex> g(Hold().mutex);
  Hold().on = true;
  Hold().onHeld = std::move(onHeld);
}

CDecodeHold::~CDecodeHold() { Release(); }

void CDecodeHold::Release() {
  {
    std::lock_guard<std::mutex> g(Hold().mutex);
    Hold().on = false;
    Hold().onHeld = nullptr;
  }
  Hold().changed.notify_all();
}

void CDecodeHold::WaitWhileHeld(const std::atomic<bool>& stopping) {
  std::unique_lock<std::mutex> g(Hold().mutex);
  if (!Hold().on || stopping) return;
  // The callback is taken out before it runs, so it fires once per hold however many messages
  // arrive. It runs with the mutex held and must not call Release or make another hold, since both
  // lock the same mutex.
  if (auto first = std::exchange(Hold().onHeld, nullptr)) first();
  Hold().changed.wait(g, [&] { return !Hold().on || stopping; });
}

// The caller sets its stopping flag first. Passing through the mutex then ensures that a waiter
// has either not yet tested the flag or is already asleep, so the notification cannot fall between
// its test and its sleep and be lost.
void CDecodeHold::WakeHeld() {
  { std::lock_guard<std::mutex> g(Hold().mutex); }
  Hold().changed.notify_all();
}

// Helper threads that prepare the next items of a batch, so several photos
// decode at once; the decode thread still admits and inserts them one at a
// time and in order. An item is prepared at most once here and is never
// touched again after Settle.
class CPrepareAhead {
 public:
  CPrepareAhead(int helpers, bool (*cancelled)(const void*), const CDecodeThread* owner)
      : cancelled_(cancelled), owner_(owner) {
    for (int i = 0; i < helpers; ++i) {
      helpers_.push_back(std::make_unique<Helper>(*this));
      if (!helpers_.back()->StartThread(ETP_IDLE)) {
        helpers_.pop_back();
        break;
      }
    }
  }

  ~CPrepareAhead() {
    {
      std::lock_guard<std::mutex> g(mutex_);
      stop_ = true;
      queue_.clear();
    }
    wake_.notify_all();
    helpers_.clear();
  }

  int Helpers() const { return static_cast<int>(helpers_.size()); }

  // Successive steps of a batch ask for overlapping items. With two helpers, item 0 queues 1 and
  // 2, and item 1 then asks for 2 and 3; seen_ keeps 2 from being queued twice.
  void Queue(CElementObject* item, uint32_t generation) {
    {
      std::lock_guard<std::mutex> g(mutex_);
      if (stop_ || Holds(seen_, item)) return;
      seen_.push_back(item);
      queue_.push_back({item, generation});
    }
    wake_.notify_one();
  }

  // Gives the caller sole use of the item. A job still waiting is withdrawn, a running one is
  // waited for, and the item is then forgotten, since a later item may be allocated at the same
  // address and would otherwise be taken for seen.
  void Settle(CElementObject* item) {
    std::unique_lock<std::mutex> g(mutex_);
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.item == item; }),
                 queue_.end());
    settled_.wait(g, [&] { return !Holds(running_, item); });
    Drop(seen_, item);
  }

 private:
  struct Job {
    CElementObject* item;
    uint32_t generation;
  };

  class Helper : public CElementThread {
   public:
    explicit Helper(CPrepareAhead& pool) : pool_(pool) {}
    ~Helper() override { WaitForThreadExit(); }
    unsigned Execute() override { return pool_.Run(); }

   private:
    CPrepareAhead& pool_;
  };

  unsigned Run() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> g(mutex_);
        wake_.wait(g, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return 0;
        job = queue_.front();
        queue_.pop_front();
        // Entered under the same lock that removes the job from the queue; otherwise Settle could
        // find the item in neither place and return while it is being prepared.
        running_.push_back(job.item);
      }
      {
        const CancelTicket ticket{owner_, job.generation};
        CDecodeCancelScope scope(cancelled_, &ticket);
        // Runs without the mutex, so helpers can decode at the same time. The result is not kept:
        // the decode thread checks again in Prepared and retries if needed.
        if (!cancelled_(&ticket) && !job.item->InitializeOK()) job.item->Initialize();
      }
      {
        std::lock_guard<std::mutex> g(mutex_);
        Drop(running_, job.item);
      }
      settled_.notify_all();
    }
  }

  bool (*cancelled_)(const void*);
  const CDecodeThread* owner_;
  std::mutex mutex_;
  std::condition_variable wake_, settled_;
  std::deque<Job> queue_;
  std::vector<CElementObject*> running_;
  std::vector<CElementObject*> seen_;  // queued or running, not yet settled
  bool stop_ = false;
  std::vector<std::unique_ptr<Helper>> helpers_;
};

bool CDecodeThread::Cancelled(const void* ticket) {
  const auto* t = static_cast<const CancelTicket*>(ticket);
  return !t->thread->Live(t->generation);
}

void CDecodeThread::Settle(CElementObject* item) {
  if (ahead_ && item) ahead_->Settle(item);
}

// Both ends are included, and from > to deletes nothing. Each item is settled first because a
// helper may still be working on it.
void CDecodeThread::DeleteRange(CElementObject** items, int from, int to) {
  for (int i = from; i <= to; ++i) {
    Settle(items[i]);
    delete items[i];
    items[i] = nullptr;
  }
}

void CDecodeThread::PrepareAhead(CElementObject** items, int from, int step, int end, uint32_t gen) {
  const int helpers = list_->PrepareHelpers();
  if (helpers <= 0) return;
  if (!ahead_) ahead_ = std::make_unique<CPrepareAhead>(helpers, &CDecodeThread::Cancelled, this);
  // Queues up to one item per helper beyond the current one, in the direction the batch runs. With
  // two helpers, from 0, step 1 and end 5 take items 1 and 2; from 4, step -1 and end -1 take 3
  // and 2.
  for (int i = from + step, n = 0; n < ahead_->Helpers() && (step > 0 ? i < end : i > end); i += step, ++n)
    if (items[i]) ahead_->Queue(items[i], gen);
}

CDecodeThread::CDecodeThread(CClipList* list) : list_(list) { StartThread(ETP_IDLE); }

CDecodeThread::~CDecodeThread() {
  // Set before the rest so that a running decode finds itself cancelled and a held thread can
  // leave its wait and reach the stop message.
  stopping_ = true;
  CDecodeHold::WakeHeld();
  tagOrvoMsg quit{DecodeStop, 0, 0, 0};
  queue_.Push_Event(&quit);
  WaitForThreadExit();
  // Messages pushed behind the stop message are freed here.
  while (queue_.Count() > 0) {
    tagOrvoMsg m;
    queue_.Wait_Event(m);
    Discard(m);
  }
  // Goes after the drain, as Discard still settles items through the pool.
  ahead_.reset();
}

bool CDecodeThread::Live(uint32_t generation) const {
  return !stopping_.load() && generation == list_->Generation();
}

void CDecodeThread::Push(const tagOrvoMsg& msg) {
  tagOrvoMsg m = msg;
  queue_.Push_Event(&m);
}

// Nothing is removed from the queue. Messages packed with the old number fail Live when the worker
// reaches them, and a decode under way sees the change through Cancelled.
void CDecodeThread::CancelLoad() { list_->generation_.fetch_add(1); }

void CDecodeThread::AddElementObject(CElementObject* item) {
  // Opened before the push, because the worker may finish the message, and close the ticket,
  // before Push returns.
  list_->BeginTicket(item);
  Push({DecodeAddOne, reinterpret_cast<intptr_t>(item), 0, Pack(list_->Generation(), 0)});
}

void CDecodeThread::AddElementObjects(CElementObject** items, int n) {
  list_->BeginTicket(items);
  Push({DecodeAddBatch, reinterpret_cast<intptr_t>(items), n, Pack(list_->Generation(), 0)});
}

void CDecodeThread::InsertElementObject(int index, CElementObject* item) {
  list_->BeginTicket(item);
  Push({DecodeInsertOne, reinterpret_cast<intptr_t>(item), index, Pack(list_->Generation(), 0)});
}

void CDecodeThread::InsertElementObjects(int index, CElementObject** items, int n) {
  list_->BeginTicket(items);
  // param2 holds the count and the next index to load, param3 the generation and the place to
  // insert. The batch starts at n - 1 and runs down to 0: three items start as Pack(3, 2).
  Push({DecodeInsertBatch, reinterpret_cast<intptr_t>(items), Pack(static_cast<uint32_t>(n), n - 1),
        Pack(list_->Generation(), index)});
}

unsigned CDecodeThread::Execute() {
  for (;;) {
    tagOrvoMsg m;
    queue_.Wait_Event(m);
    if (m.id != DecodeStop) CDecodeHold::WaitWhileHeld(stopping_);
    switch (m.id) {
      case DecodeStop: return 0;
      case DecodeAddOne: _AddElementObject(m); break;
      case DecodeAddBatch: _AddElementObjects(m); break;
      case DecodeInsertOne: _InsertElementObject(m); break;
      case DecodeInsertBatch: _InsertElementObjects(m); break;
      default: break;
    }
  }
}

bool CDecodeThread::Prepared(CElementObject* item) { return item->InitializeOK() || item->Initialize(); }

bool CDecodeThread::Accepted(CElementObject* item) { return Prepared(item) && list_->ObjectValidate(item); }

// A waiting poster, and the load-complete event once nothing else is
// pending, are released last, when the load has been fully reported.
void CDecodeThread::Finish(const void* key) {
  list_->EndLoadAll();
  list_->FinishTicket(key);
}

// Frees what an unhandled message owns. A batch may already be partly done: an adding batch still
// owns its next index up to the end, an inserting one 0 up to its next index. Unlike Finish, this
// does not call EndLoadAll.
void CDecodeThread::Discard(const tagOrvoMsg& m) {
  auto* key = reinterpret_cast<const void*>(m.param1);
  switch (m.id) {
    case DecodeAddOne:
    case DecodeInsertOne:
      Settle(reinterpret_cast<CElementObject*>(m.param1));
      delete reinterpret_cast<CElementObject*>(m.param1);
      break;
    case DecodeAddBatch: {
      auto** items = reinterpret_cast<CElementObject**>(m.param1);
      if (items) DeleteRange(items, Low32(m.param3), static_cast<int>(m.param2) - 1);
      FreeLocalMemory(items);
      break;
    }
    case DecodeInsertBatch: {
      auto** items = reinterpret_cast<CElementObject**>(m.param1);
      if (items) DeleteRange(items, 0, Low32(m.param2));
      FreeLocalMemory(items);
      break;
    }
    default: return;
  }
  list_->FinishTicket(key);
}

// Takes over the item: it ends up in the list or is deleted on every path. Refused lets a batch go
// on to its next item, while Stop ends the batch. A null item in a live load counts as refused.
CDecodeThread::Outcome CDecodeThread::LoadOne(CElementObject* item, int index, uint32_t gen, int percent,
                                              bool batchInsert, int* position) {
  Settle(item);
  bool accepted = false;
  if (item) {
    const CancelTicket ticket{this, gen};
    CDecodeCancelScope scope(&CDecodeThread::Cancelled, &ticket);
    accepted = Accepted(item);
  }
  if (!Live(gen)) {
    // Cleared or stopping meanwhile: a decode given up is no failure.
    delete item;
    return Outcome::Stop;
  }
  if (!accepted) {
    list_->FailedLoad(item ? item->GetCaption() : nullptr);
    delete item;
    return Outcome::Refused;
  }
  const std::u16string caption = CaptionOf(item);
  // The generation is handed over too, since the load can be cancelled after the Live test above.
  switch (list_->InsertPrepared(item, index, gen, position, batchInsert)) {
    case CClipList::InsertResult::Inserted:
      list_->SucceedLoad(caption.c_str(), *position, percent);
      return Outcome::Loaded;
    case CClipList::InsertResult::Limit:
      list_->FailedLoad(caption.c_str());
      delete item;
      return Outcome::Stop;
    case CClipList::InsertResult::Stale:
      break;
  }
  delete item;
  return Outcome::Stop;
}

void CDecodeThread::LoadSingle(const tagOrvoMsg& m, int index, bool announce) {
  auto* item = reinterpret_cast<CElementObject*>(m.param1);
  if (!Live(GenerationOf(m))) {
    delete item;
  } else if (item) {
    if (announce) list_->BeginLoad(item->GetCaption());
    int position = 0;
    LoadOne(item, index, GenerationOf(m), 100, false, &position);
  }
  Finish(item);
}

void CDecodeThread::_AddElementObject(const tagOrvoMsg& m) { LoadSingle(m, -1, false); }

void CDecodeThread::_InsertElementObject(const tagOrvoMsg& m) { LoadSingle(m, static_cast<int>(m.param2), true); }

void CDecodeThread::_AddElementObjects(const tagOrvoMsg& m) {
  auto** items = reinterpret_cast<CElementObject**>(m.param1);
  const int n = static_cast<int>(m.param2);
  const int k = Low32(m.param3);
  const uint32_t gen = GenerationOf(m);
  auto endBatch = [&](int firstLeft) {
    if (items) DeleteRange(items, firstLeft, n - 1);
    FreeLocalMemory(items);
    Finish(items);
  };
  if (!items || !Live(gen) || k >= n || k < 0) return endBatch(k < 0 ? 0 : k);
  PrepareAhead(items, k, 1, n, gen);
  CElementObject* item = std::exchange(items[k], nullptr);
  list_->BeginLoad(item ? item->GetCaption() : nullptr);
  int position = 0;
  if (LoadOne(item, -1, gen, (k + 1) * 100 / n, false, &position) == Outcome::Stop) return endBatch(k + 1);
  if (k + 1 < n && Live(gen)) {
    // Back of the queue: messages posted meanwhile run between two items.
    Push({DecodeAddBatch, m.param1, n, Pack(gen, k + 1)});
    return;
  }
  endBatch(k + 1);
}

void CDecodeThread::_InsertElementObjects(const tagOrvoMsg& m) {
  auto** items = reinterpret_cast<CElementObject**>(m.param1);
  const int k = Low32(m.param2);
  const int n = High32(m.param2);
  int index = Low32(m.param3);
  const uint32_t gen = GenerationOf(m);
  auto endBatch = [&](int lastLeft) {
    if (items) DeleteRange(items, 0, lastLeft);
    FreeLocalMemory(items);
    Finish(items);
  };
  if (!items || !Live(gen) || k < 0 || k >= n) return endBatch(k < n ? k : n - 1);
  PrepareAhead(items, k, -1, -1, gen);
  CElementObject* item = std::exchange(items[k], nullptr);
  list_->BeginLoad(item ? item->GetCaption() : nullptr);
  int position = 0;
  // The percentage counts up while k runs down: with n = 4, k = 3 reports 25 and k = 0 reports
  // 100. The item loaded next stands before this one in the array, so it takes this one's reported
  // position; after a refusal the old index stays.
  switch (LoadOne(item, index, gen, (n - k) * 100 / n, true, &position)) {
    case Outcome::Loaded: index = position; break;  // the rest of the batch follows it
    case Outcome::Refused: break;
    case Outcome::Stop: return endBatch(k - 1);
  }
  if (k - 1 >= 0 && Live(gen)) {
    Push({DecodeInsertBatch, m.param1, Pack(static_cast<uint32_t>(n), k - 1), Pack(gen, index)});
    return;
  }
  endBatch(k - 1);
}
