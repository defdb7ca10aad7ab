// The music track: sound items that close their gaps as items come and go.
#include <algorithm>
#include <atomic>

#include "ClipObject.h"
#include "TimeLineList.h"
#include "TrackRecord.h"
#include "qvlog.h"

namespace {
constexpr char16_t kMusicListTag[] = u"Music Object List";
static_assert(sizeof(kMusicListTag) == 36);

constexpr int64_t kShortestMusic = 1000000;  // 0.1 s

// A music item read from a project: its stored track start is where the
// user (or a narration recording) put it, so the insert leaves it there.
// The mark lives in the item, so it cannot outlast it.
class StoredMusicClip final : public CClipObject {
 public:
  // True once: the first insert of the item.
  bool TakeStoredStart() { return keepStart_.exchange(false); }

 private:
  std::atomic<bool> keepStart_{true};
};

CElementObject* ReadMusic(CQVMemoryStream* in) { return timeline::ReadNew(new StoredMusicClip, in); }
}  // namespace

CMusicList::CMusicList() : CClipList(512) {}

CMusicList::~CMusicList() { StopLoading(); }

CElementObject* CMusicList::GetElementObject(const WCHAR* path, WCHAR* caption) {
  return path && *path ? new CClipObject(path) : nullptr;
}

bool CMusicList::ObjectValidate(CElementObject* item) {
  auto* clip = dynamic_cast<CClipObject*>(item);
  if (!clip) return false;
  const WCHAR* name = clip->GetFileName();
  if (!clip->AudioStreamExist()) {
    OrvoPrintfTextA("File(%ls) don't exist audio stream.", name);
    return false;
  }
  const int64_t length = clip->GetActualLength();
  if (length < kShortestMusic) {
    OrvoPrintfTextA("Audio File(%ls) Too Short(%I64d)", name, length);
    return false;
  }
  clip->SetNeedVideo(false);
  return true;
}

void CMusicList::SucceedLoad(const WCHAR* caption, int index, int percent) {
  BeginUpdateItem();
  const int n = GetCount();
  CElementObject** items = Elements();
  auto* stored = index >= 0 && index < n ? dynamic_cast<StoredMusicClip*>(items[index]) : nullptr;
  if (index >= 0 && index < n && !(stored && stored->TakeStoredStart())) {
    CElementObject* added = items[index];
    const int64_t length = added->GetTrackLength();
    if (index > 0) added->SetTrackStart(items[index - 1]->GetTrackStart() + items[index - 1]->GetTrackLength());
    for (int i = index + 1; i < n; ++i) items[i]->SetTrackStart(items[i]->GetTrackStart() + length);
  }
  EndUpdateItem();
  CClipList::SucceedLoad(caption, index, percent);
}

// Deletes hold the track lock across the re-pack and the delete itself, so
// an insert from the decode thread cannot slip in between.
void CMusicList::DeleteObject(int index) {
  BeginUpdateItem();
  const int n = GetCount();
  CElementObject** items = Elements();
  if (index >= 0 && index < n) {
    const int64_t length = items[index]->GetTrackLength();
    for (int i = index + 1; i < n; ++i)
      items[i]->SetTrackStart(std::max<int64_t>(0, items[i]->GetTrackStart() - length));
  }
  CClipList::DeleteObject(index);
  EndUpdateItem();
}

void CMusicList::DeleteSelected() {
  BeginUpdateItem();
  const int n = GetCount();
  CElementObject** items = Elements();
  int64_t removed = 0;
  for (int i = 0; i < n; ++i) {
    if (items[i]->GetSelected())
      removed += items[i]->GetTrackLength();
    else
      items[i]->SetTrackStart(std::max<int64_t>(0, items[i]->GetTrackStart() - removed));
  }
  CClipList::DeleteSelected();
  EndUpdateItem();
}

bool CMusicList::ReadElements(CQVMemoryStream* s, timeline::RecordElements& out) {
  return timeline::ReadListRecord(s, kMusicListTag, GetMaxCaps(), ReadMusic, out);
}

bool CMusicList::ReadFromStream(CQVMemoryStream* s) {
  return timeline::ReadIntoList(*this, s, kMusicListTag, ReadMusic, true);
}

bool CMusicList::WriteToStream(CQVMemoryStream* s) {
  return timeline::WriteListRecord(s, kMusicListTag, *this);
}
