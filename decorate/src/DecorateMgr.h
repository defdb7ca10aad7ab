#pragma once
// The catalogue of decorations the user can pick: one filter per effect of
// the effect library, enumerated at start-up, and the photo frames and
// banners added from picture files, kept in the store file
// "QVDecorate2.dll" with their pictures. An entry is addressed by type and
// index. Catalogue operations come from the host's UI thread; every read
// and rewrite of the store goes through one lock, since banners on the
// timeline fetch their pictures from the store on other threads.
#include <memory>
#include <string>
#include <vector>

#include "DecorateObject.h"
#include "ResourceLoad.h"
#include "pixfx.h"

class CDecorateMgr {
 public:
  static constexpr int kMaxEntries = 1024;
  // Store record of the catalogue (record 65534 of the store).
  static constexpr unsigned kCatalogueId = 0xFFFFFE;
  static constexpr unsigned kFirstPhotoFrameId = 1000000;
  static constexpr unsigned kFirstBannerId = 2000000;
  // Ids stay below these so that their store records (the low 16 bits)
  // never meet another type's or the catalogue's.
  static constexpr unsigned kPhotoFrameIdEnd = kFirstPhotoFrameId + (kFirstBannerId & 0xFFFF) - (kFirstPhotoFrameId & 0xFFFF);
  static constexpr unsigned kBannerIdEnd = kFirstBannerId + (kCatalogueId & 0xFFFF) - (kFirstBannerId & 0xFFFF);

  explicit CDecorateMgr(const std::string& storePath);
  virtual ~CDecorateMgr();
  CDecorateMgr(const CDecorateMgr&) = delete;
  CDecorateMgr& operator=(const CDecorateMgr&) = delete;

  // Filters from the effect library and stored photo frames and banners;
  // later calls keep what the first one built.
  void Fill();

  int Count(int type) const;
  // The entry, or null for an index or type out of range.
  CDecorateObject* Entry(int type, int index) const;
  int GetParamCount(int type, int index) const;
  const WCHAR* GetParamName(int type, int index, int param) const;
  int GetParamValue(int type, int index, int param) const;
  void SetParamValue(int type, int index, int value, int param);
  bool DecorateStill(int type, int index, const tagVideoFrame& frame) const;
  // A new copy of the entry, owned by the caller.
  CDecorateObject* CopyEntry(int type, int index) const;
  int IndexOfId(int type, unsigned id) const;

  // Adds a photo frame (1) or banner (2) from a picture file to the stored
  // catalogue and writes the picture and the catalogue to the store. False, with nothing changed,
  // for another type, a file that cannot be read or decoded, a full list,
  // no ids left, an unsound rectangle or a store that cannot be written.
  bool AddDecorate(int type, const WCHAR* path, const OrvoClipRect* rect);
  // Removes a photo frame or banner; false, with nothing changed, when the
  // catalogue cannot be rewritten. Its id is never given out again.
  bool DeleteDecorate(int type, int index);

  // The effect library's enumeration lands here.
  bool AddFilter(const tagEffectDesc& effect);
  bool AddFilterParam(const tagEffectParam& param);

  // Store access under the lock.
  bool LoadStoredRecord(unsigned id, CQVMemoryStream* s);
  bool WriteStoredRecord(unsigned id, CQVMemoryStream* s);

  // Reads the catalogue record afresh from the store: what it names becomes
  // the photo frame and banner lists (entries already held stay the same
  // objects). A record that cannot be read whole keeps what is shown (on
  // the first read, what could be read) and blocks every rewrite, so the
  // entries it still holds are not lost. Adds and deletes read it again
  // under the store's lock before they change it.
  void LoadCatalogue();
  bool WriteCatalogue();

  const std::string& StorePath() const { return storePath_; }

 private:
  std::vector<std::unique_ptr<CDecorateObject>>& List(int type);
  const std::vector<std::unique_ptr<CDecorateObject>>* ListOf(int type) const;
  unsigned& NextId(int type);

  std::vector<std::unique_ptr<CDecorateObject>> filters_, photoFrames_, banners_;
  std::string storePath_;
  std::unique_ptr<CResourceLoad> store_;
  unsigned nextPhotoFrameId_ = kFirstPhotoFrameId;
  unsigned nextBannerId_ = kFirstBannerId;
  bool filled_ = false;
  bool catalogueDamaged_ = false;
};

// The process's catalogue, made on first use.
CDecorateMgr* GetDecorateMgr();
void DeleteDecorateMgr();
// The store the next catalogue opens (empty: beside the library). For the
// store generator and tests.
void SetDecorateStorePath(const std::string& path);

// Store access for decorations drawing on any thread: reads the record of
// a decoration id under the catalogue's lock.
bool LoadStoredPicture(unsigned id, CQVMemoryStream* s);

int QV_STDCALL EnumEffectCallback(const tagEffectDesc* effect, void* catalogue);
int QV_STDCALL AddEffectParamCallback(const tagEffectParam* param, void* catalogue);
