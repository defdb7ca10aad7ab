// The library's flat exports.
#include "QVTransition.h"
#include "TransitionCatalogue.h"

// Rendering needs nothing of the favourites, so it leaves them alone: they
// belong to the host's UI thread, and this runs on the playback thread.
int QV_STDCALL OrvoDoTransition(const tagTransitionFrames* frames, const tagTransitionParam* param) {
  return DispatchTransition(frames, param) ? 1 : 0;
}
