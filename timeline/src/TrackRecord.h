#pragma once
// The list records of the four tracks: a tag, an int32 count and the
// elements' own records. Reading builds every element before any of them
// reaches its list, so a damaged record changes no track.
#include <functional>
#include <string_view>
#include <vector>

#include "ClipList.h"

namespace timeline {

// Elements read from a list record, owned here until handed to their list.
class RecordElements {
 public:
  RecordElements() = default;
  ~RecordElements() { Free(); }
  RecordElements(const RecordElements&) = delete;
  RecordElements& operator=(const RecordElements&) = delete;

  void Add(CElementObject* item) { items_.push_back(item); }
  int Count() const { return static_cast<int>(items_.size()); }
  void Free();
  // Queues the elements for the list's decode thread (with wait, returns
  // once they are all in or refused), or marks the list loaded when there
  // are none.
  void HandTo(CClipList& list, bool wait);

 private:
  std::vector<CElementObject*> items_;
};

// Reads one element record and returns the new element, or null when the
// record fails (the stream then stands anywhere).
using ReadElementFn = std::function<CElementObject*(CQVMemoryStream*)>;

// The new element when it reads its own record; null (and freed) when not.
CElementObject* ReadNew(CElementObject* item, CQVMemoryStream* s);

// Far longer than any show a user can build: a caption or decoration
// placed or lasting beyond it comes from a damaged record.
constexpr int64_t kMaxPlacedTime = 24LL * 3600 * 10000000;

// ReadNew for elements placed freely on their track (captions,
// decorations): a start or length beyond kMaxPlacedTime fails the record.
// `complete`, when given, finishes the item before the bound is checked.
CElementObject* ReadPlaced(CElementObject* item, CQVMemoryStream* s, void (*complete)(CElementObject*) = nullptr);

// False, with the stream where it began and nothing kept, for a wrong tag,
// a count above cap or above the bytes left, or an element that fails.
bool ReadListRecord(CQVMemoryStream* s, std::u16string_view tag, int cap, const ReadElementFn& read,
                    RecordElements& out);

// A list's own ReadFromStream: the record read whole, then (replace: after
// the list was cleared) its elements queued for the decode thread.
bool ReadIntoList(CClipList& list, CQVMemoryStream* s, std::u16string_view tag, const ReadElementFn& read,
                  bool replace);

using WriteElementFn = std::function<bool(CQVMemoryStream*, CElementObject*)>;

// Writes the list under its lock, so the count matches the elements; each
// element's own record unless write says otherwise.
bool WriteListRecord(CQVMemoryStream* s, std::u16string_view tag, CClipList& list, const WriteElementFn& write = {});

}  // namespace timeline
