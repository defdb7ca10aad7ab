// The template list and its store.
#include "TextEffectMgr.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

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

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadBytes(CQVMemoryStream& s, void* dst, int n) {
  int got = 0;
  return s.Read(dst, n, &got) && got == n;
}

void SetName(tagTextEffectTemplate& entry, const WCHAR* name) {
  std::memset(entry.name, 0, sizeof entry.name);
  win32::StrCopy(entry.name, kTemplateNameUnits, name);
}

bool ReadEntry(CQVMemoryStream& s, tagTextEffectTemplate& entry) {
  WCHAR tag[kTagBytes / 2] = {};
  if (!ReadBytes(s, tag, kTagBytes) || win32::StrCompare(tag, kTemplateTag) != 0) return false;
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

}  // namespace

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
  const std::string beside = win32::ModuleFolder(module) + kTextEffectStoreName;
  const std::string own = win32::WritableFolderBeside(module) + kTextEffectStoreName;
  if (own != beside && !FileExists(own) && FileExists(beside)) {
    win32::StoreLock shared(own);  // another program may be making it too
    if (FileExists(own)) return own;
    CQVMemoryStream defaults(win32::FromUtf8(beside).c_str());
    if (defaults.GetLength() > 0) win32::WriteFileAtomically(own, defaults.GetData(), size_t(defaults.GetLength()));
  }
  return own;
}

// ---- CTextEffectMgr -------------------------------------------------------------

CTextEffectMgr::CTextEffectMgr(const std::string& storePath)
    : store_(new CResourceLoad(win32::FromUtf8(storePath).c_str())), storePath_(storePath) {
  Grow(kStartCapacity);
  Load();
}

CTextEffectMgr::~CTextEffectMgr() {
  for (int i = 0; i < count_; ++i) delete entries_[i].context;
  FreeLocalMemory(entries_);
  delete store_;
}

bool CTextEffectMgr::Grow(int capacity) {
  void* grown = entries_ ? ReallocLocalMemory(entries_, capacity * int(sizeof(tagTextEffectTemplate)))
                         : GetLocalMemory(capacity * int(sizeof(tagTextEffectTemplate)));
  if (!grown) return false;
  entries_ = static_cast<tagTextEffectTemplate*>(grown);
  for (int i = capacity_; i < capacity; ++i) std::memset(&entries_[i], 0, sizeof entries_[i]);
  capacity_ = capacity;
  return true;
}

bool CTextEffectMgr::Load() {
  CQVMemoryStream record;
  if (!store_->LoadResource(kTemplateListRecord, &record)) return false;  // no list yet: empty
  record.Seek(0, QVSeekBegin);
  int count = 0;
  if (!record.ReadDword(count) || count < 0) {
    damaged_ = true;
    count = 0;
  }
  // The count is never trusted for an allocation: entries grow as blocks
  // are read, and the first block that does not read whole ends the list.
  for (int i = 0; i < count; ++i) {
    if (count_ >= capacity_ && !Grow(capacity_ * 2)) {
      damaged_ = true;
      break;
    }
    tagTextEffectTemplate& entry = entries_[count_];
    if (!ReadEntry(record, entry)) {
      std::memset(&entry, 0, sizeof entry);
      damaged_ = true;
      break;
    }
    ++count_;
  }
  if (damaged_)
    OrvoPrintfTextA("Text Effect: the template list of %s is damaged (%d of %d read); changes will not be saved.",
                    storePath_.c_str(), count_, count);
  return true;
}

bool CTextEffectMgr::Refresh(int& index) {
  if (!Entry(index)) return false;
  const uint32_t id = entries_[index].id;
  // The same template again (the first of its id at or after its old place
  // when ids repeat, as older lists may have them).
  int seen = 0;
  for (int i = 0; i < index; ++i) seen += entries_[i].id == id;
  Refresh();
  for (int i = 0; i < count_; ++i)
    if (entries_[i].id == id && seen-- == 0) {
      index = i;
      return true;
    }
  return false;
}

void CTextEffectMgr::Refresh() {
  CloseOrder();
  // A fresh look at the file: another program may have saved meanwhile.
  delete store_;
  store_ = new CResourceLoad(win32::FromUtf8(storePath_).c_str());
  tagTextEffectTemplate* const kept = entries_;
  const int keptCount = count_, keptCapacity = capacity_;
  const bool keptDamaged = damaged_;
  entries_ = nullptr;
  count_ = capacity_ = 0;
  damaged_ = false;
  const bool found = Grow(kStartCapacity) && Load();
  if (found && !damaged_) {
    for (int i = 0; i < keptCount; ++i) delete kept[i].context;
    FreeLocalMemory(kept);
    return;
  }
  // No list stored (ours is written by the change) or a damaged one (which
  // blocks every write): what we hold stays.
  const bool damaged = damaged_ || keptDamaged;
  for (int i = 0; i < count_; ++i) delete entries_[i].context;
  FreeLocalMemory(entries_);
  entries_ = kept;
  count_ = keptCount;
  capacity_ = keptCapacity;
  damaged_ = damaged;
}

bool CTextEffectMgr::WriteRecord(unsigned id, CQVMemoryStream* s) {
  // A damaged list leaves the whole store alone: its icon records may
  // belong to templates after the damage.
  if (damaged_) return false;
  // A missing store is made on the first write.
  win32::StoreLock shared(storePath_);
  if (!win32::CreateResourceStoreIfMissing(storePath_)) return false;
  return store_->UpdateResourceW(id, s);
}

bool CTextEffectMgr::SaveList() {
  // A list that was not read whole would lose the templates after the
  // damage: it stays in memory only.
  if (damaged_) return false;
  CQVMemoryStream s;
  s.WriteDword(count_);
  for (int i = 0; i < count_; ++i) WriteEntry(s, entries_[i]);
  if (WriteRecord(kTemplateListRecord, &s)) return true;
  OrvoPrintfTextA("Text Effect: Failed to save the templates to %s.", storePath_.c_str());
  return false;
}

const tagTextEffectTemplate* CTextEffectMgr::Entry(int index) const {
  return index >= 0 && index < count_ ? &entries_[index] : nullptr;
}

const WCHAR* CTextEffectMgr::GetName(int index) const {
  const tagTextEffectTemplate* entry = Entry(index);
  return entry ? entry->name : nullptr;
}

int CTextEffectMgr::IndexOfID(uint32_t id) const {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].id == id) return i;
  return -1;
}

const WCHAR* CTextEffectMgr::GetNameByID(uint32_t id) const { return GetName(IndexOfID(id)); }

uint32_t CTextEffectMgr::GetID(int index) const {
  const tagTextEffectTemplate* entry = Entry(index);
  return entry ? entry->id : 0;
}

uint32_t CTextEffectMgr::NewID(int userFlag) const {
  if (userFlag) {
    uint32_t largest = kUserTemplateIdBase;
    for (int i = 0; i < count_; ++i) largest = std::max(largest, entries_[i].id);
    return largest + 1;
  }
  uint32_t largest = 0;
  for (int i = 0; i < count_; ++i)
    if (entries_[i].id < kUserTemplateIdBase) largest = std::max(largest, entries_[i].id);
  return largest + 1;
}

int CTextEffectMgr::FreeIconRecord(uint32_t preferred, int except) const {
  auto free = [&](unsigned record) {
    if (record == (kTemplateListRecord & kRecordMask)) return false;
    for (int i = 0; i < count_; ++i)
      if (i != except && entries_[i].iconId != -1 && (unsigned(entries_[i].iconId) & kRecordMask) == record)
        return false;
    return true;
  };
  if (free(preferred & kRecordMask)) return int(preferred & kRecordMask);
  for (unsigned record = 1; record <= kRecordMask; ++record)
    if (free(record)) return int(record);
  return -1;
}

bool CTextEffectMgr::StoreIcon(int index, const WCHAR* path) {
  std::unique_ptr<CQVMemoryStream> picture = ReadPicture(path);
  if (!picture) return false;
  tagTextEffectTemplate& entry = entries_[index];
  // The entry's own record when it has one no other entry shares;
  // otherwise a free one, so no icon ever lands on another's record or on
  // the list.
  const uint32_t preferred = entry.iconId != -1 ? uint32_t(entry.iconId) : entry.id;
  const int record = FreeIconRecord(preferred, index);
  if (record < 0 || !WriteRecord(unsigned(record), picture.get())) return false;
  entry.iconId = record;
  return true;
}

void CTextEffectMgr::Release(tagTextEffectTemplate& entry) {
  delete entry.context;
  entry.context = nullptr;
  if (entry.iconId == -1) return;
  // Stores written by older versions may share a record between two
  // templates: it is emptied only when no other entry still shows it.
  for (int i = 0; i < count_; ++i)
    if (&entries_[i] != &entry && entries_[i].iconId != -1 &&
        (unsigned(entries_[i].iconId) & kRecordMask) == (unsigned(entry.iconId) & kRecordMask))
      return;
  CQVMemoryStream empty;
  WriteRecord(unsigned(entry.iconId), &empty);
}

void CTextEffectMgr::CloseOrder() {
  ordering_ = false;
  order_.clear();
}

void CTextEffectMgr::SaveAs(const WCHAR* name, const WCHAR* iconPath, CTextEffectInstance* instance,
                            int userFlag) {
  if (!instance) return;
  win32::StoreLock shared(storePath_);
  Refresh();
  if (count_ >= capacity_ && !Grow(capacity_ * 2)) return;
  tagTextEffectTemplate& entry = entries_[count_];
  std::memset(&entry, 0, sizeof entry);
  SetName(entry, name ? name : kNoName);
  entry.id = NewID(userFlag);
  entry.iconId = -1;
  entry.context = new CTextEffectContext(instance->Context());
  ++count_;
  StoreIcon(count_ - 1, iconPath);
  SaveList();
}

void CTextEffectMgr::Delete(int index) {
  win32::StoreLock shared(storePath_);
  if (!Refresh(index)) return;
  Release(entries_[index]);
  std::memmove(&entries_[index], &entries_[index + 1], size_t(count_ - index - 1) * sizeof(tagTextEffectTemplate));
  --count_;
  std::memset(&entries_[count_], 0, sizeof entries_[count_]);
  SaveList();
}

void CTextEffectMgr::Rename(int index, const WCHAR* name) {
  if (!name) return;
  win32::StoreLock shared(storePath_);
  if (!Refresh(index)) return;
  SetName(entries_[index], name);
  SaveList();
}

void CTextEffectMgr::UpdateIcon(int index, const WCHAR* path) {
  if (!path || !*path) return;
  win32::StoreLock shared(storePath_);
  if (!Refresh(index)) return;
  if (StoreIcon(index, path)) SaveList();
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
  if (!instance) return;
  win32::StoreLock shared(storePath_);
  if (!Refresh(index) || !entries_[index].context) return;
  *entries_[index].context = *instance->Context();
  SaveList();
}

void CTextEffectMgr::CopyTo(int index, CTextEffectInstance* instance) {
  if (!instance || !Entry(index) || !entries_[index].context) return;
  CriticalSectionLock hold(instance->Lock());
  CTextEffectContext& context = *instance->Context();
  const std::u16string caption = context.GetEffectCaption();
  const int64_t length = context.GetTrackLength();
  const int64_t start = context.GetTrackStart();
  tagOrvoFont font{};
  context.GetFont(&font);
  context = *entries_[index].context;
  context.SetEffectCaption(caption.c_str());
  context.SetTrackLength(length);
  context.SetTrackStart(start);
  context.SetFont(&font);
  instance->RefreshLoopLength();
}

void CTextEffectMgr::CopyTo(int index, CTextEffectContext* context) {
  if (!context || !Entry(index) || !entries_[index].context) return;
  const std::u16string caption = context->GetEffectCaption();
  tagOrvoFont font{};
  context->GetFont(&font);
  const SynchronousType sync = context->GetSynchronousType();
  const int64_t start = context->GetTrackStart();
  const int64_t length = context->GetTrackLength();
  const bool selected = context->GetSelected();
  *context = *entries_[index].context;
  context->SetSelected(selected);
  context->SetTrackStart(start);
  context->SetTrackLength(length);
  context->SetEffectCaption(caption.c_str());
  context->SetFont(&font);
  context->SetSynchronousType(sync);
}

void CTextEffectMgr::BeginOrder() {
  order_.clear();
  ordering_ = true;
}

int CTextEffectMgr::Place(uint32_t id) {
  if (!ordering_) return 0;
  if (int(order_.size()) >= count_) return 1;
  for (int i = 0; i < count_; ++i)
    if (entries_[i].id == id && std::find(order_.begin(), order_.end(), i) == order_.end()) {
      order_.push_back(i);
      break;
    }
  return 1;
}

int CTextEffectMgr::EndOrder() {
  if (!ordering_ || order_.empty()) {
    CloseOrder();
    return 0;
  }
  // The order goes over the re-read by ids: templates another program saved
  // meanwhile were not left out by this one and stay, at the end.
  std::vector<uint32_t> placed, leftOut;
  for (int i : order_) placed.push_back(entries_[i].id);
  for (int i = 0; i < count_; ++i)
    if (std::find(order_.begin(), order_.end(), i) == order_.end()) leftOut.push_back(entries_[i].id);
  win32::StoreLock shared(storePath_);
  Refresh();
  std::vector<int> order;
  std::vector<bool> taken(size_t(count_), false);
  auto take = [&](int i) {
    taken[size_t(i)] = true;
    order.push_back(i);
  };
  for (uint32_t id : placed)
    for (int i = 0; i < count_; ++i)
      if (!taken[size_t(i)] && entries_[i].id == id) {
        take(i);
        break;
      }
  for (int i = 0; i < count_; ++i)
    if (!taken[size_t(i)] && std::find(leftOut.begin(), leftOut.end(), entries_[i].id) == leftOut.end()) take(i);
  // The new order is built apart and swapped in whole; what was left out
  // goes, with its icon.
  auto* ordered = static_cast<tagTextEffectTemplate*>(GetLocalMemory(capacity_ * int(sizeof(tagTextEffectTemplate))));
  if (!ordered) return 0;
  std::memset(ordered, 0, size_t(capacity_) * sizeof(tagTextEffectTemplate));
  for (size_t i = 0; i < order.size(); ++i) ordered[i] = entries_[order[i]];
  std::vector<tagTextEffectTemplate> dropped;
  for (int i = 0; i < count_; ++i)
    if (!taken[size_t(i)]) dropped.push_back(entries_[i]);
  FreeLocalMemory(entries_);
  entries_ = ordered;
  count_ = int(order.size());
  for (tagTextEffectTemplate& entry : dropped) Release(entry);
  SaveList();
  return 1;
}
