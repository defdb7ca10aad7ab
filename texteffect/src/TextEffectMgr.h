#pragma once
// The user's text effect templates: named, saved caption contexts, kept in
// the store file "QVTextEffect2.dll" as one list record (65534) and one
// icon picture record per template that has its own icon. The list is read
// on first use; every change reads it again under the store's lock (other
// programs share the store), applies itself and rewrites it whole.
//
// Templates delivered with the product have ids below 0x80000000; the
// user's own from 0x80000001 up. Every operation runs on the host's UI
// thread; the copies onto a preview instance take the instance's lock.
#include <cstdint>
#include <string>
#include <vector>

#include "QVMemoryStream.h"
#include "ResourceLoad.h"
#include "TextEffect.h"

class CTextEffectInstance;

// One template: 140 bytes in the store, where the context slot holds 4
// zero bytes; in memory the slot is the entry's own context.
struct tagTextEffectTemplate {
  WCHAR name[64];               // NUL-terminated within the field
  uint32_t id;
  int32_t iconId;               // -1: none; else the store record of the icon
  CTextEffectContext* context;  // owned by the entry
};

inline constexpr char kTextEffectStoreName[] = "QVTextEffect2.dll";
inline constexpr unsigned kTemplateListRecord = 0xFFFFFFFE;
inline constexpr uint32_t kUserTemplateIdBase = 0x80000000;
// Built-in picture (type "JPG") standing for every template without an icon.
inline constexpr unsigned kDefaultTemplateIconId = 109;
inline constexpr int kTemplateNameUnits = 64;

class CTextEffectMgr {
 public:
  // Reads the list from the store at storePath (UTF-8).
  explicit CTextEffectMgr(const std::string& storePath);
  virtual ~CTextEffectMgr();
  CTextEffectMgr(const CTextEffectMgr&) = delete;
  CTextEffectMgr& operator=(const CTextEffectMgr&) = delete;

  int GetCount() const { return count_; }
  int GetCapacity() const { return capacity_; }
  // Null out of range: points into the entry, valid until the list changes.
  const WCHAR* GetName(int index) const;
  const WCHAR* GetNameByID(uint32_t id) const;
  uint32_t GetID(int index) const;
  // The entry, or null out of range (for tests and the copies).
  const tagTextEffectTemplate* Entry(int index) const;
  // The first entry with the id; -1 when none.
  int IndexOfID(uint32_t id) const;

  // Appends a copy of the instance's context; userFlag nonzero gives a
  // user id. The icon, when the file reads, gets a record of its own.
  void SaveAs(const WCHAR* name, const WCHAR* iconPath, CTextEffectInstance* instance, int userFlag);
  void Delete(int index);
  void Rename(int index, const WCHAR* name);
  // Stores a picture file as the icon; an unreadable or empty file changes
  // nothing.
  void UpdateIcon(int index, const WCHAR* path);
  // A new stream the caller frees: the template's icon, or the built-in
  // picture; null out of range or when even that is missing.
  CQVMemoryStream* GetIcon(int index);
  // The template's settings become the instance's (caption and all).
  void UpdateTo(int index, CTextEffectInstance* instance);
  // The template onto a preview, keeping its caption, font and track times.
  void CopyTo(int index, CTextEffectInstance* instance);
  // The template onto a bare context, keeping also its synchronisation
  // and selection.
  void CopyTo(int index, CTextEffectContext* context);

  // Reorder: Begin opens it, Place names the ids to keep in their new
  // order (1; 0 without an open reorder), End puts the new order in place
  // (1) or, when nothing was placed, leaves the list as it was (0).
  // Templates left out are deleted. Any other change closes an open one.
  void BeginOrder();
  int Place(uint32_t id);
  int EndOrder();

  // The list record could not be read whole: nothing is written back.
  bool Damaged() const { return damaged_; }
  const std::string& StorePath() const { return storePath_; }

 private:
  // Reads the list record into the (empty) list; false when there is none.
  bool Load();
  // Reads the list again from the store (the caller holds the store's
  // lock), so a change applies to what another program saved. No stored
  // list keeps ours; a damaged one keeps ours and blocks writes. The other
  // form finds the template at index again by its id; false when it is
  // gone.
  void Refresh();
  bool Refresh(int& index);
  bool Grow(int capacity);
  bool SaveList();
  // Drops an entry's context and empties its icon record.
  void Release(tagTextEffectTemplate& entry);
  uint32_t NewID(int userFlag) const;
  // A record for a new icon: the preferred one when no other entry holds
  // it, else the first free; never the list's record.
  int FreeIconRecord(uint32_t preferred, int except) const;
  // Reads the picture file and stores it as the entry's icon; false (and
  // nothing changed) when the file is unreadable or empty or the store
  // cannot be written.
  bool StoreIcon(int index, const WCHAR* path);
  bool WriteRecord(unsigned id, CQVMemoryStream* s);
  void CloseOrder();

  CResourceLoad* store_ = nullptr;
  tagTextEffectTemplate* entries_ = nullptr;
  // The open reorder: positions of the live list in their new order.
  std::vector<int> order_;
  bool ordering_ = false;
  int count_ = 0;
  int capacity_ = 0;
  std::string storePath_;
  bool damaged_ = false;
};

// The process's template list, made (and read) on first use; deleted at
// shutdown.
CTextEffectMgr* GetTextEffectMgr();
void DeleteTextEffectMgr();
// The store the next list opens (empty: the default). For tools and tests.
void SetTextEffectStorePath(const std::string& path);
// The default store: beside the library when that folder can be written,
// else the per-user data folder, seeded from the store beside the library.
std::string DefaultTextEffectStorePath();

// The built-in picture appended to s; false when it is missing.
bool LoadDefaultTemplateIcon(CQVMemoryStream* s);
