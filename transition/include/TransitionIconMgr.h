#pragma once
// The library's store file "QVTransition2.dll" (one JPG icon a transition
// id, and the favourites record), the built-in pictures that stand in for
// missing icons, and the two sample pictures written beside the library.
#include <string>

#include "QVMemoryStream.h"
#include "ResourceLoad.h"
#include "win32/wintypes.h"

inline constexpr char kTransitionStoreName[] = "QVTransition2.dll";

// Built-in pictures of the library, resource type "JPG".
inline constexpr unsigned kFallbackIconId = 102;    // 80 x 60, every id without a stored icon
inline constexpr unsigned kSamplePictureAId = 103;  // 400 x 225, "A.jpg"
inline constexpr unsigned kSamplePictureBId = 104;  // 400 x 225, "B.jpg"

class CTransitionIconMgr {
 public:
  explicit CTransitionIconMgr(const WCHAR* storePath);
  // With the store delivered beside the library as well, when the user's
  // own store lives elsewhere: icons the own store lacks are read from it.
  CTransitionIconMgr(const WCHAR* storePath, const WCHAR* deliveredPath);
  virtual ~CTransitionIconMgr();
  CTransitionIconMgr(const CTransitionIconMgr&) = delete;
  CTransitionIconMgr& operator=(const CTransitionIconMgr&) = delete;

  // A new stream the caller deletes: the icon the own store holds for the
  // id, else the delivered store's, else the built-in picture (position 0);
  // null only when that is missing too.
  CQVMemoryStream* GetIconData(int id);
  // Stores the picture file as the id's icon. A file that cannot be read or
  // is not a picture is refused (false) and the old icon kept.
  bool SetIconData(int id, const WCHAR* jpgPath);

  // A record of the store appended to s; false when the store or the
  // record is missing.
  bool LoadRecord(unsigned id, CQVMemoryStream* s);
  // Replaces or adds a record; a missing store file is created first. False
  // when the store could not be rewritten (the old file is kept).
  bool UpdateRecord(unsigned id, CQVMemoryStream* s);

  const WCHAR* StorePath() const { return store_->GetModulePath(); }

 private:
  CResourceLoad* store_;
  CResourceLoad* delivered_ = nullptr;
};

// The process's icon manager, on the store in TransitionFolder() (and the
// delivered one beside the library when that folder is another); created
// on the first call.
CTransitionIconMgr* GetTransitionIconMgr();

// The folder of the store and the sample pictures, with a trailing '/':
// beside the library, or the per-user data folder when the library's folder
// cannot be written.
std::string TransitionFolder();
// Keeps the library's files in another folder from now on (for hosts that
// keep them elsewhere, and for tests); the next call reopens the store there.
void UseTransitionFolder(const std::string& folder);

// Writes "A.jpg" and "B.jpg" into TransitionFolder() from the built-in
// pictures, each only when no such file is there; failures are skipped.
void WriteSamplePictures();

// The bytes of a built-in picture appended to s; false when there is none.
bool LoadBuiltInPicture(unsigned id, CQVMemoryStream* s);
