#pragma once
// The text effect library's flat interface for its hosts: start-up, the
// user's templates, the three effect catalogues, the live preview with the
// context inside it, and the calls on a bare caption context.
//
// Handles come last. A null handle gives the default result named beside
// each call and changes nothing; no call throws.
#include <cstdint>

#include "TextEffect.h"
#include "win32/export.h"
#include "win32/notify.h"

class CQVMemoryStream;
class CMultiClipObject;
class CTextEffectInstance;
struct HWND__;
using HWND = HWND__*;

// Given by the host when it opens a preview, and copied.
struct tagTextEffectInstanceInfo {
  HWND window;              // the panel the player draws into; null plays headless
  void* user;               // handed back to the callback
  NotifyCallback callback;  // may be null; the end of play arrives as code 10000
};

// Starts the library: the style library (once per process) and the
// library's own 3D context (made when there is none; never drawn with).
// Always 1.
QV_EXTERN_C QV_API int QV_STDCALL OrvoInitializeTextEffect();
// Deletes the template list and the 3D context; the style library stays
// started. A later template call reads the list again from the store.
QV_EXTERN_C QV_API void QV_STDCALL OrvoDeinitializeTextEffect();

// Templates: named, saved caption settings, kept in the store file
// "QVTextEffect2.dll" and read on the first call. Indexes are list
// positions, ids the templates' own (delivered ones below 0x80000000, the
// user's from 0x80000001). Out of range a name is null and an id 0;
// changes out of range do nothing. Names point into the list, valid until
// it changes.
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetTextEffectCount();
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL OrvoGetTextEffectName(int index);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL OrvoGetTextEffectNameEx(unsigned id);
QV_EXTERN_C QV_API unsigned QV_STDCALL OrvoGetTextEffectID(int index);
QV_EXTERN_C QV_API void QV_STDCALL OrvoDeleteTextEffect(int index);
// A new stream the caller frees with BKFreeMemoryStream: the template's
// icon picture, or the library's own for a template without one.
QV_EXTERN_C QV_API CQVMemoryStream* QV_STDCALL OrvoGetTextEffectIcon(int index);
// Stores a picture file as the icon; a file that cannot be read changes
// nothing.
QV_EXTERN_C QV_API void QV_STDCALL OrvoUpdateTextEffectIcon(int index, const WCHAR* path);
QV_EXTERN_C QV_API void QV_STDCALL OrvoUpdateTextEffectIconEx(unsigned id, const WCHAR* path);
// Renames (the first 63 characters); null does nothing.
QV_EXTERN_C QV_API void QV_STDCALL OrvoUpdateTextEffectCaption(int index, const WCHAR* name);
QV_EXTERN_C QV_API void QV_STDCALL OrvoUpdateTextEffectCaptionEx(unsigned id, const WCHAR* name);
// Reorder: Begin, then the id of every template to keep in the new order
// (1; 0 without Begin), then End: 1 with the new order in place and the
// templates left out deleted, 0 when nothing was placed (list unchanged).
// Any other change between Begin and End drops the reorder.
QV_EXTERN_C QV_API void QV_STDCALL QVBeginUpdateTextEffectOrder();
QV_EXTERN_C QV_API int QV_STDCALL QVUpdateTextEffectOrder(unsigned id);
QV_EXTERN_C QV_API int QV_STDCALL QVEndUpdateTextEffectOrder();
// Saves the preview's settings as a new template named name (null: "No
// name"; the first 63 characters), with the picture at iconPath as its
// icon when that reads. userFlag nonzero gives a user id.
QV_EXTERN_C QV_API void QV_STDCALL QVSaveAsEffectTemplate(const WCHAR* name, const WCHAR* iconPath,
                                                          CTextEffectInstance* instance, int userFlag);
// A template onto the preview: its phases and synchronisation, the
// preview's caption, font and track times kept.
QV_EXTERN_C QV_API void QV_STDCALL QVCopyFromEffectTemplate(int index, CTextEffectInstance* instance);
QV_EXTERN_C QV_API void QV_STDCALL QVCopyFromEffectTemplateExEx(unsigned id, CTextEffectInstance* instance);
// A template onto a bare context: its phases only; caption, font,
// synchronisation, track times and selection kept.
QV_EXTERN_C QV_API void QV_STDCALL QVCopyFromEffectTemplateEx(unsigned id, CTextEffectContext* context);
// The template's settings become the preview's, caption included.
QV_EXTERN_C QV_API void QV_STDCALL QVUpdateToEffectTemplate(int index, CTextEffectInstance* instance);
QV_EXTERN_C QV_API void QV_STDCALL QVUpdateToEffectTemplateEx(unsigned id, CTextEffectInstance* instance);

// The effect catalogues. A position is a row's place in its catalogue (the
// host's combo index); an id is what contexts and templates store. Names
// are static text; out of range a name is null and an id 0.
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetEntranceEffectCount();
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL OrvoGetEntranceEffectName(int position);
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetEntranceEffectID(int position);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL OrvoGetEntranceEffectNameByID(int id);
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetRemainEffectCount();
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL OrvoGetRemainEffectName(int position);
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetRemainEffectID(int position);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL OrvoGetRemainEffectNameByID(int id);
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetExitEffectCount();
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL OrvoGetExitEffectName(int position);
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetExitEffectID(int position);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL OrvoGetExitEffectNameByID(int id);

// A bare context belongs to the caller; these calls take no lock.
// New default context; null when memory runs out.
QV_EXTERN_C QV_API CTextEffectContext* QV_STDCALL TFMallocTextEffectContext();
// A copy of src; null src gives null.
QV_EXTERN_C QV_API CTextEffectContext* QV_STDCALL TFCloneTextEffectContext(const CTextEffectContext* src);
// Deletes a context made by this library; null does nothing.
QV_EXTERN_C QV_API void QV_STDCALL TFFreeTextEffectContext(CTextEffectContext* context);
QV_EXTERN_C QV_API void QV_STDCALL QVSetTextEffectCaptionEx(const WCHAR* caption, CTextEffectContext* context);
// Points into the context's own buffer; null for a null context.
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL QVGetTextEffectCaptionEx(CTextEffectContext* context);
QV_EXTERN_C QV_API void QV_STDCALL QVSetTextEffectFontEx(const tagOrvoFont* font, CTextEffectContext* context);
QV_EXTERN_C QV_API void QV_STDCALL QVGetTextEffectFontEx(tagOrvoFont* out, CTextEffectContext* context);
QV_EXTERN_C QV_API SynchronousType QV_STDCALL QVGetTextEffectSynchronousTypeEx(CTextEffectContext* context);
QV_EXTERN_C QV_API void QV_STDCALL QVSetTextEffectSynchronousTypeEx(SynchronousType type,
                                                                    CTextEffectContext* context);
// The item's start on its track, 100-ns units.
QV_EXTERN_C QV_API void QV_STDCALL QVSetTextEffectTrackStart(int64_t start, CTextEffectContext* context);

// The live preview: the caption drawn over a background picture or video,
// looping over the effect's length at 10 frames a second in the panel of
// info (headless without one). context null: the preview makes its own;
// otherwise it draws the caller's, which must outlive it. Null only when
// memory runs out. A background that cannot be opened leaves Play inert.
QV_EXTERN_C QV_API CTextEffectInstance* QV_STDCALL QVInitTextEffectInstance(const WCHAR* backgroundPath,
                                                                            CTextEffectContext* context,
                                                                            const tagTextEffectInstanceInfo* info);
// Over the caller's clip, never deleted by the preview; with info the
// player is made at once.
QV_EXTERN_C QV_API CTextEffectInstance* QV_STDCALL QVInitTextEffectInstanceEx(CMultiClipObject* clip,
                                                                              CTextEffectContext* context,
                                                                              const tagTextEffectInstanceInfo* info);
QV_EXTERN_C QV_API void QV_STDCALL QVDeinitTextEffectInstance(CTextEffectInstance* instance);
// Play starts from 0 with the current effect length; Stop ends the player.
QV_EXTERN_C QV_API void QV_STDCALL QVPlayTextEffect(CTextEffectInstance* instance);
QV_EXTERN_C QV_API void QV_STDCALL QVStopTextEffect(CTextEffectInstance* instance);

// The context inside a preview, under the preview's lock (a change shows
// on the next frame). For a null preview: index getters -1, the entrance
// direction -1, every other getter 0; setters do nothing.
#define QV_PHASE_ACCESSOR_DECLS(Phase)                                                                          \
  QV_EXTERN_C QV_API int QV_STDCALL QVGet##Phase##EffectIndex(CTextEffectInstance* instance);                    \
  QV_EXTERN_C QV_API int64_t QV_STDCALL QVGet##Phase##EffectDuration(CTextEffectInstance* instance);             \
  QV_EXTERN_C QV_API TextDirection QV_STDCALL QVGet##Phase##EffectDirection(CTextEffectInstance* instance);      \
  QV_EXTERN_C QV_API TextPosition QV_STDCALL QVGet##Phase##EffectHPosition(CTextEffectInstance* instance);       \
  QV_EXTERN_C QV_API double QV_STDCALL QVGet##Phase##EffectCustomHPos(CTextEffectInstance* instance);            \
  QV_EXTERN_C QV_API TextPosition QV_STDCALL QVGet##Phase##EffectVPosition(CTextEffectInstance* instance);       \
  QV_EXTERN_C QV_API double QV_STDCALL QVGet##Phase##EffectCustomVPos(CTextEffectInstance* instance);            \
  QV_EXTERN_C QV_API void QV_STDCALL QVSet##Phase##EffectIndex(int position, CTextEffectInstance* instance);     \
  QV_EXTERN_C QV_API void QV_STDCALL QVSet##Phase##EffectDuration(int64_t duration, CTextEffectInstance* instance); \
  QV_EXTERN_C QV_API void QV_STDCALL QVSet##Phase##EffectDirection(TextDirection direction,                      \
                                                                   CTextEffectInstance* instance);               \
  QV_EXTERN_C QV_API void QV_STDCALL QVSet##Phase##EffectHPosition(TextPosition position,                        \
                                                                   CTextEffectInstance* instance);               \
  QV_EXTERN_C QV_API void QV_STDCALL QVSet##Phase##EffectCustomHPos(double x, CTextEffectInstance* instance);    \
  QV_EXTERN_C QV_API void QV_STDCALL QVSet##Phase##EffectVPosition(TextPosition position,                        \
                                                                   CTextEffectInstance* instance);               \
  QV_EXTERN_C QV_API void QV_STDCALL QVSet##Phase##EffectCustomVPos(double y, CTextEffectInstance* instance);
QV_PHASE_ACCESSOR_DECLS(Entrance)
QV_PHASE_ACCESSOR_DECLS(Remain)
QV_PHASE_ACCESSOR_DECLS(Exit)
#undef QV_PHASE_ACCESSOR_DECLS
QV_EXTERN_C QV_API SynchronousType QV_STDCALL QVGetTextEffectSynchronousType(CTextEffectInstance* instance);
QV_EXTERN_C QV_API void QV_STDCALL QVSetTextEffectSynchronousType(SynchronousType type, CTextEffectInstance* instance);
QV_EXTERN_C QV_API void QV_STDCALL QVSetTextEffectCaption(const WCHAR* caption, CTextEffectInstance* instance);
// Read without the lock; points into the context's buffer.
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL QVGetTextEffectCaption(CTextEffectInstance* instance);
// 80 bytes in or out; a null font does nothing.
QV_EXTERN_C QV_API void QV_STDCALL QVSetTextEffectFont(const tagOrvoFont* font, CTextEffectInstance* instance);
QV_EXTERN_C QV_API void QV_STDCALL QVGetTextEffectFont(tagOrvoFont* out, CTextEffectInstance* instance);
