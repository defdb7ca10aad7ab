// The document: adds, deletes, clears, text effect and decoration edits,
// moves and transitions applied to many media elements.
#include <functional>

#include "Basekit.h"
#include "DecorateObject.h"
#include "TextEffect.h"
#include "QVTransition.h"
#include "TimeLineDoc.h"
#include "qvlog.h"

// ---- adds: the tracks' decode threads make, check and insert ----

int CTimeLineDoc::AddMedia(const WCHAR* path, bool wait) { return media_.AddFile(path, nullptr, wait); }
int CTimeLineDoc::AddColor(unsigned argb, bool wait) { return media_.AddColor(argb, wait); }
int CTimeLineDoc::AddMedias(WCHAR** paths, int count, bool wait) { return media_.AddFiles(paths, count, wait); }
// The cast only matches InsertFile's non-const parameter. The caller's string is still const, so
// nothing down that path may write to it.
int CTimeLineDoc::InsertMedia(int index, const WCHAR* path, bool wait) {
  return media_.InsertFile(index, const_cast<WCHAR*>(path), wait);
}
int CTimeLineDoc::InsertMedias(int index, WCHAR** paths, int count, bool wait) {
  return media_.InsertFiles(index, paths, count, wait);
}
int CTimeLineDoc::InsertColor(int index, unsigned argb, bool wait) { return media_.InsertColor(index, argb, wait); }
int CTimeLineDoc::AddMusic(const WCHAR* path, bool wait) { return music_.AddFile(path, nullptr, wait); }
int CTimeLineDoc::AddMusics(WCHAR** paths, int count, bool wait) { return music_.AddFiles(paths, count, wait); }
int CTimeLineDoc::InsertMusic(int index, const WCHAR* path, bool wait) {
  return music_.InsertFile(index, const_cast<WCHAR*>(path), wait);
}
int CTimeLineDoc::InsertMusics(int index, WCHAR** paths, int count, bool wait) {
  return music_.InsertFiles(index, paths, count, wait);
}

// ---- deletes and clears ----

void CTimeLineDoc::EditElements(const std::function<void()>& edit) {
  // Holding the document lock across both steps means no other holder of it sees the streams
  // released but the list not yet edited. The release has to come first: by the time the edit
  // deletes or clears elements, the streams have already been dropped.
  CriticalSectionLock lk(&lock_);
  ReleaseStreams();
  edit();
}

// The overlay counterpart of EditElements. It takes the overlay lock alone and releases no
// streams, so text and decoration edits leave them as they are.
void CTimeLineDoc::EditOverlays(const std::function<void()>& edit) {
  CriticalSectionLock lk(&overlayLock_);
  edit();
}

// The three media and three music edits here all go through EditElements, so each one costs a
// stream release even when the index or selection matches nothing.
void CTimeLineDoc::DeleteMedia(int index) { EditElements([&] { media_.DeleteObject(index); }); }
void CTimeLineDoc::DeleteSelMedia() { EditElements([&] { media_.DeleteSelected(); }); }
void CTimeLineDoc::ClearMedia() { EditElements([&] { media_.Clear(true); }); }
void CTimeLineDoc::DeleteMusic(int index) { EditElements([&] { music_.DeleteObject(index); }); }
void CTimeLineDoc::DeleteSelMusic() { EditElements([&] { music_.DeleteSelected(); }); }
void CTimeLineDoc::ClearMusic() { EditElements([&] { music_.Clear(true); }); }

// The document lock is always taken before the overlay lock.
void CTimeLineDoc::DeleteSelected() {
  // The overlay edit is nested inside the element edit, so the document lock is still held while
  // decorations and text are deleted. Code holding the document lock therefore sees the selection
  // removed from all four tracks or from none.
  EditElements([&] {
    media_.DeleteSelected();
    music_.DeleteSelected();
    EditOverlays([&] {
      decorate_.DeleteSelected();
      text_.DeleteSelected();
    });
  });
}

void CTimeLineDoc::ClearAll() {
  EditElements([&] {
    // Here both locks are taken before the first list is cleared, whereas DeleteSelected takes the
    // second one halfway. The order of the locks is the same, and swapping it in either place
    // could deadlock against the other.
    EditOverlays([&] {
      text_.Clear(true);
      music_.Clear(true);
      decorate_.Clear(true);
      media_.Clear(true);
    });
  });
}

// ---- text effects (copied) and decorations (taken over) ----

int CTimeLineDoc::AddSelectedAlone(CClipList& track, CElementObject* element) {
  // Deselecting comes before the new element is marked and added. Done after the add, it would
  // clear the new element's mark as well.
  SelectedAll(false);
  element->SetSelected(true);
  return track.AddObject(element, false);
}

// The track gets a fresh copy, so the caller still owns the text it passed in. Null adds nothing
// and gives -1.
int CTimeLineDoc::AddTextEffect(CTextEffectContext* text) {
  return text ? AddSelectedAlone(text_, new CTextEffectContext(text)) : -1;
}

void CTimeLineDoc::UpdateTextEffect(int index, CTextEffectContext* text) {
  if (!text) return;
  CriticalSectionLock lk(&overlayLock_);
  // The copy is made only once the slot is known to exist, so a bad index allocates nothing. The
  // lock spans the check and the replacement, so another holder of it cannot remove the item in
  // between.
  if (!text_.GetObjectW(index)) return;
  text_.UpdateObject(index, new CTextEffectContext(text));
}

void CTimeLineDoc::DeleteTextEffect(int index) { EditOverlays([&] { text_.DeleteObject(index); }); }
void CTimeLineDoc::DeleteSelTextEffect() { EditOverlays([&] { text_.DeleteSelected(); }); }
void CTimeLineDoc::ClearTextEffect() { EditOverlays([&] { text_.Clear(true); }); }

// No copy is made: the track receives this very pointer, so the caller must not delete it
// afterwards.
int CTimeLineDoc::AddDecorate(CDecorateObject* decoration) {
  return decoration ? AddSelectedAlone(decorate_, decoration) : -1;
}

void CTimeLineDoc::UpdateDecorate(int index, CDecorateObject* decoration) {
  if (!decoration) return;
  CriticalSectionLock lk(&overlayLock_);
  CElementObject* old = decorate_.GetObjectW(index);
  // The item itself given back changes nothing (replacing would free it).
  if (old == decoration) return;
  if (!old) {
    delete decoration;  // taken over, so not leaked when it cannot be used
    return;
  }
  // The replacement takes over the old item's place in time, whatever times it came with. If the
  // old one starts at 2000 with length 500 and the new one says 0 and 900, the new one ends up at
  // 2000 with 500. These reads must come before UpdateObject, which frees the old item.
  decoration->SetTrackStart(old->GetTrackStart());
  decoration->SetTrackLength(old->GetTrackLength());
  decorate_.UpdateObject(index, decoration);
}

void CTimeLineDoc::DeleteDecorate(int index) { EditOverlays([&] { decorate_.DeleteObject(index); }); }
void CTimeLineDoc::DeleteSelDecorate() { EditOverlays([&] { decorate_.DeleteSelected(); }); }
void CTimeLineDoc::ClearDecorate() { EditOverlays([&] { decorate_.Clear(true); }); }

// ---- order and transitions ----

void CTimeLineDoc::MoveSelectedElement(int to, ListType type) {
  // Text effects and decorations lie where their starts put them: moving
  // them in the list means nothing, and never moves music instead.
  if (type == ListMedia) media_.MovedSelected(to);
  if (type == ListMusic) music_.MovedSelected(to);
}

void CTimeLineDoc::SortElementObjects(CompareType compare, SortDirection direction, ListType type) {
  // A type for which TrackOf gives no track is ignored.
  if (CClipList* track = TrackOf(type)) track->SortBy(compare, direction);
}

// Copies the transition of one media element to the others. Bit 1 of flags copies the ID and bit 2
// the out time, so 3 copies both, 2 leaves the IDs alone and 0 changes nothing. A missing source
// element ends the call before anything is touched.
void CTimeLineDoc::AppleToAll(int index, unsigned flags) {
  CMultiTransitionObject* source = GetMediaObject(index);
  if (!source) return;
  const unsigned id = source->GetTransitionID();
  const int64_t out = source->GetTransitionOutTime();
  for (int i = 0, n = GetMediaCount(); i < n; ++i) {
    CMultiTransitionObject* m = GetMediaObject(i);
    if (!m || m == source) continue;
    if (flags & 1) m->SetTransitionID(id);
    if (flags & 2) m->SetTransitionOutTime(out);
  }
}

void CTimeLineDoc::RandomMediaTransition() {
  // Besides reporting an empty favourites list, the check below protects the modulo further down
  // from dividing by zero.
  const int count = OrvoGetFavoriteTransitionCount();
  if (count < 1) {
    OrvoPrintfTextA("Error Transition count(%d)", count);
    return;
  }
  // Seeded once per call, not per element: elements handled within the same tick would otherwise
  // restart the same sequence and get the same transition.
  SetRandomSeed(static_cast<int>(GetTickCount()));
  for (int i = 0, n = GetMediaCount(); i < n; ++i) {
    CMultiTransitionObject* m = GetMediaObject(i);
    if (!m) continue;
    // The remainder picks a position in the favourites, which is then looked up as an ID. With 5
    // favourites, a random 17 gives position 2.
    const int id = OrvoGetFavoriteTransitionID(GetRandomNumber() % count);
    // Every element gets a real transition: "None" stands in for 1.
    m->SetTransitionID(id != 0 ? static_cast<unsigned>(id) : 1u);
  }
}
