#pragma once
// The four tracks of a timeline document, each a clip list specialised by
// what it makes, accepts, holds and stores. Virtual slots are the clip
// list's; the overrides below fill them.
#include <atomic>

#include "ClipList.h"

class CTimeLineDoc;
namespace timeline {
class RecordElements;
}

// Media clips (CMultiTransitionObject). Keeps the transitions of
// neighbours within their lengths whenever elements arrive, leave or move.
class QV_API CTransitionClipList : public CClipList {
 public:
  static constexpr int kMaxCaps = 1024;

  CTransitionClipList();
  ~CTransitionClipList() override;

  // "Transition Clip List": count, then each element's record.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  int UpdateObject(int index, CElementObject* item) override;
  void ExchangeObject(int a, int b) override;
  void MovedSelected(int target) override;
  void MoveClip(int from, int to) override;
  void DeleteObject(int index) override;
  void DeleteSelected() override;
  void SortBy(CompareType type, SortDirection direction) override;
  // A video stream, at least 1 s, and a picture of 2 to 8192 pixels a side.
  bool ObjectValidate(CElementObject* item) override;
  int GetMaxCaps() override { return kMaxCaps; }
  int GetListType() override { return ClipListTransitionClips; }

  // Clamps every out time again, in track order, so that no transition
  // takes more of an element than its length leaves.
  void ClampTransitions();

  // The frame size the document makes: the first element's picture is
  // decoded for it as soon as the element has loaded, beside the loading
  // of the others, since the first frame will need it.
  void SetFrameSize(int width, int height);

 protected:
  using CClipList::GetElementObject;
  CElementObject* GetElementObject(unsigned argb) override;
  CElementObject* GetElementObject(const WCHAR* path, WCHAR* caption) override;
  void SucceedLoad(const WCHAR* caption, int index, int percent) override;

 private:
  friend class CTimeLineDoc;
  bool ReadElements(CQVMemoryStream* stream, timeline::RecordElements& out);

  std::atomic<int> frameWidth_{0}, frameHeight_{0};
};

// Music and narration items (CClipObject). Items inserted or deleted
// interactively move the items after them; items read from a project keep
// their stored starts.
class QV_API CMusicList : public CClipList {
 public:
  static constexpr int kMaxCaps = 256;

  CMusicList();
  ~CMusicList() override;

  // "Music Object List": count, then each item's clip record.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  void DeleteObject(int index) override;
  void DeleteSelected() override;
  // An audio stream of at least 0.1 s; accepted items decode sound only.
  bool ObjectValidate(CElementObject* item) override;
  int GetMaxCaps() override { return kMaxCaps; }
  int GetListType() override { return ClipListMusic; }

 protected:
  using CClipList::GetElementObject;
  CElementObject* GetElementObject(const WCHAR* path, WCHAR* caption) override;
  void SucceedLoad(const WCHAR* caption, int index, int percent) override;

 private:
  friend class CTimeLineDoc;
  bool ReadElements(CQVMemoryStream* stream, timeline::RecordElements& out);
};

// Text effects (CTextEffectContext), given ready-made by the document.
class QV_API CTextList : public CClipList {
 public:
  static constexpr int kMaxCaps = 1024;

  CTextList();
  ~CTextList() override;

  // "Text Object List": count, then each context's record. Reading appends.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  int GetMaxCaps() override { return kMaxCaps; }
  int GetListType() override { return ClipListTexts; }

 private:
  friend class CTimeLineDoc;
  bool ReadElements(CQVMemoryStream* stream, timeline::RecordElements& out);
};

// Decorations (CDecorateObject), given ready-made by the document.
class QV_API CDecorateList : public CClipList {
 public:
  static constexpr int kMaxCaps = 1024;

  CDecorateList();
  ~CDecorateList() override;

  // "Decorate List": count, then per item its DecorateType as int32 and its
  // "Decorate Object" record. Reading appends.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  int GetMaxCaps() override { return kMaxCaps; }
  int GetListType() override { return ClipListDecorations; }

 private:
  friend class CTimeLineDoc;
  bool ReadElements(CQVMemoryStream* stream, timeline::RecordElements& out);
};
