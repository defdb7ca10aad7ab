// The KT layer: each call checks the instance and forwards to the instance
// or its document; edits the host makes to one element end in a refresh.
#include <new>

#include "QVTimeLine.h"
#include "TimeLineView.h"

// The return type is an argument so that linkage, export and calling convention stay in one place.
// With C linkage two exports cannot share a name and differ only in parameters, and the host must
// declare the same convention and parameter list, because a mismatch is not caught when linking by
// name.
#define KT_EXPORT(type) QV_EXTERN_C QV_API type QV_STDCALL

namespace {

// f(document) for a live instance, else the fixed result.
template <class R, class F>
R OnDoc(TimeLineInstance instance, R none, F f) {
  // R is deduced from the fallback alone and the document's answer is cast to it, so the
  // fallback's type matters as much as its value. That is why 64-bit getters pass int64_t{0}: with
  // a plain 0, R would be int and a length of 5000000000 would come back as 705032704. Pointer
  // getters cast nullptr for the same reason. A live instance must have a document, since it is
  // dereferenced unchecked.
  return instance ? static_cast<R>(f(*instance->GetDocument())) : none;
}
template <class F>
void OnDoc(TimeLineInstance instance, F f) {
  // Picked over the version above by its argument count: two arguments means there is no result to
  // give back.
  if (instance) f(*instance->GetDocument());
}
// An element edit, then the refresh that shows it.
template <class F>
void Edit(TimeLineInstance instance, int index, ListType type, bool keep, F f) {
  // The refresh runs after the edit even if the index named no element, because the edit reports
  // nothing back. The index and type here serve only the refresh, so the callback must capture its
  // own index, and the two have to agree.
  if (!instance) return;
  f(*instance->GetDocument());
  instance->Refresh(index, type, keep);
}

}  // namespace

// ---- instance and playback ----

KT_EXPORT(TimeLineInstance) KTCreateTimeLineInstance(const tagTimeLineCreateInfo* info) {
  // A missing description gives a null handle. The nothrow form makes a failed allocation do the
  // same, so the host has one value to test for, and the other calls accept that null handle
  // without effect.
  if (!info) return nullptr;
  return new (std::nothrow) CTimeLineInstance(*info);
}
// Deleting null does nothing. The other calls test the handle for null and cannot recognise a
// destroyed one, so the host must drop its copy after this.
KT_EXPORT(void) KTDestroyTimeLineInstance(TimeLineInstance instance) { delete instance; }
KT_EXPORT(void) KTResizeTimeLineView(int width, int height, TimeLineInstance instance) {
  // The view is used without a null check, here and in the two calls below, so a live instance is
  // expected to have one.
  if (instance) instance->GetView()->ResizeView(width, height);
}
KT_EXPORT(void) KTSetTimeLineViewMode(int mode, TimeLineInstance instance) {
  if (instance) instance->GetView()->SetViewMode(mode);
}
KT_EXPORT(void) KTScaleTimeLineView(double step, TimeLineInstance instance) {
  if (instance) instance->GetView()->ScaleView(step);
}
KT_EXPORT(void) KTSetPlayerBackground(const WCHAR* path, int bandColor, int keepAspect, TimeLineInstance instance) {
  // Unlike the view, the player may be absent, in which case the background is silently not set
  // and the host has to call again later.
  if (instance && instance->GetPlayer()) instance->GetPlayer()->SetPlayerBackground(path, bandColor, keepAspect);
}
KT_EXPORT(void) KTPlay(TimeLineInstance instance) {
  if (instance) instance->Play();
}
KT_EXPORT(void) KTPause(TimeLineInstance instance) {
  if (instance) instance->Pause();
}
KT_EXPORT(void) KTStop(TimeLineInstance instance) {
  if (instance) instance->Stop();
}
KT_EXPORT(void) KTSeek(int64_t position, BOOL force, TimeLineInstance instance) {
  // The host's BOOL may be any nonzero value, and the comparison turns it into a real bool.
  if (instance) instance->Seek(position, force != 0);
}
KT_EXPORT(int64_t) KTGetCurPlayTime(TimeLineInstance instance) {
  if (!instance) return 0;
  const int64_t p = instance->GetPlayPosition();
  // The internal marker for no position is kept from the host and becomes 0, so the host cannot
  // tell it from playback standing at the start.
  return p == CTimeLineInstance::kNoPosition ? 0 : p;
}

// ---- whole document ----

KT_EXPORT(CTimeLineDoc*) KTGetTimelineDoc(TimeLineInstance instance) {
  // Hands out the live document, not a copy. This is the pointer KTEstimateVideoSize expects.
  // Edits made directly through it skip the refresh that Edit adds.
  return instance ? instance->GetDocument() : nullptr;
}
KT_EXPORT(CClipList*) KTGetMediaList(TimeLineInstance instance) {
  return OnDoc(instance, static_cast<CClipList*>(nullptr), [](CTimeLineDoc& d) { return d.GetMediaList(); });
}
KT_EXPORT(int) KTDocumentEmpty(TimeLineInstance instance) {
  // A null instance counts as empty, hence 1 where most fallbacks are 0 or -1.
  return OnDoc(instance, 1, [](CTimeLineDoc& d) { return d.Empty(); });
}
KT_EXPORT(int) KTGetElementCount(ListType type, TimeLineInstance instance) {
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) { return d.GetElementListCount(type); });
}
KT_EXPORT(int) KTGetSelectIndex(ListType type, TimeLineInstance instance) {
  // The fallback is -1 because 0 is the valid index of the first element.
  return OnDoc(instance, -1, [&](CTimeLineDoc& d) { return d.GetSelectedIndex(type); });
}
KT_EXPORT(void) KTUpdateObject(int index, ListType type, TimeLineInstance instance) {
  // The refresh on its own, without an edit. It lets the host show a change it made directly on an
  // element it got from one of the object getters.
  if (instance) instance->Refresh(index, type, false);
}
KT_EXPORT(void) KTDeleteSelected(TimeLineInstance instance) {
  // Reaches all four tracks. Like the other deletes and clears here, it goes through the plain
  // OnDoc, so this layer adds no refresh after it.
  OnDoc(instance, [](CTimeLineDoc& d) { d.DeleteSelected(); });
}
KT_EXPORT(void) KTClearAll(TimeLineInstance instance) {
  OnDoc(instance, [](CTimeLineDoc& d) { d.ClearAll(); });
}
KT_EXPORT(BOOL) KTSaveToFile(const WCHAR* path, TimeLineInstance instance) {
  // A 0 can mean a failed write or a null instance, and the load below shares this.
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) { return d.WriteToFile(path); });
}
KT_EXPORT(BOOL) KTLoadFromFile(const WCHAR* path, TimeLineInstance instance) {
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) { return d.ReadFromFile(path, false); });
}
KT_EXPORT(int) KTSetDocumentExternData(void* data, int len, TimeLineInstance instance) {
  // The 1 says only that there was a document to hand the data to, since the callback discards
  // whatever SetExternData reports.
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) {
    d.SetExternData(data, len);
    return 1;
  });
}
KT_EXPORT(int) KTGetDocumentExternData(void* buffer, int len, TimeLineInstance instance) {
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) { return d.GetExternData(buffer, len); });
}

// ---- media track ----

KT_EXPORT(int) KTAddMedia(const WCHAR* path, TimeLineInstance instance) {
  // The false means do not wait, here and in the other media and music adds and inserts. The
  // track's decode thread does the checking and inserting, so the element may not be in the list
  // yet when the call returns, and the host should not fetch it straight away by the returned
  // number.
  return OnDoc(instance, -1, [&](CTimeLineDoc& d) { return d.AddMedia(path, false); });
}
KT_EXPORT(int) KTAddMedias(WCHAR** paths, int count, TimeLineInstance instance) {
  return OnDoc(instance, -1, [&](CTimeLineDoc& d) { return d.AddMedias(paths, count, false); });
}
KT_EXPORT(int) KTInsertMedia(int index, const WCHAR* path, TimeLineInstance instance) {
  return OnDoc(instance, -1, [&](CTimeLineDoc& d) { return d.InsertMedia(index, path, false); });
}
KT_EXPORT(int) KTInsertMedias(int index, WCHAR** paths, int count, TimeLineInstance instance) {
  return OnDoc(instance, -1, [&](CTimeLineDoc& d) { return d.InsertMedias(index, paths, count, false); });
}
KT_EXPORT(int) KTAddColor(unsigned argb, TimeLineInstance instance) {
  return OnDoc(instance, -1, [&](CTimeLineDoc& d) { return d.AddColor(argb, false); });
}
KT_EXPORT(int) KTInsertColor(int index, unsigned argb, TimeLineInstance instance) {
  return OnDoc(instance, -1, [&](CTimeLineDoc& d) { return d.InsertColor(index, argb, false); });
}
KT_EXPORT(void) KTDeleteMedia(int index, TimeLineInstance instance) {
  // The document releases its streams under its lock before deleting, so the call can block while
  // another thread holds that lock.
  OnDoc(instance, [&](CTimeLineDoc& d) { d.DeleteMedia(index); });
}
KT_EXPORT(void) KTDeleteSelMedia(TimeLineInstance instance) {
  OnDoc(instance, [](CTimeLineDoc& d) { d.DeleteSelMedia(); });
}
KT_EXPORT(void) KTClearMedia(TimeLineInstance instance) {
  OnDoc(instance, [](CTimeLineDoc& d) { d.ClearMedia(); });
}
KT_EXPORT(CMultiTransitionObject*) KTGetMediaObject(int index, TimeLineInstance instance) {
  // The element is still the track's, so the host must not delete it, and should fetch it again
  // after deleting or clearing media instead of keeping the pointer.
  return OnDoc(instance, static_cast<CMultiTransitionObject*>(nullptr),
               [&](CTimeLineDoc& d) { return d.GetMediaObject(index); });
}
KT_EXPORT(int) KTGetMediaType(int index, TimeLineInstance instance) {
  // The same -1 stands for a null instance, a missing element and an unknown element type.
  return OnDoc(instance, -1, [&](CTimeLineDoc& d) { return d.GetMediaType(index); });
}
KT_EXPORT(const WCHAR*) KTGetMediaFileName(int index, TimeLineInstance instance) {
  return OnDoc(instance, static_cast<const WCHAR*>(nullptr), [&](CTimeLineDoc& d) { return d.GetMediaFileName(index); });
}
KT_EXPORT(unsigned) KTGetMediaColor(int index, TimeLineInstance instance) {
  // Opaque black, the same answer the document gives for a missing element, so both failures look
  // alike to the host.
  return OnDoc(instance, 0xFF000000u, [&](CTimeLineDoc& d) { return d.GetMediaColor(index); });
}
KT_EXPORT(int) KTGetMediaDefaultWidth(TimeLineInstance instance) {
  return OnDoc(instance, 0, [](CTimeLineDoc& d) { return d.GetMediaDefaultWidth(); });
}
KT_EXPORT(int) KTGetMediaDefaultHeight(TimeLineInstance instance) {
  return OnDoc(instance, 0, [](CTimeLineDoc& d) { return d.GetMediaDefaultHeight(); });
}
KT_EXPORT(void*) KTGetMediaEditData(int index, TimeLineInstance instance) {
  return OnDoc(instance, static_cast<void*>(nullptr), [&](CTimeLineDoc& d) { return d.GetMediaEditData(index); });
}
KT_EXPORT(void) KTSetMediaEditData(int index, void* data, TimeLineInstance instance) {
  // The first of the calls that go through Edit: the document changes first, then the element is
  // refreshed, so the refresh works with the new value.
  Edit(instance, index, ListMedia, false, [&](CTimeLineDoc& d) { d.SetMediaEditData(index, data); });
}
KT_EXPORT(void) KTSetMediaClipValidate(int index, int use, TimeLineInstance instance) {
  // No refresh follows, in contrast to the clip start and end calls. Switching the crop on before
  // setting its bounds lets their refreshes cover both changes; otherwise KTUpdateObject can be
  // called afterwards.
  OnDoc(instance, [&](CTimeLineDoc& d) { d.SetMediaClipValidate(index, use); });
}
KT_EXPORT(int64_t) KTGetMediaClipStart(int index, TimeLineInstance instance) {
  return OnDoc(instance, int64_t{0}, [&](CTimeLineDoc& d) { return d.GetMediaClipStart(index); });
}
KT_EXPORT(int64_t) KTGetMediaClipEnd(int index, TimeLineInstance instance) {
  return OnDoc(instance, int64_t{0}, [&](CTimeLineDoc& d) { return d.GetMediaClipEnd(index); });
}
KT_EXPORT(void) KTSetMediaClipStart(int index, int64_t start, TimeLineInstance instance) {
  // Each bound is refreshed on its own, so the order matters when moving a crop. Going from
  // 0..1000 to 2000..3000 start first passes through 2000..1000, while end first passes through
  // 0..3000 and stays in order. When moving to an earlier range, set the start first.
  Edit(instance, index, ListMedia, false, [&](CTimeLineDoc& d) { d.SetMediaClipStart(index, start); });
}
KT_EXPORT(void) KTSetMediaClipEnd(int index, int64_t end, TimeLineInstance instance) {
  Edit(instance, index, ListMedia, false, [&](CTimeLineDoc& d) { d.SetMediaClipEnd(index, end); });
}
KT_EXPORT(int64_t) KTGetMediaOriginalLength(int index, TimeLineInstance instance) {
  return OnDoc(instance, int64_t{0}, [&](CTimeLineDoc& d) { return d.GetMediaOriginalLength(index); });
}
KT_EXPORT(BOOL) KTMediaAudioExist(int index, TimeLineInstance instance) {
  // The document's bool is cast to int, so the host gets exactly 0 or 1.
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) { return d.MediaAudioExist(index); });
}
KT_EXPORT(BOOL) KTMediaAudioValidate(int index, TimeLineInstance instance) {
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) { return d.MediaAudioValidate(index); });
}
KT_EXPORT(void) KTSetMediaAudioValidate(BOOL use, int index, TimeLineInstance instance) {
  OnDoc(instance, [&](CTimeLineDoc& d) { d.SetMediaAudioValidate(use != 0, index); });
}
KT_EXPORT(void) KTSetMediaAudioVolume(int volume, int index, TimeLineInstance instance) {
  // Sets the volume without a refresh, whereas KTSetMusicVolume ends in one. Note also that volume
  // comes before index here, and both are int.
  OnDoc(instance, [&](CTimeLineDoc& d) { d.SetMediaAudioVolume(volume, index); });
}
KT_EXPORT(int) KTGetMediaAudioVolume(int index, TimeLineInstance instance) {
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) { return d.GetMediaAudioVolume(index); });
}
KT_EXPORT(int) KTGetMediaReservedData(int index, unsigned* id, void** data, TimeLineInstance instance) {
  // With a null instance or a missing element neither id nor data is written, so the host should
  // set them beforehand or check the result.
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) { return d.GetMediaReservedData(index, id, data); });
}
KT_EXPORT(void) KTSetMediaReservedData(int index, unsigned id, void* data, TimeLineInstance instance) {
  OnDoc(instance, [&](CTimeLineDoc& d) { d.SetMediaReservedData(index, id, data); });
}
KT_EXPORT(int) KTGetMediaExternData(int index, void* buffer, int len, TimeLineInstance instance) {
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) { return d.GetMediaExternData(index, buffer, len); });
}
KT_EXPORT(int) KTSetMediaExternData(int index, void* data, int len, TimeLineInstance instance) {
  // Gives 1 if the element exists and 0 otherwise. A 0 therefore covers a bad index as well as a
  // null instance.
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) { return d.SetMediaExternData(index, data, len); });
}
KT_EXPORT(void) KTSetTransitionID(int index, unsigned id, TimeLineInstance instance) {
  // The document takes the ID first and the index second, the reverse of this export. Both are
  // integers, so swapped arguments would compile without an error.
  Edit(instance, index, ListMedia, false, [&](CTimeLineDoc& d) { d.SetTransitionID(id, index); });
}
KT_EXPORT(void) KTRandomMediaTransition(TimeLineInstance instance) {
  // The change touches the whole track, but Refresh takes a single index, so the first element
  // stands for it. The refresh is also made when the favourites list is empty and no transition
  // was changed.
  Edit(instance, 0, ListMedia, true, [](CTimeLineDoc& d) { d.RandomMediaTransition(); });
}
KT_EXPORT(void) KTApplyToAll(int index, unsigned flags, TimeLineInstance instance) {
  // The index names the element to copy from, and flags choose what is copied: 1 the transition
  // ID, 2 its out time, 3 both. The refresh is given 0 instead of that index, because it is the
  // other elements that changed.
  Edit(instance, 0, ListMedia, true, [&](CTimeLineDoc& d) { d.AppleToAll(index, flags); });
}

// ---- music track ----

KT_EXPORT(int) KTAddMusic(const WCHAR* path, TimeLineInstance instance) {
  return OnDoc(instance, -1, [&](CTimeLineDoc& d) { return d.AddMusic(path, false); });
}
KT_EXPORT(int) KTAddMusics(WCHAR** paths, int count, TimeLineInstance instance) {
  return OnDoc(instance, -1, [&](CTimeLineDoc& d) { return d.AddMusics(paths, count, false); });
}
KT_EXPORT(int) KTInsertMusic(int index, const WCHAR* path, TimeLineInstance instance) {
  return OnDoc(instance, -1, [&](CTimeLineDoc& d) { return d.InsertMusic(index, path, false); });
}
KT_EXPORT(int) KTInsertMusics(int index, WCHAR** paths, int count, TimeLineInstance instance) {
  return OnDoc(instance, -1, [&](CTimeLineDoc& d) { return d.InsertMusics(index, paths, count, false); });
}
KT_EXPORT(void) KTDeleteMusic(int index, TimeLineInstance instance) {
  // Music deletes release the streams just as media deletes do, since both tracks are edited
  // through EditElements.
  OnDoc(instance, [&](CTimeLineDoc& d) { d.DeleteMusic(index); });
}
KT_EXPORT(void) KTDeleteSelMusic(TimeLineInstance instance) {
  OnDoc(instance, [](CTimeLineDoc& d) { d.DeleteSelMusic(); });
}
KT_EXPORT(void) KTClearMusic(TimeLineInstance instance) {
  OnDoc(instance, [](CTimeLineDoc& d) { d.ClearMusic(); });
}
KT_EXPORT(CClipObject*) KTGetMusicObject(int index, TimeLineInstance instance) {
  // Borrowed in the same way as a media element. Changes made through the pointer need
  // KTUpdateObject to be refreshed.
  return OnDoc(instance, static_cast<CClipObject*>(nullptr), [&](CTimeLineDoc& d) { return d.GetMusicObject(index); });
}
KT_EXPORT(const WCHAR*) KTGetMusicFileName(int index, TimeLineInstance instance) {
  // Null for a missing element as well as for a null instance.
  return OnDoc(instance, static_cast<const WCHAR*>(nullptr), [&](CTimeLineDoc& d) { return d.GetMusicFileName(index); });
}
KT_EXPORT(int64_t) KTGetFadeInTime(int index, TimeLineInstance instance) {
  return OnDoc(instance, int64_t{0}, [&](CTimeLineDoc& d) { return d.GetFadeInTime(index); });
}
KT_EXPORT(int64_t) KTGetFadeOutTime(int index, TimeLineInstance instance) {
  return OnDoc(instance, int64_t{0}, [&](CTimeLineDoc& d) { return d.GetFadeOutTime(index); });
}
KT_EXPORT(void) KTSetFadeInTime(int index, int64_t time, TimeLineInstance instance) {
  // The index is used twice, once captured for the document and once for the refresh of the music
  // track. The list type must be ListMusic here, or the media element with the same index would be
  // refreshed instead.
  Edit(instance, index, ListMusic, false, [&](CTimeLineDoc& d) { d.SetFadeInTime(index, time); });
}
KT_EXPORT(void) KTSetFadeOutTime(int index, int64_t time, TimeLineInstance instance) {
  Edit(instance, index, ListMusic, false, [&](CTimeLineDoc& d) { d.SetFadeOutTime(index, time); });
}
KT_EXPORT(int64_t) KTGetMusicClipStart(int index, TimeLineInstance instance) {
  return OnDoc(instance, int64_t{0}, [&](CTimeLineDoc& d) { return d.GetMusicClipStart(index); });
}
KT_EXPORT(int64_t) KTGetMusicClipEnd(int index, TimeLineInstance instance) {
  return OnDoc(instance, int64_t{0}, [&](CTimeLineDoc& d) { return d.GetMusicClipEnd(index); });
}
KT_EXPORT(void) KTSetMusicClipValidate(int index, int use, TimeLineInstance instance) {
  // As with media, switching the crop does not refresh, but setting its start or end does.
  OnDoc(instance, [&](CTimeLineDoc& d) { d.SetMusicClipValidate(index, use); });
}
KT_EXPORT(void) KTSetMusicClipStart(int index, int64_t start, TimeLineInstance instance) {
  // The advice on moving a media crop holds here too: set first whichever bound keeps start before
  // end.
  Edit(instance, index, ListMusic, false, [&](CTimeLineDoc& d) { d.SetMusicClipStart(index, start); });
}
KT_EXPORT(void) KTSetMusicClipEnd(int index, int64_t end, TimeLineInstance instance) {
  Edit(instance, index, ListMusic, false, [&](CTimeLineDoc& d) { d.SetMusicClipEnd(index, end); });
}
KT_EXPORT(int64_t) KTGetMusicOriginalLength(int index, TimeLineInstance instance) {
  return OnDoc(instance, int64_t{0}, [&](CTimeLineDoc& d) { return d.GetMusicOriginalLength(index); });
}
KT_EXPORT(void) KTSetMusicVolume(int volume, int index, TimeLineInstance instance) {
  // Passes true for keep, where the other music edits pass false. The media edits that pass true
  // are the two that change the whole track.
  Edit(instance, index, ListMusic, true, [&](CTimeLineDoc& d) { d.SetMusicVolume(volume, index); });
}
KT_EXPORT(int) KTGetMusicVolume(int index, TimeLineInstance instance) {
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) { return d.GetMusicVolume(index); });
}

// ---- text effect and decoration tracks ----

KT_EXPORT(int) KTAddTextEffect(CTextEffectContext* text, TimeLineInstance instance) {
  // The document stores a copy, so the host keeps its own object and must free it itself. Later
  // changes to that object do not reach the timeline until KTUpdateTextEffect is called.
  return OnDoc(instance, -1, [&](CTimeLineDoc& d) { return d.AddTextEffect(text); });
}
KT_EXPORT(void) KTUpdateTextEffect(int index, CTextEffectContext* text, TimeLineInstance instance) {
  // Replaces the stored item with a new copy. A null text or an index without an item changes
  // nothing, and the host's object stays its own in every case.
  OnDoc(instance, [&](CTimeLineDoc& d) { d.UpdateTextEffect(index, text); });
}
KT_EXPORT(CTextEffectContext*) KTGetTextEffect(int index, TimeLineInstance instance) {
  // This is the track's own copy, not the object passed to KTAddTextEffect. KTUpdateTextEffect
  // puts a new object in its place, so fetch the pointer again after an update.
  return OnDoc(instance, static_cast<CTextEffectContext*>(nullptr),
               [&](CTimeLineDoc& d) { return d.GetTextObject(index); });
}
KT_EXPORT(CTextEffectContext*) KTGetTextEffectObject(int index, TimeLineInstance instance) {
  // A second exported name for the same lookup. Forwarding keeps the two from drifting apart.
  return KTGetTextEffect(index, instance);
}
KT_EXPORT(void) KTDelTextEffect(int index, TimeLineInstance instance) {
  // Text and decoration deletes take only the overlay lock and release no streams, so they are
  // lighter than media or music deletes.
  OnDoc(instance, [&](CTimeLineDoc& d) { d.DeleteTextEffect(index); });
}
KT_EXPORT(void) KTDeleteSelTextEffect(TimeLineInstance instance) {
  OnDoc(instance, [](CTimeLineDoc& d) { d.DeleteSelTextEffect(); });
}
KT_EXPORT(void) KTClearTextEffect(TimeLineInstance instance) {
  OnDoc(instance, [](CTimeLineDoc& d) { d.ClearTextEffect(); });
}
KT_EXPORT(int) KTAddDecorate(CDecorateObject* decoration, TimeLineInstance instance) {
  // With a live instance the track takes the object over and the host must not delete it, the
  // opposite of text effects. With a null instance the document is not reached and the object
  // remains the host's to free.
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) { return d.AddDecorate(decoration); });
}
KT_EXPORT(void) KTUpdateDecorate(int index, CDecorateObject* decoration, TimeLineInstance instance) {
  // With a live instance the new object is taken over even when the index has no item: it is
  // deleted then, so the host must not touch it again. Its start and length are overwritten with
  // those of the item it replaces.
  OnDoc(instance, [&](CTimeLineDoc& d) { d.UpdateDecorate(index, decoration); });
}
KT_EXPORT(CDecorateObject*) KTGetDecorateObject(int index, TimeLineInstance instance) {
  // Handing this same pointer back to KTUpdateDecorate for the same index is harmless and does
  // nothing. To change the item in place, edit it through the pointer; to replace it, pass a
  // different object.
  return OnDoc(instance, static_cast<CDecorateObject*>(nullptr),
               [&](CTimeLineDoc& d) { return d.GetDecorateObject(index); });
}
KT_EXPORT(void) KTDelDecorate(int index, TimeLineInstance instance) {
  OnDoc(instance, [&](CTimeLineDoc& d) { d.DeleteDecorate(index); });
}
KT_EXPORT(void) KTDeleteSelDecorate(TimeLineInstance instance) {
  OnDoc(instance, [](CTimeLineDoc& d) { d.DeleteSelDecorate(); });
}
KT_EXPORT(void) KTClearDecorate(TimeLineInstance instance) {
  OnDoc(instance, [](CTimeLineDoc& d) { d.ClearDecorate(); });
}

// ---- output settings and narration ----

KT_EXPORT(int) KTGetOutType(TimeLineInstance instance) {
  return OnDoc(instance, -1, [](CTimeLineDoc& d) { return d.GetOutType(); });
}
KT_EXPORT(void) KTSetOutType(int type, TimeLineInstance instance) {
  OnDoc(instance, [&](CTimeLineDoc& d) { d.SetOutType(type); });
}
KT_EXPORT(unsigned) KTGetOutProfileXmlID(TimeLineInstance instance) {
  // All bits set marks the absence of an instance, for the profile here and for the format below,
  // so 0 remains free to be an ordinary ID.
  return OnDoc(instance, 0xFFFFFFFFu, [](CTimeLineDoc& d) { return d.GetOutProfileXmlID(); });
}
KT_EXPORT(unsigned) KTGetOutFormatXmlID(TimeLineInstance instance) {
  return OnDoc(instance, 0xFFFFFFFFu, [](CTimeLineDoc& d) { return d.GetOutFormatXmlID(); });
}
KT_EXPORT(void) KTSetOutXmlID(unsigned profile, unsigned format, TimeLineInstance instance) {
  OnDoc(instance, [&](CTimeLineDoc& d) { d.SetOutXmlID(profile, format); });
}
KT_EXPORT(tagFileFormatContext*) KTGetOutFileFormat(TimeLineInstance instance) {
  return OnDoc(instance, static_cast<tagFileFormatContext*>(nullptr), [](CTimeLineDoc& d) { return d.GetOutFileFormat(); });
}
// Returns the whole format context, not a path string, and is the same pointer KTGetOutFileFormat
// gives.
KT_EXPORT(tagFileFormatContext*) KTGetOutFilePathName(TimeLineInstance instance) { return KTGetOutFileFormat(instance); }
KT_EXPORT(void) KTSetOutFileFormat(const tagFileFormatContext* format, TimeLineInstance instance, unsigned profile,
                                   unsigned formatId, int unused) {
  // The instance sits in the middle of this parameter list, not at the end as in most exports. The
  // last argument is still passed on to the document despite its name.
  OnDoc(instance, [&](CTimeLineDoc& d) { d.SetOutFileFormat(format, profile, formatId, unused); });
}
KT_EXPORT(int) KTSetOutFilePathName(const WCHAR* path, TimeLineInstance instance) {
  // Returns the document's own result, so 0 from a null instance cannot be told apart from a 0 the
  // document gives.
  return OnDoc(instance, 0, [&](CTimeLineDoc& d) { return d.SetOutFilePathName(path); });
}
// Takes a document, not an instance: the host passes what KTGetTimelineDoc returned. A null
// instance there gives a null document, which here simply yields 0.
KT_EXPORT(int64_t) KTEstimateVideoSize(CTimeLineDoc* doc) { return doc ? doc->EstimateVideoSize() : 0; }
KT_EXPORT(int) KTStartCaptureSound(const WCHAR* wavPath, TimeLineInstance instance) {
  // Recording belongs to the instance and not to its document, so this bypasses OnDoc.
  // KTStopCaptureSound has to be given the same instance to end it.
  return instance ? instance->StartCapture(wavPath) : 0;
}
KT_EXPORT(BOOL) KTStopCaptureSound(TimeLineInstance instance) { return instance ? instance->StopCapture() : 0; }
