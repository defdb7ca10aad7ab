// The iterator, the observer base and the sort of the clip list.
#include <algorithm>

#include "ClipList.h"

// ---- COrvoIterator ----

bool COrvoIterator::IsDone(int end) {
  CriticalSectionLock lk(&list_->lock_);
  const int count = list_->count_;
  if (end < 0) end = count;
  return position_ < end && position_ < count;
}

CElementObject* COrvoIterator::CurrentObject() { return list_->elements_[position_]; }

// ---- CListObserver ----

CListObserver::CListObserver() = default;

CListObserver::~CListObserver() { DetachFromSubjects(); }

void CListObserver::DetachFromSubjects() {
  std::vector<CClipList*> subjects;
  {
    std::lock_guard<std::mutex> lk(mutex_);
    subjects.assign(subjects_, subjects_ + subjectCount_);
    subjectCount_ = 0;
  }
  for (CClipList* list : subjects) list->DeleteObserver(this);
}

void CListObserver::AddSubject(CClipList* list) {
  if (!list) return;
  std::lock_guard<std::mutex> lk(mutex_);
  if (subjectCount_ >= kMaxSubjects || std::find(subjects_, subjects_ + subjectCount_, list) != subjects_ + subjectCount_)
    return;
  subjects_[subjectCount_++] = list;
}

void CListObserver::DeleteSubject(CClipList* list) {
  std::lock_guard<std::mutex> lk(mutex_);
  CClipList** end = subjects_ + subjectCount_;
  CClipList** it = std::find(subjects_, end, list);
  if (it == end) return;
  std::copy(it + 1, end, it);
  subjects_[--subjectCount_] = nullptr;
}

int CListObserver::GetSubjectCount() const {
  std::lock_guard<std::mutex> lk(mutex_);
  return subjectCount_;
}

// ---- CSortArith ----

void CSortArith::Sort(CompareType type, SortDirection direction) {
  type_ = type;
  direction_ = direction;
  if (!list_ || list_->GetCount() < 2) return;
  QuickSort(list_, 0, list_->GetCount() - 1);
}

void CSortArith::QuickSort(CClipList* list, int lo, int hi) {
  CElementObject** a = list->elements_;
  const bool ascending = direction_ == SortAscending;
  while (lo < hi) {
    // The middle item is the pivot, moved to lo, so that sorted and
    // reverse-sorted lists cost n log n rather than n squared.
    std::swap(a[lo], a[lo + (hi - lo) / 2]);
    CElementObject* pivot = a[lo];
    int i = lo, j = hi;
    // The pivot's slot is the hole that the scans fill from either side.
    for (;;) {
      if (ascending) {
        while (j > i && Cmp(a[j], pivot) > 0) --j;
      } else {
        while (j > i && Cmp(a[j], pivot) < 0) --j;
      }
      if (i >= j) break;
      a[i++] = a[j];
      if (ascending) {
        while (i < j && Cmp(a[i], pivot) < 0) ++i;
      } else {
        while (i < j && Cmp(a[i], pivot) > 0) ++i;
      }
      if (i >= j) break;
      a[j--] = a[i];
      if (i >= j) break;
    }
    a[i] = pivot;
    // Recurse into the smaller side, loop on the larger one.
    if (i - lo < hi - i) {
      QuickSort(list, lo, i - 1);
      lo = i + 1;
    } else {
      QuickSort(list, i + 1, hi);
      hi = i - 1;
    }
  }
}
