/*
 * Keeps one process-wide set of three decoration lists and answers queries on them by type and
 * index. Fill enumerates the effect library, whose callbacks append filters and their parameters,
 * then reads the other two lists from the store. Adding or deleting a photo frame or banner runs
 * one cycle under the process mutex and then the store lock: read the record again, change the
 * list, write it back, and undo the change in memory if the write fails. Threads that draw come in
 * through LoadStoredPicture and share the same mutex.
 */
#include "DecorateMgr.h"

#include <algorithm>
#include <mutex>

#include "QVMemoryStream.h"
#include "records.h"
#include "win32/module.h"
#include "win32/resources.h"
#include "win32/wstring.h"

using namespace decorate;

namespace {

constexpr const char* kStoreName = "QVDecorate2.dll";
// Follows the photo frames in the catalogue record: the next ids to give
// out, so an id is never given out twice. Older readers stop before it.
constexpr std::u16string_view kNextIdTag = u"Next Decorate ID";

// Guards the catalogue's creation and deletion and every store access in
// this process; win32::StoreLock keeps other programs out.
std::recursive_mutex& CatalogueMutex() {
  // Recursive because locked functions call each other: LoadStoredPicture holds it while
  // GetDecorateMgr and LoadStoredRecord take it again on the same thread.
  static std::recursive_mutex lock;
  return lock;
}

CDecorateMgr* g_catalogue = nullptr;
std::string g_storePathOverride;

// Beside the library when that folder is writable; otherwise the per-user
// folder, which starts from a copy of the store beside the library.
std::string DefaultStorePath() {
  const HMODULE module = QV_THIS_MODULE();
  const std::string own = win32::WritableFolderBeside(module) + kStoreName;
  win32::SeedResourceStore(win32::ModuleFolder(module) + kStoreName, own);
  return own;
}

// The cast is unchecked, so T must be the entry's real class; CopyEntry picks it from the list the
// entry came from.
template <typename T>
T* NewCopy(const CDecorateObject* entry) {
  return new T(static_cast<const T*>(entry));
}

}  // namespace

// ---- the process's catalogue ----------------------------------------------

CDecorateMgr* GetDecorateMgr() {
  std::lock_guard<std::recursive_mutex> hold(CatalogueMutex());
  if (!g_catalogue)
    g_catalogue = new CDecorateMgr(g_storePathOverride.empty() ? DefaultStorePath() : g_storePathOverride);
  return g_catalogue;
}

// Destroys the lists as well, so pointers got from GetDecorateMgr or Entry end here. The next
// GetDecorateMgr makes a new catalogue that needs its own Fill.
void DeleteDecorateMgr() {
  std::lock_guard<std::recursive_mutex> hold(CatalogueMutex());
  delete g_catalogue;
  g_catalogue = nullptr;
}

void SetDecorateStorePath(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(CatalogueMutex());
  g_storePathOverride = path;
}

// One hold of the mutex covers both the lookup and the read, so DeleteDecorateMgr on another
// thread cannot destroy the catalogue between them.
bool LoadStoredPicture(unsigned id, CQVMemoryStream* s) {
  std::lock_guard<std::recursive_mutex> hold(CatalogueMutex());
  return GetDecorateMgr()->LoadStoredRecord(id, s);
}

int EnumEffectCallback(const tagEffectDesc* effect, void* catalogue) {
  if (!effect || !catalogue) return 0;
  return static_cast<CDecorateMgr*>(catalogue)->AddFilter(*effect) ? 1 : 0;
}

int AddEffectParamCallback(const tagEffectParam* param, void* catalogue) {
  if (!param || !catalogue) return 0;
  return static_cast<CDecorateMgr*>(catalogue)->AddFilterParam(*param) ? 1 : 0;
}

// ---- CDecorateMgr ---------------------------------------------------------

CDecorateMgr::CDecorateMgr(const std::string& storePath)
    : storePath_(storePath), store_(std::make_unique<CResourceLoad>(win32::FromUtf8(storePath).c_str())) {}

CDecorateMgr::~CDecorateMgr() = default;

void CDecorateMgr::Fill() {
  if (filled_) return;
  filled_ = true;
  OrvoEnumEffect(EnumEffectCallback, this);
  LoadCatalogue();
}

// Any type that is neither filter nor photo frame gives the banners, so callers check the type
// first; ListOf is the one that returns null for unknown types.
std::vector<std::unique_ptr<CDecorateObject>>& CDecorateMgr::List(int type) {
  return type == DecorateFilter ? filters_ : (type == DecoratePhotoFrame ? photoFrames_ : banners_);
}

const std::vector<std::unique_ptr<CDecorateObject>>* CDecorateMgr::ListOf(int type) const {
  switch (type) {
    case DecorateFilter: return &filters_;
    case DecoratePhotoFrame: return &photoFrames_;
    case DecorateBanner: return &banners_;
    default: return nullptr;
  }
}

unsigned& CDecorateMgr::NextId(int type) { return type == DecoratePhotoFrame ? nextPhotoFrameId_ : nextBannerId_; }

int CDecorateMgr::Count(int type) const {
  const auto* list = ListOf(type);
  return list ? static_cast<int>(list->size()) : 0;
}

// The pointer stays owned by the list. It holds until the entry is deleted or a reload finds that
// the store no longer names it.
CDecorateObject* CDecorateMgr::Entry(int type, int index) const {
  const auto* list = ListOf(type);
  if (!list || index < 0 || index >= static_cast<int>(list->size())) return nullptr;
  return (*list)[index].get();
}

int CDecorateMgr::GetParamCount(int type, int index) const {
  CDecorateObject* e = Entry(type, index);
  return e ? e->GetParamCount() : 0;
}

const WCHAR* CDecorateMgr::GetParamName(int type, int index, int param) const {
  CDecorateObject* e = Entry(type, index);
  return e ? e->GetParamName(param) : nullptr;
}

int CDecorateMgr::GetParamValue(int type, int index, int param) const {
  CDecorateObject* e = Entry(type, index);
  return e ? e->GetParamValue(param) : 0;
}

void CDecorateMgr::SetParamValue(int type, int index, int value, int param) {
  if (CDecorateObject* e = Entry(type, index)) e->SetParamValue(value, param);
}

bool CDecorateMgr::DecorateStill(int type, int index, const tagVideoFrame& frame) const {
  CDecorateObject* e = Entry(type, index);
  return e && e->DecorateFrame(frame);
}

// Entry has already turned unknown types away, so the default case can only be a banner.
CDecorateObject* CDecorateMgr::CopyEntry(int type, int index) const {
  const CDecorateObject* e = Entry(type, index);
  if (!e) return nullptr;
  switch (type) {
    case DecorateFilter: return NewCopy<CFilterDecorate>(e);
    case DecoratePhotoFrame: return NewCopy<CPhotoFrameDecorate>(e);
    default: return NewCopy<CBannerDecorate>(e);
  }
}

int CDecorateMgr::IndexOfId(int type, unsigned id) const {
  const auto* list = ListOf(type);
  if (!list) return -1;
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i]->GetDecorateID() == id) return static_cast<int>(i);
  return -1;
}

bool CDecorateMgr::AddFilter(const tagEffectDesc& effect) {
  if (filters_.size() >= size_t(kMaxEntries)) return false;
  // Filter ids simply count up from 0 in the order of enumeration; they are not the effect's own
  // id, which is passed separately.
  const unsigned id = filters_.empty() ? 0 : filters_.back()->GetDecorateID() + 1;
  filters_.push_back(std::make_unique<CFilterDecorate>(static_cast<unsigned>(effect.id), id));
  // The filter must be in the list before this call: each parameter reported comes back through
  // AddEffectParamCallback to AddFilterParam, which attaches it to the last filter.
  if (effect.enumParams) effect.enumParams(effect.id, AddEffectParamCallback, this);
  return true;
}

bool CDecorateMgr::AddFilterParam(const tagEffectParam& param) {
  if (filters_.empty()) return false;
  filters_.back()->AddParam(param.name, param.defaultValue);
  return true;
}

bool CDecorateMgr::AddDecorate(int type, const WCHAR* path, const OrvoClipRect* rect) {
  if ((type != DecoratePhotoFrame && type != DecorateBanner) || !path || !*path || (rect && !RectIsSound(*rect)))
    return false;
  // The file is read before either lock is taken, so a slow disk does not hold up threads fetching
  // pictures. Its bytes are later stored as they are.
  CQVMemoryStream file(path);
  if (file.GetLength() <= 0) return false;
  // Another program may have added or removed entries since we read the
  // catalogue: the change applies to what is stored now.
  std::lock_guard<std::recursive_mutex> hold(CatalogueMutex());
  // Both locks stay held from the reload to the last write; otherwise another program's change
  // made in between would be overwritten.
  win32::StoreLock shared(storePath_);
  LoadCatalogue();
  auto& list = List(type);
  unsigned& next = NextId(type);
  const unsigned end = type == DecoratePhotoFrame ? kPhotoFrameIdEnd : kBannerIdEnd;
  // Photo frame ids run from 1000000 to 1016959, whose low 16 bits are 16960 to 33919. Banners
  // start at 33920 in those bits, so id 1016960 would land on the first banner's record.
  if (catalogueDamaged_ || list.size() >= size_t(kMaxEntries) || next >= end) return false;

  const unsigned id = next;
  const OrvoClipRect where = rect ? *rect : (type == DecoratePhotoFrame ? OrvoClipRect{0, 0, 1, 1} : OrvoClipRect{});
  std::unique_ptr<CBannerDecorate> entry;
  if (type == DecoratePhotoFrame)
    entry = std::make_unique<CPhotoFrameDecorate>(path, where, id);
  else
    entry = std::make_unique<CBannerDecorate>(path, where, id);
  // A picture that did not decode leaves no bits; nothing has been listed or written yet, so there
  // is nothing to undo.
  if (!entry->GetPicture().bits) return false;

  list.push_back(std::move(entry));
  // The counter moves before the write because WriteCatalogue stores it in the record.
  next = id + 1;
  // The picture goes first, so the stored catalogue does not name an id whose picture failed to be
  // written.
  if (WriteStoredRecord(id, &file) && WriteCatalogue()) return true;
  // Undone: the id was never recorded, so the next add takes it again.
  list.pop_back();
  next = id;
  return false;
}

bool CDecorateMgr::DeleteDecorate(int type, int index) {
  if ((type != DecoratePhotoFrame && type != DecorateBanner) || !Entry(type, index)) return false;
  // The id is taken before the reload, which can shift indexes or destroy the entry. If another
  // program removed the entry at 0, the one at 2 is found again at 1.
  const unsigned id = Entry(type, index)->GetDecorateID();
  std::lock_guard<std::recursive_mutex> hold(CatalogueMutex());
  win32::StoreLock shared(storePath_);
  LoadCatalogue();
  if (catalogueDamaged_) return false;
  index = IndexOfId(type, id);
  if (index < 0) return true;  // another program removed it already
  auto& list = List(type);
  // Held here rather than destroyed, so a failed write can put the same object back in its old
  // place.
  std::unique_ptr<CDecorateObject> entry = std::move(list[index]);
  list.erase(list.begin() + index);
  if (!WriteCatalogue()) {
    list.insert(list.begin() + index, std::move(entry));
    return false;
  }
  // The catalogue no longer names it; its picture is only space now.
  CQVMemoryStream empty;
  // The result is ignored: if this fails, the old picture merely keeps taking up space under an id
  // no longer listed.
  WriteStoredRecord(entry->GetDecorateID(), &empty);
  return true;
}

// The lock also protects store_ itself, which LoadCatalogue replaces with a new object.
bool CDecorateMgr::LoadStoredRecord(unsigned id, CQVMemoryStream* s) {
  std::lock_guard<std::recursive_mutex> hold(CatalogueMutex());
  return store_->LoadResource(id, s);
}

bool CDecorateMgr::WriteStoredRecord(unsigned id, CQVMemoryStream* s) {
  std::lock_guard<std::recursive_mutex> hold(CatalogueMutex());
  // AddDecorate and DeleteDecorate already hold this lock when they get here, so it has to nest
  // within one thread.
  win32::StoreLock shared(storePath_);
  // A missing store is made on the first write.
  if (!win32::CreateResourceStoreIfMissing(storePath_)) return false;
  return store_->UpdateResourceW(id, s);
}

void CDecorateMgr::LoadCatalogue() {
  std::lock_guard<std::recursive_mutex> hold(CatalogueMutex());
  // A fresh look at the file: another program may have rewritten it.
  store_ = std::make_unique<CResourceLoad>(win32::FromUtf8(storePath_).c_str());
  CQVMemoryStream record;
  // With no record to load, as before the first add, the lists and counters stay as they are and
  // writing is not blocked.
  if (!LoadStoredRecord(kCatalogueId, &record)) return;
  record.Seek(0, QVSeekBegin);
  // Banners first, then photo frames, each list as a count and records.
  std::vector<std::unique_ptr<CDecorateObject>> stored[2];
  bool damaged = false;
  auto readList = [&](int type, std::vector<std::unique_ptr<CDecorateObject>>& list) {
    uint32_t count = 0;
    if (!ReadU32(&record, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      std::unique_ptr<CBannerDecorate> entry;
      if (type == DecoratePhotoFrame)
        entry = std::make_unique<CPhotoFrameDecorate>();
      else
        entry = std::make_unique<CBannerDecorate>();
      if (!entry->ReadFromStream(&record)) return false;
      if (list.size() >= size_t(kMaxEntries)) {
        damaged = true;  // more than a list holds: keep the record as it is
        // Reading goes on past the limit so that the stream reaches the next list. With a count of
        // 1500, 1024 entries are kept and 476 are parsed and dropped.
        continue;
      }
      list.push_back(std::move(entry));
    }
    return true;
  };
  const bool whole = readList(DecorateBanner, stored[0]) && readList(DecoratePhotoFrame, stored[1]);
  uint32_t nextPhotoFrame = 0, nextBanner = 0;
  // A record without the tag is still whole; the counters then come from the highest ids below.
  // The tag matters after the newest entry is deleted: with 1000004 gone and 1000003 the highest
  // left, the stored 1000005 stops 1000004 from being reused.
  if (whole && ReadTag(&record, kNextIdTag) && ReadU32(&record, nextPhotoFrame) && ReadU32(&record, nextBanner)) {
    nextPhotoFrameId_ = std::max(nextPhotoFrameId_, nextPhotoFrame);
    nextBannerId_ = std::max(nextBannerId_, nextBanner);
  }
  if (!whole || damaged) {
    // What is shown stays; a first read shows what could be read.
    catalogueDamaged_ = true;
    if (!banners_.empty() || !photoFrames_.empty()) return;
  }
  // The stored lists replace ours; entries we hold already are kept as the
  // same objects.
  auto take = [](std::vector<std::unique_ptr<CDecorateObject>>& ours,
                 std::vector<std::unique_ptr<CDecorateObject>>& from) {
    for (auto& e : from)
      for (auto& mine : ours)
        if (mine && mine->GetDecorateID() == e->GetDecorateID()) {
          // Keeping our object preserves pointers already handed out and its current state. The
          // slot it leaves is null, which is why the search tests mine first.
          e = std::move(mine);
          break;
        }
    // Entries of ours that the store did not name are destroyed here.
    ours = std::move(from);
  };
  take(banners_, stored[0]);
  take(photoFrames_, stored[1]);
  // Counters only ever rise: a highest stored id of 1000007 gives at least 1000008.
  for (const auto& e : photoFrames_) nextPhotoFrameId_ = std::max(nextPhotoFrameId_, e->GetDecorateID() + 1);
  for (const auto& e : banners_) nextBannerId_ = std::max(nextBannerId_, e->GetDecorateID() + 1);
}

// The order written here, banners, photo frames, tag, next photo frame id, next banner id, must
// match what LoadCatalogue reads. The record is built in memory first, so an entry that fails to
// serialise leaves the store untouched.
bool CDecorateMgr::WriteCatalogue() {
  if (catalogueDamaged_) return false;
  CQVMemoryStream record;
  for (const auto* list : {&banners_, &photoFrames_}) {
    if (!WriteU32(&record, static_cast<uint32_t>(list->size()))) return false;
    for (const auto& e : *list)
      if (!e->WriteToStream(&record)) return false;
  }
  if (!WriteTag(&record, kNextIdTag) || !WriteU32(&record, nextPhotoFrameId_) || !WriteU32(&record, nextBannerId_))
    return false;
  return WriteStoredRecord(kCatalogueId, &record);
}
