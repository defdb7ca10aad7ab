#include "MultiTransitionObject.h"

#include <algorithm>

#include "ClipList.h"
#include "RecordFields.h"

namespace {
constexpr char16_t kTransitionTag[] = u"Transition Object";
static_assert(sizeof(kTransitionTag) == 36);

CMultiTransitionObject* AsMedia(CElementObject* element) { return dynamic_cast<CMultiTransitionObject*>(element); }
}  // namespace

CMultiTransitionObject::CMultiTransitionObject(const WCHAR* path, CClipList* list)
    : CMultiClipObject(path), list_(list) {}

CMultiTransitionObject::CMultiTransitionObject(unsigned argb, CClipList* list)
    : CMultiClipObject(argb), list_(list) {}

CMultiTransitionObject::CMultiTransitionObject(CClipList* list) : list_(list) {}

CMultiTransitionObject::~CMultiTransitionObject() = default;

bool CMultiTransitionObject::WriteToStream(CQVMemoryStream* s) {
  if (!s || !CMultiClipObject::WriteToStream(s)) return false;
  return timeline::WriteTag(s, kTransitionTag) && timeline::WriteI32(s, static_cast<int32_t>(transitionId_.load())) &&
         timeline::WriteI64(s, outTime_.load());
}

bool CMultiTransitionObject::ReadFromStream(CQVMemoryStream* s) {
  if (!s) return false;
  const int start = s->Tell();
  // A damaged clip part would leave the tail unfindable: the element fails
  // as a whole, and the caller drops it.
  if (!CMultiClipObject::ReadFromStream(s)) return false;
  uint32_t id = 0;
  int64_t out = 0;
  if (!timeline::ReadTag(s, kTransitionTag) || !timeline::ReadU32(s, id) || !timeline::ReadI64(s, out)) {
    s->Seek(start, QVSeekBegin);
    return false;
  }
  // Stored values are taken as they are (only held to the stored-time
  // bound); the clamps apply when next set.
  transitionId_ = id;
  outTime_ = ClampStoredTime(out);
  return true;
}

int64_t CMultiTransitionObject::PreviousOutTime() {
  if (!list_) return 0;
  CMultiTransitionObject* prev = AsMedia(list_->GetPrevousObject(this));
  return prev ? prev->GetTransitionOutTime() : 0;
}

int64_t CMultiTransitionObject::FitSpan(int64_t span) {
  if (!list_) return span;
  const int64_t prevOut = PreviousOutTime();
  if (span > prevOut + outTime_.load()) return span;
  // Too short for both transitions: the outgoing one gives way first, and
  // the element never gets shorter than its incoming one.
  const int64_t out = span - prevOut;
  outTime_ = std::max<int64_t>(out, 0);
  return out < 0 ? prevOut : span;
}

void CMultiTransitionObject::SetTrackLength(int64_t length) { CMultiClipObject::SetTrackLength(FitSpan(length)); }

void CMultiTransitionObject::SetCropTime(int64_t start, int64_t end) {
  if (end <= start) return;
  CMultiClipObject::SetCropTime(start, start + FitSpan(end - start));
}

bool CMultiTransitionObject::SetTransitionOutTime(int64_t time) {
  ClampOutTime(time, PreviousOutTime(), list_ ? AsMedia(list_->GetNextObject(this)) : nullptr);
  return true;
}

void CMultiTransitionObject::ClampOutTime(int64_t time, int64_t prevOut, CMultiTransitionObject* next) {
  time = std::max<int64_t>(time, 0);
  if (next) time = std::min(time, next->GetMaxTransitionInTime());
  time = std::min(time, GetTrackLength() - prevOut);
  // Never below 0: a negative out time would open a gap after the element.
  outTime_ = std::max<int64_t>(time, 0);
}

int64_t CMultiTransitionObject::GetTransitionOutTime() { return outTime_.load(); }

int64_t CMultiTransitionObject::GetMaxTransitionInTime() { return GetTrackLength() - outTime_.load(); }

unsigned CMultiTransitionObject::GetTransitionID() { return transitionId_.load(); }

bool CMultiTransitionObject::SetTransitionID(unsigned id) {
  transitionId_ = id;
  if (id != 0 && outTime_.load() == 0) SetTransitionOutTime(kDefaultTransitionOutTime);
  return true;
}
