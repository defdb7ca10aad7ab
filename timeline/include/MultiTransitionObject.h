#pragma once
// The media element of the timeline: a multi-clip element that also carries
// the transition into the next media element of its track. Its out time is
// kept within its own length and its neighbours' (see SetTransitionOutTime).
#include <atomic>
#include <cstdint>

#include "MultiClipObject.h"

class CClipList;
class CQVMemoryStream;

// 2 s: the out time a transition gets when it is chosen for an element
// that has none yet.
constexpr int64_t kDefaultTransitionOutTime = 20000000;

class QV_API CMultiTransitionObject : public CMultiClipObject {
 public:
  // list: the media track that holds (or will hold) the element, used to
  // find its neighbours; may be null.
  CMultiTransitionObject(const WCHAR* path, CClipList* list);
  CMultiTransitionObject(unsigned argb, CClipList* list);
  // An element about to be read from a stream.
  explicit CMultiTransitionObject(CClipList* list);
  ~CMultiTransitionObject() override;

  // The multi-clip record followed by the "Transition Object" tail: id and
  // out time.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  // An element never gets shorter than its incoming transition; a length
  // that leaves less than both transitions shortens the outgoing one.
  void SetTrackLength(int64_t length) override;
  // The same rule for the trimmed span; nothing happens unless start < end.
  void SetCropTime(int64_t start, int64_t end) override;

  // Added operations, in slot order.
  // Clamped to [0, the next element's GetMaxTransitionInTime()] and to this
  // element's length minus its incoming transition; always true.
  virtual bool SetTransitionOutTime(int64_t time);
  virtual int64_t GetTransitionOutTime();
  // How much of this element an incoming transition may take: its length
  // minus its own out time.
  virtual int64_t GetMaxTransitionInTime();
  virtual unsigned GetTransitionID();
  // Always true. A non-zero id on an element without out time gives it
  // kDefaultTransitionOutTime (clamped).
  virtual bool SetTransitionID(unsigned id);

 private:
  friend class CTransitionClipList;
  // SetTransitionOutTime's clamp with the neighbours already known (the
  // track walks its elements in one pass this way).
  void ClampOutTime(int64_t time, int64_t prevOut, CMultiTransitionObject* next);
  int64_t PreviousOutTime();
  // The span an element may take given its transitions; may lower the out
  // time.
  int64_t FitSpan(int64_t span);

  std::atomic<unsigned> transitionId_{0};
  std::atomic<int64_t> outTime_{0};
  CClipList* list_;
};
