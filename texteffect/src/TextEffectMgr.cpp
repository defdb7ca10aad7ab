// The template list and its store.
#include "TextEffectMgr.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Basekit.h"
#include "TextEffectInstance.h"
#include "qvlog.h"
#include "win32/module.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace {

constexpr WCHAR kTemplateTag[] = u"Text Effect Template";
constexpr int kTagBytes = 42;
static_assert(sizeof(kTemplateTag) == kTagBytes);
constexpr int kEntryBytes = 140;
constexpr int kStartCapacity = 16;
constexpr WCHAR kNoName[] = u"No name";
constexpr unsigned kRecordMask = 0xFFFF;

CTextEffectMgr* g_templates = nullptr;
std::string g_storePathOverride;

bool ReadBytes(CQVMemoryStream& s, void* dst, int n) {
  int got = 0;
  return s.Read(dst, n, &got) && got == n;
}

void SetName(tagTextEffectTemplate& entry, const WCHAR* name) {
  std::memset(entry.name, 0, sizeof entry.name);
  win32::StrCopy(entry.name, kTemplateNameUnits, name);
}

bool ReadEntry(CQVMemoryStream& s, tagTextEffectTemplate& entry) {
  // The tag is compared over its fixed length, its NUL included: a stored
  // tag need not hold one.
  WCHAR tag[kTagBytes / 2] = {};
  if (!ReadBytes(s, tag, kTagBytes) || std::memcmp(tag, kTemplateTag, kTagBytes) != 0) return false;
  unsigned char raw[kEntryBytes];
  if (!ReadBytes(s, raw, kEntryBytes)) return false;
  std::memcpy(entry.name, raw, sizeof entry.name);
  entry.name[kTemplateNameUnits - 1] = 0;  // a name without terminator keeps 63 characters
  std::memcpy(&entry.id, raw + 128, 4);
  std::memcpy(&entry.iconId, raw + 132, 4);
  entry.context = nullptr;
  auto context = std::make_unique<CTextEffectContext>();
  if (!context->ReadFromStream(&s)) return false;
  entry.context = context.release();
  return true;
}

void WriteEntry(CQVMemoryStream& s, const tagTextEffectTemplate& entry) {
  s.Write(kTemplateTag, kTagBytes);
  unsigned char raw[kEntryBytes] = {};
  std::memcpy(raw, entry.name, sizeof entry.name);
  std::memcpy(raw + 128, &entry.id, 4);
  std::memcpy(raw + 132, &entry.iconId, 4);
  // The context slot is a pointer in memory only: 4 zero bytes here.
  s.Write(raw, kEntryBytes);
  entry.context->WriteToStream(&s);
}

// A picture file's bytes; empty when it cannot be read.
std::unique_ptr<CQVMemoryStream> ReadPicture(const WCHAR* path) {
  if (!path || !*path) return nullptr;
  auto file = std::make_unique<CQVMemoryStream>(path);
  if (file->GetLength() <= 0) return nullptr;
  return file;
}

bool GrowList(tagTemplateList& list, int capacity) {
  const int bytes = capacity * int(sizeof(tagTextEffectTemplate));
  void* grown = list.entries ? ReallocLocalMemory(list.entries, bytes) : GetLocalMemory(bytes);
  if (!grown) return false;
  list.entries = static_cast<tagTextEffectTemplate*>(grown);
  for (int i = list.capacity; i < capacity; ++i) std::memset(&list.entries[i], 0, sizeof list.entries[i]);
  list.capacity = capacity;
  return true;
}

// Reads the list record; a missing record is an empty list (present
// false).
bool ReadList(CResourceLoad& store, tagTemplateList& list, int& stated, bool& present) {
  stated = 0;
  present = false;
  if (!GrowList(list, kStartCapacity)) return false;
  CQVMemoryStream record;
  if (!store.LoadResource(kTemplateListRecord, &record)) return true;
  present = true;
  return ReadTemplateList(record, list, stated);
}

}  // namespace

// ---- the list record ----------------------------------------------------------

bool ReadTemplateList(CQVMemoryStream& record, tagTemplateList& list, int& stated) {
  // The count is never trusted for an allocation: entries grow as blocks
  // are read, and the first block that does not read whole ends the list.
  stated = 0;
  record.Seek(0, QVSeekBegin);
  if (!record.ReadDword(stated) || stated < 0) return false;
  for (int i = 0; i < stated; ++i) {
    if (list.count >= list.capacity && !GrowList(list, std::max(kStartCapacity, list.capacity * 2))) return false;
    tagTextEffectTemplate& entry = list.entries[list.count];
    if (!ReadEntry(record, entry)) {
      std::memset(&entry, 0, sizeof entry);
      return false;
    }
    ++list.count;
  }
  return true;
}

void WriteTemplateList(CQVMemoryStream& record, const tagTemplateList& list) {
  record.WriteDword(list.count);
  for (int i = 0; i < list.count; ++i) WriteEntry(record, list.entries[i]);
}

void FreeTemplateList(tagTemplateList& list) {
  for (int i = 0; i < list.count; ++i) delete list.entries[i].context;
  FreeLocalMemory(list.entries);
  list = {};
}

// ---- the process's list ------------------------------------------------------

CTextEffectMgr* GetTextEffectMgr() {
  if (!g_templates)
    g_templates = new CTextEffectMgr(g_storePathOverride.empty() ? DefaultTextEffectStorePath() : g_storePathOverride);
  return g_templates;
}

void DeleteTextEffectMgr() {
  delete g_templates;
  g_templates = nullptr;
}

void SetTextEffectStorePath(const std::string& path) { g_storePathOverride = path; }

std::string DefaultTextEffectStorePath() {
  const HMODULE module = QV_THIS_MODULE();
  const std::string own = win32::WritableFolderBeside(module) + kTextEffectStoreName;
  win32::SeedResourceStore(win32::ModuleFolder(module) + kTextEffectStoreName, own);
  return own;
}

// ---- CTextEffectMgr -------------------------------------------------------------

CTextEffectMgr::CTextEffectMgr(const std::string& storePath)
    : store_(new CResourceLoad(win32::FromUtf8(storePath).c_str())), storePath_(storePath) {
  // A first read shows what could be read, damaged or not.
  int stated = 0;
  bool present = false;
  damaged_ = !ReadList(*store_, list_, stated, present);
  if (!damaged_) return;
  OrvoPrintfTextA("Text Effect: the template list of %s is damaged (%d of %d read).", storePath_.c_str(),
                  list_.count, stated);
  // Set aside at once, so the templates the user saves from now on last.
  win32::StoreLock shared(storePath_);
  Refresh();
  if (!damaged_) SaveList();
}

CTextEffectMgr::~CTextEffectMgr() {
  FreeTemplateList(list_);
  delete store_;
}

void CTextEffectMgr::Refresh() {
  // A fresh look at the file: another program may have rewritten it.
  delete store_;
  store_ = new CResourceLoad(win32::FromUtf8(storePath_).c_str());
  tagTemplateList stored;
  int stated = 0;
  bool present = false;
  const bool whole = ReadList(*store_, stored, stated, present);
  if (whole && !present) {
    // The store or its list is gone (a new per-user folder, a file removed
    // by hand): ours is kept and will be written anew.
    FreeTemplateList(stored);
    damaged_ = false;
    return;
  }
  if (!whole) {
    // Ours was read whole before, or holds what could be read: it becomes
    // the store's list, the damaged file kept beside it.
    FreeTemplateList(stored);
    damaged_ = !SetAsideDamagedStore();
    return;
  }
  FreeTemplateList(list_);
  list_ = stored;
  damaged_ = false;
}

bool CTextEffectMgr::SetAsideDamagedStore() {
  const std::string copy = win32::KeepDamagedCopy(storePath_);
  if (copy.empty()) {
    if (!toldDamage_)
      qvlog::TellUser("The text effect templates in\n" + storePath_ +
                      "\nare damaged and a copy of the file could not be kept; template changes will not be saved.");
    toldDamage_ = true;
    return false;
  }
  // Paths on lines of their own: a message box wraps only at blanks.
  qvlog::TellUser(
      "The text effect templates were damaged. The templates that could be read are kept, and the damaged file was "
      "saved as\n" + copy);
  toldDamage_ = true;
  return true;
}

template <typename F>
void CTextEffectMgr::Change(F change) {
  CloseOrder();
  win32::StoreLock shared(storePath_);
  Refresh();
  if (change()) SaveList();
}

bool CTextEffectMgr::WriteRecord(unsigned id, CQVMemoryStream* s) {
  // A damaged list leaves the whole store alone: its icon records may
  // belong to templates after the damage.
  if (damaged_) return false;
  win32::StoreLock shared(storePath_);
  // A missing store is made on the first write.
  if (!win32::CreateResourceStoreIfMissing(storePath_)) return false;
  return store_->UpdateResourceW(id, s);
}

bool CTextEffectMgr::SaveList() {
  // A list that was not read whole would lose the templates after the
  // damage: it stays in memory only.
  if (damaged_) return false;
  CQVMemoryStream s;
  WriteTemplateList(s, list_);
  if (WriteRecord(kTemplateListRecord, &s)) return true;
  OrvoPrintfTextA("Text Effect: Failed to save the templates to %s.", storePath_.c_str());
  return false;
}

const tagTextEffectTemplate* CTextEffectMgr::Entry(int index) const {
  return index >= 0 && index < list_.count ? &list_.entries[index] : nullptr;
}

const WCHAR* CTextEffectMgr::GetName(int index) const {
  const tagTextEffectTemplate* entry = Entry(index);
  return entry ? entry->name : nullptr;
}

int CTextEffectMgr::IndexOfID(uint32_t id) const { return IndexOf({id, 0}); }

const WCHAR* CTextEffectMgr::GetNameByID(uint32_t id) const { return GetName(IndexOfID(id)); }

uint32_t CTextEffectMgr::GetID(int index) const {
  const tagTextEffectTemplate* entry = Entry(index);
  return entry ? entry->id : 0;
}

CTextEffectMgr::Ref CTextEffectMgr::RefOf(int index) const {
  Ref ref{list_.entries[index].id, 0};
  for (int i = 0; i < index; ++i)
    if (list_.entries[i].id == ref.id) ++ref.nth;
  return ref;
}

int CTextEffectMgr::IndexOf(Ref ref) const {
  for (int i = 0, seen = 0; i < list_.count; ++i)
    if (list_.entries[i].id == ref.id && seen++ == ref.nth) return i;
  return -1;
}

uint32_t CTextEffectMgr::NewID(int userFlag) const {
  if (userFlag) {
    uint32_t largest = kUserTemplateIdBase;
    for (int i = 0; i < list_.count; ++i) largest = std::max(largest, list_.entries[i].id);
    return largest + 1;
  }
  uint32_t largest = 0;
  for (int i = 0; i < list_.count; ++i)
    if (list_.entries[i].id < kUserTemplateIdBase) largest = std::max(largest, list_.entries[i].id);
  return largest + 1;
}

int CTextEffectMgr::FreeIconRecord(uint32_t preferred, int except) const {
  auto free = [&](unsigned record) {
    if (record == (kTemplateListRecord & kRecordMask)) return false;
    for (int i = 0; i < list_.count; ++i)
      if (i != except && list_.entries[i].iconId != -1 && (unsigned(list_.entries[i].iconId) & kRecordMask) == record)
        return false;
    return true;
  };
  if (free(preferred & kRecordMask)) return int(preferred & kRecordMask);
  for (unsigned record = 1; record <= kRecordMask; ++record)
    if (free(record)) return int(record);
  return -1;
}

bool CTextEffectMgr::StoreIcon(int index, CQVMemoryStream* picture) {
  tagTextEffectTemplate& entry = list_.entries[index];
  // The entry's own record when it has one no other entry shares;
  // otherwise a free one, so no icon ever lands on another's record or on
  // the list.
  const uint32_t preferred = entry.iconId != -1 ? uint32_t(entry.iconId) : entry.id;
  const int record = FreeIconRecord(preferred, index);
  if (record < 0 || !WriteRecord(unsigned(record), picture)) return false;
  entry.iconId = record;
  return true;
}

void CTextEffectMgr::Release(tagTextEffectTemplate& entry) {
  delete entry.context;
  entry.context = nullptr;
  if (entry.iconId == -1) return;
  // Stores written by older versions may share a record between two
  // templates: it is emptied only when no other entry still shows it.
  for (int i = 0; i < list_.count; ++i)
    if (&list_.entries[i] != &entry && list_.entries[i].iconId != -1 &&
        (unsigned(list_.entries[i].iconId) & kRecordMask) == (unsigned(entry.iconId) & kRecordMask))
      return;
  CQVMemoryStream empty;
  WriteRecord(unsigned(entry.iconId), &empty);
}

void CTextEffectMgr::CloseOrder() {
  ordering_ = false;
  orderShown_.clear();
  orderPlaced_.clear();
}

void CTextEffectMgr::SaveAs(const WCHAR* name, const WCHAR* iconPath, CTextEffectInstance* instance,
                            int userFlag) {
  if (!instance) return;
  auto context = std::make_unique<CTextEffectContext>(instance->Context());
  std::unique_ptr<CQVMemoryStream> picture = ReadPicture(iconPath);
  Change([&] {
    if (list_.count >= list_.capacity && !GrowList(list_, list_.capacity * 2)) return false;
    tagTextEffectTemplate& entry = list_.entries[list_.count];
    std::memset(&entry, 0, sizeof entry);
    SetName(entry, name ? name : kNoName);
    entry.id = NewID(userFlag);
    entry.iconId = -1;
    entry.context = context.release();
    ++list_.count;
    if (picture) StoreIcon(list_.count - 1, picture.get());
    return true;
  });
}

void CTextEffectMgr::Delete(int index) {
  if (!Entry(index)) return;
  const Ref ref = RefOf(index);
  Change([&] {
    const int at = IndexOf(ref);
    if (at < 0) return false;  // another program deleted it already
    Release(list_.entries[at]);
    std::memmove(&list_.entries[at], &list_.entries[at + 1],
                 size_t(list_.count - at - 1) * sizeof(tagTextEffectTemplate));
    --list_.count;
    std::memset(&list_.entries[list_.count], 0, sizeof list_.entries[list_.count]);
    return true;
  });
}

void CTextEffectMgr::Rename(int index, const WCHAR* name) {
  if (!Entry(index) || !name) return;
  const Ref ref = RefOf(index);
  Change([&] {
    const int at = IndexOf(ref);
    if (at < 0) return false;
    SetName(list_.entries[at], name);
    return true;
  });
}

void CTextEffectMgr::UpdateIcon(int index, const WCHAR* path) {
  if (!Entry(index)) return;
  std::unique_ptr<CQVMemoryStream> picture = ReadPicture(path);
  if (!picture) return;  // the icon stays as it was
  const Ref ref = RefOf(index);
  Change([&] {
    const int at = IndexOf(ref);
    return at >= 0 && StoreIcon(at, picture.get());
  });
}

CQVMemoryStream* CTextEffectMgr::GetIcon(int index) {
  const tagTextEffectTemplate* entry = Entry(index);
  if (!entry) return nullptr;
  auto icon = std::make_unique<CQVMemoryStream>();
  // An icon record that cannot be read shows the built-in picture, as a
  // template without an icon does.
  if (entry->iconId != -1 && store_->LoadResource(unsigned(entry->iconId), icon.get()) && icon->GetLength() > 1) {
    icon->Seek(0, QVSeekBegin);
    return icon.release();
  }
  icon = std::make_unique<CQVMemoryStream>();
  if (!LoadDefaultTemplateIcon(icon.get()) || icon->GetLength() <= 0) return nullptr;
  icon->Seek(0, QVSeekBegin);
  return icon.release();
}

void CTextEffectMgr::UpdateTo(int index, CTextEffectInstance* instance) {
  if (!instance || !Entry(index) || !list_.entries[index].context) return;
  const Ref ref = RefOf(index);
  Change([&] {
    const int at = IndexOf(ref);
    if (at < 0 || !list_.entries[at].context) return false;
    *list_.entries[at].context = *instance->Context();
    return true;
  });
}

void CTextEffectMgr::CopyTo(int index, CTextEffectInstance* instance) {
  if (!instance || !Entry(index) || !list_.entries[index].context) return;
  CriticalSectionLock hold(instance->Lock());
  CTextEffectContext& context = *instance->Context();
  const std::u16string caption = context.GetEffectCaption();
  const int64_t length = context.GetTrackLength();
  const int64_t start = context.GetTrackStart();
  tagOrvoFont font{};
  context.GetFont(&font);
  context = *list_.entries[index].context;
  context.SetEffectCaption(caption.c_str());
  context.SetTrackLength(length);
  context.SetTrackStart(start);
  context.SetFont(&font);
  instance->RefreshLoopLength();
}

void CTextEffectMgr::CopyTo(int index, CTextEffectContext* context) {
  if (!context || !Entry(index) || !list_.entries[index].context) return;
  const std::u16string caption = context->GetEffectCaption();
  tagOrvoFont font{};
  context->GetFont(&font);
  const SynchronousType sync = context->GetSynchronousType();
  const int64_t start = context->GetTrackStart();
  const int64_t length = context->GetTrackLength();
  const bool selected = context->GetSelected();
  *context = *list_.entries[index].context;
  context->SetSelected(selected);
  context->SetTrackStart(start);
  context->SetTrackLength(length);
  context->SetEffectCaption(caption.c_str());
  context->SetFont(&font);
  context->SetSynchronousType(sync);
}

void CTextEffectMgr::BeginOrder() {
  CloseOrder();
  ordering_ = true;
  for (int i = 0; i < list_.count; ++i) orderShown_.push_back(list_.entries[i].id);
}

int CTextEffectMgr::Place(uint32_t id) {
  if (!ordering_) return 0;
  // Each template once: an id is placed as often as the list shows it.
  if (std::count(orderPlaced_.begin(), orderPlaced_.end(), id) <
      std::count(orderShown_.begin(), orderShown_.end(), id))
    orderPlaced_.push_back(id);
  return 1;
}

int CTextEffectMgr::EndOrder() {
  if (!ordering_ || orderPlaced_.empty()) {
    CloseOrder();
    return 0;
  }
  const std::vector<uint32_t> placed = orderPlaced_, shown = orderShown_;
  CloseOrder();
  win32::StoreLock shared(storePath_);
  Refresh();
  // The new order is built apart and swapped in whole: the placed
  // templates, then any another program added since Begin; the rest of
  // what was shown goes, with its icon.
  tagTemplateList ordered;
  if (!GrowList(ordered, list_.capacity)) return 0;
  std::vector<bool> used(size_t(list_.count), false);
  auto take = [&](int i) {
    used[size_t(i)] = true;
    ordered.entries[ordered.count++] = list_.entries[i];
  };
  for (uint32_t id : placed)
    for (int i = 0; i < list_.count; ++i)
      if (!used[size_t(i)] && list_.entries[i].id == id) {
        take(i);
        break;
      }
  std::vector<uint32_t> unshown = shown;
  std::vector<tagTextEffectTemplate> dropped;
  for (int i = 0; i < list_.count; ++i) {
    if (used[size_t(i)]) continue;
    auto seen = std::find(unshown.begin(), unshown.end(), list_.entries[i].id);
    if (seen == unshown.end()) {
      take(i);  // new since Begin
    } else {
      unshown.erase(seen);
      dropped.push_back(list_.entries[i]);
    }
  }
  FreeLocalMemory(list_.entries);
  list_ = ordered;
  for (tagTextEffectTemplate& entry : dropped) Release(entry);
  SaveList();
  return 1;
}
