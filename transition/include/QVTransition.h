#pragma once
// The transition library's flat interface for its hosts.
#include "TransitionTypes.h"
#include "win32/export.h"

// Renders transition param->id at param->position within param->duration
// from frames->from (outgoing) and frames->to (incoming) into frames->out,
// on the caller's thread; any thread may call it. An id the catalogue does
// not hold renders as no transition (the outgoing frame in the first half,
// the incoming one in the second) and gives 0; a null argument writes
// nothing and gives 0. 1 on success.
QV_EXTERN_C QV_API int QV_STDCALL OrvoDoTransition(const tagTransitionFrames* frames, const tagTransitionParam* param);

// The user's favourite transitions, loaded from the store on first use.
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetFavoriteTransitionCount();
// The id of favourite index; 0 (no transition) outside 0 .. count - 1.
QV_EXTERN_C QV_API int QV_STDCALL OrvoGetFavoriteTransitionID(int index);
