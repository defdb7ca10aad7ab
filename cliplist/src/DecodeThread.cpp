#include "DecodeThread.h"

#include <string>
#include <utility>

#include "Basekit.h"
#include "ClipList.h"
#include "qvlog.h"

namespace {

uint32_t GenerationOf(const tagOrvoMsg& m) { return static_cast<uint32_t>(static_cast<uint64_t>(m.param3) >> 32); }
int32_t Low32(intptr_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu); }
int32_t High32(intptr_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v) >> 32); }
intptr_t Pack(uint32_t high, int32_t low) {
  return static_cast<intptr_t>((static_cast<uint64_t>(high) << 32) | static_cast<uint32_t>(low));
}

// Once an item is in the list another thread may delete it at any time, so
// its caption is copied while the item is still ours.
std::u16string CaptionOf(CElementObject* item) {
  const WCHAR* c = item->GetCaption();
  return c ? std::u16string(c) : std::u16string();
}

void DeleteRange(CElementObject** items, int from, int to) {
  for (int i = from; i <= to; ++i) {
    delete items[i];
    items[i] = nullptr;
  }
}

}  // namespace

CDecodeThread::CDecodeThread(CClipList* list) : list_(list) { StartThread(ETP_IDLE); }

CDecodeThread::~CDecodeThread() {
  stopping_ = true;
  tagOrvoMsg quit{DecodeStop, 0, 0, 0};
  queue_.Push_Event(&quit);
  WaitForThreadExit();
  // Messages pushed behind the stop message are freed here.
  while (queue_.Count() > 0) {
    tagOrvoMsg m;
    queue_.Wait_Event(m);
    Discard(m);
  }
}

bool CDecodeThread::Live(uint32_t generation) const {
  return !stopping_.load() && generation == list_->Generation();
}

void CDecodeThread::Push(const tagOrvoMsg& msg) {
  tagOrvoMsg m = msg;
  queue_.Push_Event(&m);
}

void CDecodeThread::CancelLoad() { list_->generation_.fetch_add(1); }

void CDecodeThread::AddElementObject(CElementObject* item) {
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
  Push({DecodeInsertBatch, reinterpret_cast<intptr_t>(items), Pack(static_cast<uint32_t>(n), n - 1),
        Pack(list_->Generation(), index)});
}

unsigned CDecodeThread::Execute() {
  for (;;) {
    tagOrvoMsg m;
    queue_.Wait_Event(m);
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

void CDecodeThread::Discard(const tagOrvoMsg& m) {
  auto* key = reinterpret_cast<const void*>(m.param1);
  switch (m.id) {
    case DecodeAddOne:
    case DecodeInsertOne: delete reinterpret_cast<CElementObject*>(m.param1); break;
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

CDecodeThread::Outcome CDecodeThread::LoadOne(CElementObject* item, int index, uint32_t gen, int percent,
                                              bool batchInsert, int* position) {
  if (!item || !Accepted(item)) {
    list_->FailedLoad(item ? item->GetCaption() : nullptr);
    delete item;
    return Outcome::Refused;
  }
  const std::u16string caption = CaptionOf(item);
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
  CElementObject* item = std::exchange(items[k], nullptr);
  list_->BeginLoad(item ? item->GetCaption() : nullptr);
  int position = 0;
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
