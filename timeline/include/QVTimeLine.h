#pragma once
// The timeline's flat exports, through which the editor drives its project.
// Every KT call but KTCreateTimeLineInstance, KTEstimateVideoSize and
// KTSetOutFileFormat takes the instance as its last argument and does
// nothing, or returns the fixed value named with it, when that is null.
// Times are 100-ns counts; indices count from 0 within their track.
#include <cstdint>

#include "TimeLineDoc.h"
#include "TimeLineInstance.h"
#include "TimeLineTypes.h"
#include "win32/wintypes.h"

class CTextEffectContext;
class CDecorateObject;
using TimeLineInstance = CTimeLineInstance*;

#define KT_EXPORT(type) QV_EXTERN_C QV_API type QV_STDCALL

// ---- the library ----
// Starts, once and in this order, the style, text effect, transition and
// decoration libraries, logging each step; 0 when one fails (the next call
// starts again from the first). 1 at once when already started.
KT_EXPORT(int) OrvoInitializeTimeLine();
// Stops the four libraries in the reverse order; a later start starts them
// again.
KT_EXPORT(void) OrvoDeinitializeTimeLine();

// ---- instance and playback ----
// Null for a null record or when memory runs out.
KT_EXPORT(TimeLineInstance) KTCreateTimeLineInstance(const tagTimeLineCreateInfo* info);
KT_EXPORT(void) KTDestroyTimeLineInstance(TimeLineInstance instance);
// The view in the timeline panel: its new size (below 0 counts as 0), its
// mode (0 storyboard, 1 timeline; others are ignored) and the timeline zoom
// (step x 100 pixels per second; a step that is not a number changes nothing).
KT_EXPORT(void) KTResizeTimeLineView(int width, int height, TimeLineInstance instance);
KT_EXPORT(void) KTSetTimeLineViewMode(int mode, TimeLineInstance instance);
KT_EXPORT(void) KTScaleTimeLineView(double step, TimeLineInstance instance);
KT_EXPORT(void) KTSetPlayerBackground(const WCHAR* path, int bandColor, int keepAspect, TimeLineInstance instance);
KT_EXPORT(void) KTPlay(TimeLineInstance instance);
KT_EXPORT(void) KTPause(TimeLineInstance instance);
KT_EXPORT(void) KTStop(TimeLineInstance instance);
KT_EXPORT(void) KTSeek(int64_t position, BOOL force, TimeLineInstance instance);
// 0 before anything was played or sought [0].
KT_EXPORT(int64_t) KTGetCurPlayTime(TimeLineInstance instance);

// ---- whole document ----
KT_EXPORT(CTimeLineDoc*) KTGetTimelineDoc(TimeLineInstance instance);        // [0]
KT_EXPORT(CClipList*) KTGetMediaList(TimeLineInstance instance);             // [0]
KT_EXPORT(int) KTDocumentEmpty(TimeLineInstance instance);                   // [1]
KT_EXPORT(int) KTGetElementCount(ListType type, TimeLineInstance instance);  // [0]
KT_EXPORT(int) KTGetSelectIndex(ListType type, TimeLineInstance instance);   // lowest selected, -1 none [-1]
// Call after changing an element: re-seeks when the play position lies in
// it and tells the host TimeLineChanged.
KT_EXPORT(void) KTUpdateObject(int index, ListType type, TimeLineInstance instance);
KT_EXPORT(void) KTDeleteSelected(TimeLineInstance instance);
KT_EXPORT(void) KTClearAll(TimeLineInstance instance);
KT_EXPORT(BOOL) KTSaveToFile(const WCHAR* path, TimeLineInstance instance);    // [0]
KT_EXPORT(BOOL) KTLoadFromFile(const WCHAR* path, TimeLineInstance instance);  // [0]; elements load in the background
KT_EXPORT(int) KTSetDocumentExternData(void* data, int len, TimeLineInstance instance);    // 1 [0]
KT_EXPORT(int) KTGetDocumentExternData(void* buffer, int len, TimeLineInstance instance);  // bytes copied [0]

// ---- media track ----
// Adds and inserts queue files for the decode thread and return the
// track's result [-1].
KT_EXPORT(int) KTAddMedia(const WCHAR* path, TimeLineInstance instance);
KT_EXPORT(int) KTAddMedias(WCHAR** paths, int count, TimeLineInstance instance);
KT_EXPORT(int) KTInsertMedia(int index, const WCHAR* path, TimeLineInstance instance);
KT_EXPORT(int) KTInsertMedias(int index, WCHAR** paths, int count, TimeLineInstance instance);
KT_EXPORT(int) KTAddColor(unsigned argb, TimeLineInstance instance);
KT_EXPORT(int) KTInsertColor(int index, unsigned argb, TimeLineInstance instance);
KT_EXPORT(void) KTDeleteMedia(int index, TimeLineInstance instance);
KT_EXPORT(void) KTDeleteSelMedia(TimeLineInstance instance);
KT_EXPORT(void) KTClearMedia(TimeLineInstance instance);
KT_EXPORT(CMultiTransitionObject*) KTGetMediaObject(int index, TimeLineInstance instance);  // [0]
KT_EXPORT(int) KTGetMediaType(int index, TimeLineInstance instance);                      // -1 none [-1]
KT_EXPORT(const WCHAR*) KTGetMediaFileName(int index, TimeLineInstance instance);         // [0]
KT_EXPORT(unsigned) KTGetMediaColor(int index, TimeLineInstance instance);                // [0xFF000000]
KT_EXPORT(int) KTGetMediaDefaultWidth(TimeLineInstance instance);                         // [0]
KT_EXPORT(int) KTGetMediaDefaultHeight(TimeLineInstance instance);                        // [0]
KT_EXPORT(void*) KTGetMediaEditData(int index, TimeLineInstance instance);                // [0]
KT_EXPORT(void) KTSetMediaEditData(int index, void* data, TimeLineInstance instance);
KT_EXPORT(void) KTSetMediaClipValidate(int index, int use, TimeLineInstance instance);
KT_EXPORT(int64_t) KTGetMediaClipStart(int index, TimeLineInstance instance);  // [0]
KT_EXPORT(int64_t) KTGetMediaClipEnd(int index, TimeLineInstance instance);    // [0]
KT_EXPORT(void) KTSetMediaClipStart(int index, int64_t start, TimeLineInstance instance);
KT_EXPORT(void) KTSetMediaClipEnd(int index, int64_t end, TimeLineInstance instance);
KT_EXPORT(int64_t) KTGetMediaOriginalLength(int index, TimeLineInstance instance);  // [0]
KT_EXPORT(BOOL) KTMediaAudioExist(int index, TimeLineInstance instance);            // [0]
KT_EXPORT(BOOL) KTMediaAudioValidate(int index, TimeLineInstance instance);         // [0]
KT_EXPORT(void) KTSetMediaAudioValidate(BOOL use, int index, TimeLineInstance instance);
KT_EXPORT(void) KTSetMediaAudioVolume(int volume, int index, TimeLineInstance instance);
KT_EXPORT(int) KTGetMediaAudioVolume(int index, TimeLineInstance instance);  // [0]
KT_EXPORT(int) KTGetMediaReservedData(int index, unsigned* id, void** data, TimeLineInstance instance);  // [0]
KT_EXPORT(void) KTSetMediaReservedData(int index, unsigned id, void* data, TimeLineInstance instance);
KT_EXPORT(int) KTGetMediaExternData(int index, void* buffer, int len, TimeLineInstance instance);  // bytes [0]
KT_EXPORT(int) KTSetMediaExternData(int index, void* data, int len, TimeLineInstance instance);    // [0]
KT_EXPORT(void) KTSetTransitionID(int index, unsigned id, TimeLineInstance instance);
KT_EXPORT(void) KTRandomMediaTransition(TimeLineInstance instance);
// flags: bit 0 the transition id, bit 1 the out time.
KT_EXPORT(void) KTApplyToAll(int index, unsigned flags, TimeLineInstance instance);

// ---- music track ----
KT_EXPORT(int) KTAddMusic(const WCHAR* path, TimeLineInstance instance);  // [-1] for all four
KT_EXPORT(int) KTAddMusics(WCHAR** paths, int count, TimeLineInstance instance);
KT_EXPORT(int) KTInsertMusic(int index, const WCHAR* path, TimeLineInstance instance);
KT_EXPORT(int) KTInsertMusics(int index, WCHAR** paths, int count, TimeLineInstance instance);
KT_EXPORT(void) KTDeleteMusic(int index, TimeLineInstance instance);
KT_EXPORT(void) KTDeleteSelMusic(TimeLineInstance instance);
KT_EXPORT(void) KTClearMusic(TimeLineInstance instance);
KT_EXPORT(CClipObject*) KTGetMusicObject(int index, TimeLineInstance instance);     // [0]
KT_EXPORT(const WCHAR*) KTGetMusicFileName(int index, TimeLineInstance instance);  // [0]
KT_EXPORT(int64_t) KTGetFadeInTime(int index, TimeLineInstance instance);          // [0]
KT_EXPORT(int64_t) KTGetFadeOutTime(int index, TimeLineInstance instance);         // [0]
KT_EXPORT(void) KTSetFadeInTime(int index, int64_t time, TimeLineInstance instance);
KT_EXPORT(void) KTSetFadeOutTime(int index, int64_t time, TimeLineInstance instance);
KT_EXPORT(int64_t) KTGetMusicClipStart(int index, TimeLineInstance instance);  // [0]
KT_EXPORT(int64_t) KTGetMusicClipEnd(int index, TimeLineInstance instance);    // [0]
KT_EXPORT(void) KTSetMusicClipValidate(int index, int use, TimeLineInstance instance);
KT_EXPORT(void) KTSetMusicClipStart(int index, int64_t start, TimeLineInstance instance);
KT_EXPORT(void) KTSetMusicClipEnd(int index, int64_t end, TimeLineInstance instance);
KT_EXPORT(int64_t) KTGetMusicOriginalLength(int index, TimeLineInstance instance);  // [0]
KT_EXPORT(void) KTSetMusicVolume(int volume, int index, TimeLineInstance instance);
KT_EXPORT(int) KTGetMusicVolume(int index, TimeLineInstance instance);  // [0]

// ---- text effect and decoration tracks ----
// The document keeps a copy; the caller keeps its object [-1].
KT_EXPORT(int) KTAddTextEffect(CTextEffectContext* text, TimeLineInstance instance);
KT_EXPORT(void) KTUpdateTextEffect(int index, CTextEffectContext* text, TimeLineInstance instance);
KT_EXPORT(CTextEffectContext*) KTGetTextEffect(int index, TimeLineInstance instance);        // [0]
KT_EXPORT(CTextEffectContext*) KTGetTextEffectObject(int index, TimeLineInstance instance);  // [0]
KT_EXPORT(void) KTDelTextEffect(int index, TimeLineInstance instance);
KT_EXPORT(void) KTDeleteSelTextEffect(TimeLineInstance instance);
KT_EXPORT(void) KTClearTextEffect(TimeLineInstance instance);
// The document takes the object over [0: not taken].
KT_EXPORT(int) KTAddDecorate(CDecorateObject* decoration, TimeLineInstance instance);
KT_EXPORT(void) KTUpdateDecorate(int index, CDecorateObject* decoration, TimeLineInstance instance);
KT_EXPORT(CDecorateObject*) KTGetDecorateObject(int index, TimeLineInstance instance);  // [0]
KT_EXPORT(void) KTDelDecorate(int index, TimeLineInstance instance);
KT_EXPORT(void) KTDeleteSelDecorate(TimeLineInstance instance);
KT_EXPORT(void) KTClearDecorate(TimeLineInstance instance);

// ---- output settings and narration ----
KT_EXPORT(int) KTGetOutType(TimeLineInstance instance);  // [-1]
KT_EXPORT(void) KTSetOutType(int type, TimeLineInstance instance);
KT_EXPORT(unsigned) KTGetOutProfileXmlID(TimeLineInstance instance);  // [-1]
KT_EXPORT(unsigned) KTGetOutFormatXmlID(TimeLineInstance instance);   // [-1]
KT_EXPORT(void) KTSetOutXmlID(unsigned profile, unsigned format, TimeLineInstance instance);
// The block itself, for the caller to edit in place; its head is the path [0].
KT_EXPORT(tagFileFormatContext*) KTGetOutFileFormat(TimeLineInstance instance);
KT_EXPORT(tagFileFormatContext*) KTGetOutFilePathName(TimeLineInstance instance);
// The instance comes second here.
KT_EXPORT(void) KTSetOutFileFormat(const tagFileFormatContext* format, TimeLineInstance instance, unsigned profile,
                                   unsigned formatId, int unused);
// 1; 0, with the block unchanged, for null or a path of 260 characters or
// more [0].
KT_EXPORT(int) KTSetOutFilePathName(const WCHAR* path, TimeLineInstance instance);
// Takes the document, not the instance [0].
KT_EXPORT(int64_t) KTEstimateVideoSize(CTimeLineDoc* doc);
KT_EXPORT(int) KTStartCaptureSound(const WCHAR* wavPath, TimeLineInstance instance);  // [0]
KT_EXPORT(BOOL) KTStopCaptureSound(TimeLineInstance instance);                         // recording added [0]

#undef KT_EXPORT
