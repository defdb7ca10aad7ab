// The library's flat exports.
#include "QVTransition.h"

#include <mutex>
#include <new>

#include "FavoriteConfig.h"
#include "MultiClipObject.h"
#include "TransitionCatalogue.h"
#include "TransitionIconMgr.h"
#include "TransitionPreview.h"
#include "d3dcontext.h"
#include "render/pixelframe.h"

// Can be called again after a stop; the styles are set up only the first time. The result comes
// from the favourites step alone, so a device that couldn't be created shows up only when
// something needs it.
bool QV_STDCALL OrvoInitializeTransition() {
  static std::once_flag styles;
  std::call_once(styles, [] { OrvoInitializeMultiStyles(); });
  WriteSamplePictures();
  GetDirect3DContext();
  return LoadFavoriteConfig(*GetFavoriteConfig());
}

// Moves not yet saved are dropped here. The Direct3D context and the icon manager stay alive.
void QV_STDCALL OrvoDeinitializeTransition() {
  FreeFavoriteConfig();
  DeleteMultiObject();
}

// Rendering needs nothing of the favourites, so it leaves them alone: they
// belong to the host's UI thread, and this runs on the playback thread.
int QV_STDCALL OrvoDoTransition(const tagTransitionFrames* frames, const tagTransitionParam* param) {
  return DispatchTransition(frames, param) ? 1 : 0;
}

namespace {
// The favourites as the host sees them: read by the library's start, freed
// by its stop, empty outside them.
tagFavoriteConfig& Favorites() { return *GetFavoriteConfig(); }
}  // namespace

// An index that is out of range yields a null name and an id of 0.
int QV_STDCALL OrvoGetFavoriteTransitionCount() { return Favorites().favorites.Count(); }
const WCHAR* QV_STDCALL OrvoGetFavoriteTransitionName(int index) { return Favorites().favorites.NameAt(index); }
int QV_STDCALL OrvoGetFavoriteTransitionID(int index) { return Favorites().favorites.IdAt(index); }

// A bad index returns null and leaves *id as it was, unlike the remaining-list counterpart, which
// zeroes it first.
const WCHAR* QV_STDCALL OrvoGetFavoriteTransitionInfo(int index, int* id) {
  return Favorites().favorites.InfoAt(index, id);
}

int QV_STDCALL OrvoGetRemainTransitionCount() { return Favorites().remains.Count(); }
const WCHAR* QV_STDCALL OrvoGetRemainTransitionName(int index) { return Favorites().remains.NameAt(index); }
int QV_STDCALL OrvoGetRemainTransitionID(int index) { return Favorites().remains.IdAt(index); }

const WCHAR* QV_STDCALL OrvoGetRemainTransitionInfo(int index, int* id) {
  if (id) *id = 0;
  return Favorites().remains.InfoAt(index, id);
}

// Returns the row's index in the list it joined, or -1 if the id wasn't in the other list. Indices
// after the affected rows shift in both lists, and nothing reaches the file until the save call.
int QV_STDCALL OrvoAddTransitionToFavorite(int id) { return MoveToFavorites(Favorites(), id); }
int QV_STDCALL OrvoRemoveTransitionFromFavorite(int id) { return MoveToRemains(Favorites(), id); }
bool QV_STDCALL OrvoSaveFavoriteConfig() { return WriteFavoriteConfig(Favorites()); }
// Drops unsaved moves by reading the stored lists again.
bool QV_STDCALL OrvoCancelFavoriteConfig() { return CancelFavoriteConfig(*GetFavoriteConfig()); }
int QV_STDCALL QVTransitionIDToFavoriteIndex(int id) { return FavoriteIndexOfId(Favorites(), id); }

// An index outside the favourites becomes id 0, which ends at the fallback picture unless an icon
// is stored under 0.
CQVMemoryStream* QV_STDCALL QVGetTransitionIconData(int index) {
  return QVGetTransitionIconDataEx(OrvoGetFavoriteTransitionID(index));
}

// The caller owns the returned stream.
CQVMemoryStream* QV_STDCALL QVGetTransitionIconDataEx(int id) { return GetTransitionIconMgr()->GetIconData(id); }

// The index is resolved at the time of the call, so an earlier move may have changed which
// transition it means.
bool QV_STDCALL QVUpdateTransitionIconData(int index, const WCHAR* jpgPath) {
  return QVUpdateTransitionIconDataEx(OrvoGetFavoriteTransitionID(index), jpgPath);
}

bool QV_STDCALL QVUpdateTransitionIconDataEx(int id, const WCHAR* jpgPath) {
  return GetTransitionIconMgr()->SetIconData(id, jpgPath);
}

// Pair this with OrvoEndPlayTransition, which deletes the preview and the clips it opened from the
// paths.
CTransitionPreview* QV_STDCALL OrvoStartPlayTransition(HWND panel, const WCHAR* pathA, const WCHAR* pathB) {
  return new (std::nothrow) CTransitionPreview(panel, pathA, pathB);
}

// The clips stay the host's property and must outlive the preview.
CTransitionPreview* QV_STDCALL OrvoStartPlayTransitionEx(HWND panel, CMultiClipObject* clipA,
                                                         CMultiClipObject* clipB) {
  return new (std::nothrow) CTransitionPreview(panel, clipA, clipB);
}

void QV_STDCALL OrvoPlayTransition(CTransitionPreview* preview, int id, int64_t duration) {
  if (preview) preview->Play(id, duration);
}

// The preview survives a stop and can be played again.
void QV_STDCALL OrvoStopTransition(CTransitionPreview* preview) {
  if (preview) preview->Stop();
}

void QV_STDCALL OrvoPauseTransition(CTransitionPreview* preview) {
  if (preview) preview->Pause();
}

void QV_STDCALL OrvoEndPlayTransition(CTransitionPreview* preview) { delete preview; }
