// The media track: makes, admits, stores and re-clamps media elements.
#include "MultiTransitionObject.h"
#include "TimeLineList.h"
#include "TrackRecord.h"
#include "qvlog.h"

namespace {
constexpr char16_t kMediaListTag[] = u"Transition Clip List";
// 20 characters and the closing null make 21 units of two bytes, which is 42. A changed tag text
// would make records already stored fail to read.
static_assert(sizeof(kMediaListTag) == 42);

constexpr int64_t kShortestMedia = 10000000;  // 1 s
constexpr int kSmallestSide = 2;
constexpr int kLargestSide = 8192;

// Runs an edit and the clamp under the track lock, so no other thread sees
// the track between the two.
template <typename Edit>
void EditAndClamp(CTransitionClipList* list, Edit edit) {
  // The lock has to nest, because ClampTransitions takes it again while it is held here.
  list->BeginUpdateItem();
  edit();
  list->ClampTransitions();
  list->EndUpdateItem();
}

// Makes the reader for one media element. It keeps the bare list pointer, so it must not outlive
// the list.
timeline::ReadElementFn MediaReader(CTransitionClipList* list) {
  return [list](CQVMemoryStream* in) { return timeline::ReadNew(new CMultiTransitionObject(list), in); };
}
}  // namespace

CTransitionClipList::CTransitionClipList() : CClipList(512) { PrepareSideBySide(); }

// Loading is stopped while this is still a CTransitionClipList; once the base destructor runs,
// virtual calls no longer reach the overrides of this class.
CTransitionClipList::~CTransitionClipList() { StopLoading(); }

CElementObject* CTransitionClipList::GetElementObject(unsigned argb) { return new CMultiTransitionObject(argb, this); }

CElementObject* CTransitionClipList::GetElementObject(const WCHAR* path, WCHAR* caption) {
  return path && *path ? new CMultiTransitionObject(path, this) : nullptr;
}

// An item that is no CClipObject is refused silently, the other refusals are logged with the file
// name. The limits themselves are allowed: a length of exactly 10000000 passes, and so do sides of
// 2 and 8192, while 1 and 8193 fail.
bool CTransitionClipList::ObjectValidate(CElementObject* item) {
  auto* clip = dynamic_cast<CClipObject*>(item);
  if (!clip) return false;
  const WCHAR* name = clip->GetFileName();
  if (!clip->VideoStreamExist()) {
    OrvoPrintfTextA("File(%ls) don't exist video stream.", name);
    return false;
  }
  const int64_t length = clip->GetActualLength();
  if (length < kShortestMedia) {
    OrvoPrintfTextA("File(%ls) is too short(%I64d)", name, length);
    return false;
  }
  const int w = clip->GetVideoWidth(), h = clip->GetVideoHeight();
  if (w < kSmallestSide || h < kSmallestSide) {
    OrvoPrintfTextA("File(%ls) video size(%dx%d) too short", name, w, h);
    return false;
  }
  if (w > kLargestSide || h > kLargestSide) {
    OrvoPrintfTextA("File(%ls) video size(%dx%d) too big", name, w, h);
    return false;
  }
  return true;
}

// Nothing is fetched here; SucceedLoad reads the size when the element at index 0 has loaded.
void CTransitionClipList::SetFrameSize(int width, int height) {
  frameWidth_ = width;
  frameHeight_ = height;
}

// Goes from left to right because each clamp needs the final out time of the element before. Of
// three media elements, the first is clamped with a previous out time of 0 and the last with a
// null neighbour, since media(3) lies past the end.
void CTransitionClipList::ClampTransitions() {
  BeginUpdateItem();
  const int n = GetCount();
  CElementObject** items = Elements();
  auto media = [&](int i) { return i < n ? dynamic_cast<CMultiTransitionObject*>(items[i]) : nullptr; };
  // Negative out times (only a stored record can hold them) go first, so
  // that the forward pass sees every neighbour at 0 or above.
  for (int i = 0; i < n; ++i) {
    CMultiTransitionObject* m = media(i);
    if (m && m->GetTransitionOutTime() < 0) m->ClampOutTime(0, 0, nullptr);
  }
  int64_t prevOut = 0;
  for (int i = 0; i < n; ++i) {
    CMultiTransitionObject* m = media(i);
    if (!m) {
      // An item of another type breaks the chain, so the element after it starts again from 0.
      prevOut = 0;
      continue;
    }
    m->ClampOutTime(m->GetTransitionOutTime(), prevOut, media(i + 1));
    // Read back instead of reusing the value passed in, as the clamp may have changed it.
    prevOut = m->GetTransitionOutTime();
  }
  EndUpdateItem();
}

int CTransitionClipList::UpdateObject(int index, CElementObject* item) {
  int result = index;
  // EditAndClamp returns nothing, so the index comes out through the captured result.
  EditAndClamp(this, [&] { result = CClipList::UpdateObject(index, item); });
  return result;
}

void CTransitionClipList::ExchangeObject(int a, int b) {
  EditAndClamp(this, [&] { CClipList::ExchangeObject(a, b); });
}

void CTransitionClipList::MovedSelected(int target) {
  EditAndClamp(this, [&] { CClipList::MovedSelected(target); });
}

void CTransitionClipList::MoveClip(int from, int to) {
  EditAndClamp(this, [&] { CClipList::MoveClip(from, to); });
}

// The elements on both sides of the gap become neighbours, and their transitions must fit each
// other before the lock is released.
void CTransitionClipList::DeleteObject(int index) {
  EditAndClamp(this, [&] { CClipList::DeleteObject(index); });
}

void CTransitionClipList::DeleteSelected() {
  EditAndClamp(this, [&] { CClipList::DeleteSelected(); });
}

void CTransitionClipList::SortBy(CompareType type, SortDirection direction) {
  EditAndClamp(this, [&] { CClipList::SortBy(type, direction); });
}

void CTransitionClipList::SucceedLoad(const WCHAR* caption, int index, int percent) {
  // A new neighbour may be shorter than the transitions around it.
  ClampTransitions();
  // Only the first element's picture is fetched early. The lock is held so that the element can't
  // be removed between the lookup and the call.
  if (index == 0) {
    BeginUpdateItem();
    if (auto* first = GetCount() > 0 ? dynamic_cast<CClipObject*>(Elements()[0]) : nullptr)
      first->PrefetchPicture(frameWidth_.load(), frameHeight_.load());
    EndUpdateItem();
  }
  CClipList::SucceedLoad(caption, index, percent);
}

// Leaves the track as it is: the new elements stay in out until the caller hands them to the list.
// ReadFromStream, in contrast, replaces the track's content at once.
bool CTransitionClipList::ReadElements(CQVMemoryStream* s, timeline::RecordElements& out) {
  return timeline::ReadListRecord(s, kMediaListTag, GetMaxCaps(), MediaReader(this), out);
}

bool CTransitionClipList::ReadFromStream(CQVMemoryStream* s) {
  return timeline::ReadIntoList(*this, s, kMediaListTag, MediaReader(this), true);
}

bool CTransitionClipList::WriteToStream(CQVMemoryStream* s) {
  return timeline::WriteListRecord(s, kMediaListTag, *this);
}
