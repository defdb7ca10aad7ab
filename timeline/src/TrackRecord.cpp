/*
 * Reads and writes a track's elements as one list record. A read collects the new elements in a
 * RecordElements, which deletes them if anything fails, and passes them to the list's queue only
 * after the last one has been read. ReadIntoList joins these two halves, while ReadPlaced adds a
 * bound on times for elements that carry their own position.
 */
#include "TrackRecord.h"

#include "Basekit.h"
#include "RecordFields.h"
#include "qvlog.h"

namespace timeline {

void RecordElements::Free() {
  for (CElementObject* item : items_) delete item;
  items_.clear();
}

void RecordElements::HandTo(CClipList& list, bool wait) {
  const int n = Count();
  if (n < 1) {
    list.SetCompleteLoad();
    return;
  }
  auto** array = static_cast<CElementObject**>(GetLocalMemory(n * static_cast<int>(sizeof(void*))));
  if (!array) {
    OrvoPrintfTextA("Failed to Malloc memory(%d)", n * static_cast<int>(sizeof(void*)));
    Free();
    list.SetCompleteLoad();
    return;
  }
  for (int i = 0; i < n; ++i) array[i] = items_[i];
  // Emptied without deleting: the pointers now travel in array, and the destructor's Free would
  // otherwise delete them a second time.
  items_.clear();
  list.AddObjects(array, n, wait);
}

CElementObject* ReadNew(CElementObject* item, CQVMemoryStream* s) {
  if (item && item->ReadFromStream(s)) return item;
  delete item;
  return nullptr;
}

CElementObject* ReadPlaced(CElementObject* item, CQVMemoryStream* s, void (*complete)(CElementObject*)) {
  item = ReadNew(item, s);
  if (!item) return nullptr;
  if (complete) complete(item);
  // Both ends are inclusive and negative times pass. With start and length each at most
  // 864,000,000,000 units, their sum stays at or below 1,728,000,000,000, far from the int64
  // limit.
  const auto sane = [](int64_t t) { return t >= -kMaxPlacedTime && t <= kMaxPlacedTime; };
  if (sane(item->GetTrackStart()) && sane(item->GetTrackLength())) return item;
  delete item;
  return nullptr;
}

bool ReadListRecord(CQVMemoryStream* s, std::u16string_view tag, int cap, const ReadElementFn& read,
                    RecordElements& out) {
  if (!s) return false;
  const int start = s->Tell();
  int32_t count = 0;
  if (!ReadTag(s, tag)) return false;
  // Every element record takes bytes, so a count beyond the bytes left (or
  // the track's cap) is damage, refused before anything is built.
  bool ok = ReadI32(s, count) && count <= cap && count <= BytesLeft(s);
  for (int i = 0; ok && i < count; ++i) {
    CElementObject* item = read(s);
    if (item) out.Add(item);
    ok = item != nullptr;
  }
  if (!ok) {
    out.Free();
    s->Seek(start, QVSeekBegin);
  }
  return ok;
}

bool ReadIntoList(CClipList& list, CQVMemoryStream* s, std::u16string_view tag, const ReadElementFn& read,
                  bool replace) {
  RecordElements items;
  if (!ReadListRecord(s, tag, list.GetMaxCaps(), read, items)) return false;
  if (replace) list.Clear(true);
  items.HandTo(list, false);
  return true;
}

bool WriteListRecord(CQVMemoryStream* s, std::u16string_view tag, CClipList& list, const WriteElementFn& write) {
  if (!s) return false;
  list.BeginUpdateItem();
  const int n = list.GetCount();
  bool ok = WriteTag(s, tag) && WriteI32(s, n);
  // A failed element ends the loop but not the function, so EndUpdateItem still runs and the lock
  // is released.
  for (int i = 0; ok && i < n; ++i) {
    CElementObject* item = list.GetObjectW(i);
    ok = write ? write(s, item) : item->WriteToStream(s);
  }
  list.EndUpdateItem();
  return ok;
}

}  // namespace timeline
