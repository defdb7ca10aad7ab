#pragma once
// The transition library's flat interface for its hosts.
#include "TransitionTypes.h"
#include "win32/export.h"

class CQVMemoryStream;
class CMultiClipObject;
class CTransitionPreview;
struct HWND__;
using HWND = HWND__*;

// Starts the library: the style library (once per process), the sample
// pictures beside the library, the 3D context and the favourites from the
// store. Always true.
QV_EXTERN_C QV_API bool QV_STDCALL OrvoInitializeTransition();
// Frees the favourites and the pixel family's mask cache; the 3D context
// and the icons stay.
QV_EXTERN_C QV_API void QV_STDCALL OrvoDeinitializeTransition();

// Renders transition param->id at param->position within param->duration
// from frames->from (outgoing) and frames->to (incoming) into frames->out,
// on the caller's thread; any thread may call it. An id the catalogue does
// not hold renders as no transition (the outgoing frame in the first half,
// the incoming one in the second) and gives 0; a null argument writes
// nothing and gives 0. 1 on success.
QV_EXTERN_C QV_API int QV_STDCALL OrvoDoTransition(const tagTransitionFrames* frames, const tagTransitionParam* param);

// The user's favourite transitions and the other (remain) ones, loaded from
// the store on first use. Indexes count from 0 in list order; outside the
// list a name is null, an id 0, and the Info calls give null (the favourite
// form leaves *id as it was, the remain form sets it to 0).
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetFavoriteTransitionCount();
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL OrvoGetFavoriteTransitionName(int index);
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetFavoriteTransitionID(int index);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL OrvoGetFavoriteTransitionInfo(int index, int* id);
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetRemainTransitionCount();
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL OrvoGetRemainTransitionName(int index);
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetRemainTransitionID(int index);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL OrvoGetRemainTransitionInfo(int index, int* id);
// Moves a transition between the lists: its new index, or -1 when it is
// not in the list it would leave.
QV_EXTERN_C QV_API int QV_STDCALL OrvoAddTransitionToFavorite(int id);
QV_EXTERN_C QV_API int QV_STDCALL OrvoRemoveTransitionFromFavorite(int id);
// Stores both lists; false when the store could not be written.
QV_EXTERN_C QV_API bool QV_STDCALL OrvoSaveFavoriteConfig();
// Drops the moves made since the last save: both lists as stored. True.
QV_EXTERN_C QV_API bool QV_STDCALL OrvoCancelFavoriteConfig();
// The favourites index of a transition id; -1 when it is not a favourite.
QV_EXTERN_C QV_API int QV_STDCALL QVTransitionIDToFavoriteIndex(int id);

// Icons: a new stream the caller deletes, holding the stored icon or the
// built-in picture; null only when even that is missing. A favourite index
// outside the list stands for id 0. The update calls store a picture file
// as the icon; false when it is not a readable picture or the store could
// not be written.
QV_EXTERN_C QV_API CQVMemoryStream* QV_STDCALL QVGetTransitionIconData(int index);
QV_EXTERN_C QV_API CQVMemoryStream* QV_STDCALL QVGetTransitionIconDataEx(int id);
QV_EXTERN_C QV_API bool QV_STDCALL QVUpdateTransitionIconData(int index, const WCHAR* jpgPath);
QV_EXTERN_C QV_API bool QV_STDCALL QVUpdateTransitionIconDataEx(int id, const WCHAR* jpgPath);

// The picker's live preview in a panel. The plain form opens the two
// pictures (red and green solid clips when they cannot be opened); the Ex
// form plays the caller's clips and never deletes them. Null only when
// memory runs out. The other calls ignore a null handle.
QV_EXTERN_C QV_API CTransitionPreview* QV_STDCALL OrvoStartPlayTransition(HWND panel, const WCHAR* pathA,
                                                                        const WCHAR* pathB);
QV_EXTERN_C QV_API CTransitionPreview* QV_STDCALL OrvoStartPlayTransitionEx(HWND panel, CMultiClipObject* clipA,
                                                                          CMultiClipObject* clipB);
// Plays transition id over duration (100 ns) from its start.
QV_EXTERN_C QV_API void QV_STDCALL OrvoPlayTransition(CTransitionPreview* preview, int id, int64_t duration);
QV_EXTERN_C QV_API void QV_STDCALL OrvoStopTransition(CTransitionPreview* preview);
QV_EXTERN_C QV_API void QV_STDCALL OrvoPauseTransition(CTransitionPreview* preview);
// Deletes the preview: its player, its own clips and its frames.
QV_EXTERN_C QV_API void QV_STDCALL OrvoEndPlayTransition(CTransitionPreview* preview);
