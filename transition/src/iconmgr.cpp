/*
 * Finds and replaces transition icons, and decides which folder the store and sample pictures live
 * in. A lookup tries the user's store, then the delivered one, then the built-in fallback, while
 * updates go only to the user's store. The manager is built on first use from the current folder
 * and discarded when the host names another, so the folder should be chosen before anyone keeps a
 * pointer to it.
 */
#include "TransitionIconMgr.h"


#include <cstdio>
#include <memory>

#include "gdiplus/gdiplus.h"
#include "win32/module.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace {

// Empty means no folder was given; otherwise it ends in a slash, because file names are appended
// directly.
std::string folderOverride;
CTransitionIconMgr* instance = nullptr;

// The favourites record shares the store with the icons; an icon call never
// reads or replaces it.
bool IsFavoriteRecord(int id) { return (static_cast<unsigned>(id) & 0xFFFF) == 0xFFFE; }

// Judges the file by trying to build a bitmap from its bytes, so its extension plays no part.
bool IsPicture(const CQVMemoryStream& s) {
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (Gdiplus::GdipCreateBitmapFromMemory(static_cast<const BYTE*>(s.GetData()), s.GetLength(), &bitmap) !=
      Gdiplus::Ok)
    return false;
  Gdiplus::GdipDisposeImage(bitmap);
  return true;
}

}  // namespace

CTransitionIconMgr::CTransitionIconMgr(const WCHAR* storePath) : store_(new CResourceLoad(storePath)) {}

CTransitionIconMgr::CTransitionIconMgr(const WCHAR* storePath, const WCHAR* deliveredPath)
    : store_(new CResourceLoad(storePath)), delivered_(deliveredPath ? new CResourceLoad(deliveredPath) : nullptr) {}

CTransitionIconMgr::~CTransitionIconMgr() {
  delete delivered_;
  delete store_;
}

// The caller owns the result, which is null only if even the built-in picture fails to load. An id
// whose low 16 bits are 0xFFFE skips both stores and gets the fallback.
CQVMemoryStream* CTransitionIconMgr::GetIconData(int id) {
  if (!IsFavoriteRecord(id)) {
    // The user's own icons first, then the ones delivered with the library.
    for (CResourceLoad* store : {store_, delivered_}) {
      // Each store gets a fresh stream, so a failed load can't leave bytes behind for the next.
      auto stored = std::make_unique<CQVMemoryStream>();
      if (store && store->LoadResource(static_cast<unsigned>(id), stored.get())) return stored.release();
    }
  }
  auto builtIn = std::make_unique<CQVMemoryStream>();
  if (!LoadBuiltInPicture(kFallbackIconId, builtIn.get())) return nullptr;
  builtIn->Seek(0, QVSeekBegin);
  return builtIn.release();
}

// The picture is checked before the store is touched, so a bad file leaves the old icon in place.
bool CTransitionIconMgr::SetIconData(int id, const WCHAR* jpgPath) {
  if (!jpgPath || IsFavoriteRecord(id)) return false;
  CQVMemoryStream file(jpgPath);
  if (file.GetLength() <= 0 || !IsPicture(file)) return false;
  return UpdateRecord(static_cast<unsigned>(id), &file);
}

bool CTransitionIconMgr::LoadRecord(unsigned id, CQVMemoryStream* s) { return store_->LoadResource(id, s); }

bool CTransitionIconMgr::UpdateRecord(unsigned id, CQVMemoryStream* s) {
  const std::string path = win32::ToUtf8(store_->GetModulePath());
  // Taken before the store is created, so that two programs sharing the lock can't both find it
  // missing and create it.
  win32::StoreLock shared(path);
  if (!win32::CreateResourceStoreIfMissing(path)) return false;
  return store_->UpdateResourceW(id, s);
}

// The pointer belongs to this module and is valid until UseTransitionFolder deletes the manager.
CTransitionIconMgr* GetTransitionIconMgr() {
  if (!instance) {
    const std::string own = TransitionFolder() + kTransitionStoreName;
    const std::string beside = win32::ModuleFolder(QV_THIS_MODULE()) + kTransitionStoreName;
    const std::u16string ownPath = win32::FromUtf8(own), besidePath = win32::FromUtf8(beside);
    // A folder given by the host holds everything; otherwise a user whose
    // store is kept apart from the library still sees the delivered icons.
    const bool apart = folderOverride.empty() && own != beside;
    instance = new CTransitionIconMgr(ownPath.c_str(), apart ? besidePath.c_str() : nullptr);
  }
  return instance;
}

std::string TransitionFolder() {
  if (!folderOverride.empty()) return folderOverride;
  return win32::WritableFolderBeside(QV_THIS_MODULE());
}

// An empty string returns to the default folder, and "data" becomes "data/".
void UseTransitionFolder(const std::string& folder) {
  folderOverride = folder;
  if (!folderOverride.empty() && folderOverride.back() != '/') folderOverride += '/';
  delete instance;
  instance = nullptr;
}

void WriteSamplePictures() {
  const struct {
    const char* name;
    unsigned id;
  } samples[] = {{"A.jpg", kSamplePictureAId}, {"B.jpg", kSamplePictureBId}};
  for (const auto& sample : samples) {
    const std::string path = TransitionFolder() + sample.name;
    // An existing file is kept, so a user's own A.jpg or B.jpg isn't overwritten.
    if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
      std::fclose(existing);
      continue;
    }
    CQVMemoryStream picture;
    if (!LoadBuiltInPicture(sample.id, &picture) || picture.GetLength() <= 0) continue;
    // Whole or not at all: a failed write leaves no half picture behind.
    win32::WriteFileAtomically(path, picture.GetData(), static_cast<size_t>(picture.GetLength()));
  }
}
