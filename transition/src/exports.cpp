// The library's flat exports.
#include "QVTransition.h"
#include "FavoriteConfig.h"
#include "TransitionCatalogue.h"

// Rendering needs nothing of the favourites, so it leaves them alone: they
// belong to the host's UI thread, and this runs on the playback thread.
int QV_STDCALL OrvoDoTransition(const tagTransitionFrames* frames, const tagTransitionParam* param) {
  return DispatchTransition(frames, param) ? 1 : 0;
}

namespace {
// The favourites as the host sees them; read from the store the first time.
tagFavoriteConfig& Favorites() {
  tagFavoriteConfig& config = *GetFavoriteConfig();
  if (config.favorites.Count() == 0 && config.remains.Count() == 0) LoadFavoriteConfig(config);
  return config;
}
}  // namespace

int QV_STDCALL OrvoGetFavoriteTransitionCount() { return Favorites().favorites.Count(); }

int QV_STDCALL OrvoGetFavoriteTransitionID(int index) {
  const TransitionList& list = Favorites().favorites;
  return index >= 0 && index < list.Count() ? list.IdAt(index) : 0;
}
