#pragma once
// The user's text effect templates: named, saved caption contexts, kept in
// the store file "QVTextEffect2.dll" as one list record (65534) and one
// icon picture record per template that has its own icon. The list is read
// on first use and rewritten whole after every change.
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

// Entries on the shared heap, each owning its context.
struct tagTemplateList {
  tagTextEffectTemplate* entries = nullptr;
  int count = 0;
  int capacity = 0;
};

// The list record (65534): a count, then the template blocks. Reading
// takes blocks while they read whole; false when the record is not whole
// (the blocks read stay in list, stated is the count it gives).
bool ReadTemplateList(CQVMemoryStream& record, tagTemplateList& list, int& stated);
void WriteTemplateList(CQVMemoryStream& record, const tagTemplateList& list);
// Frees the entries and their contexts; list becomes empty.
void FreeTemplateList(tagTemplateList& list);

// Every change takes the store's lock between programs, reads the list
// again from the store and applies itself to what is stored (templates
// addressed by index are found again by id), so no program's change is
// lost to another's.
class CTextEffectMgr {
 public:
  // Reads the list from the store at storePath (UTF-8).
  explicit CTextEffectMgr(const std::string& storePath);
  virtual ~CTextEffectMgr();
  CTextEffectMgr(const CTextEffectMgr&) = delete;
  CTextEffectMgr& operator=(const CTextEffectMgr&) = delete;

  int GetCount() const { return list_.count; }
  int GetCapacity() const { return list_.capacity; }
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
  // Templates shown at Begin and left out are deleted; templates another
  // program added meanwhile follow the new order. Any other change closes
  // an open reorder.
  void BeginOrder();
  int Place(uint32_t id);
  int EndOrder();

  // The list record could not be read whole nor set aside: nothing is
  // written back.
  bool Damaged() const { return damaged_; }
  const std::string& StorePath() const { return storePath_; }

 private:
  // A template as the host addresses it: its id and which of the entries
  // with that id (ids are unique unless a store was edited by hand).
  struct Ref {
    uint32_t id;
    int nth;
  };
  Ref RefOf(int index) const;
  int IndexOf(Ref ref) const;

  // Under the store's lock: the list as stored now replaces ours. No
  // stored list keeps ours; a record that does not read whole keeps ours,
  // to be written afresh once the damaged file is set aside (writing stays
  // blocked when it cannot be).
  void Refresh();
  // Keeps a copy of the damaged store beside it and tells the user; false
  // when no copy could be made.
  bool SetAsideDamagedStore();
  // Runs a change under the store's lock on the list as stored, and saves
  // the list when the change reports one.
  template <typename F>
  void Change(F change);
  bool SaveList();
  // Drops an entry's context and empties its icon record.
  void Release(tagTextEffectTemplate& entry);
  uint32_t NewID(int userFlag) const;
  // A record for a new icon: the preferred one when no other entry holds
  // it, else the first free; never the list's record.
  int FreeIconRecord(uint32_t preferred, int except) const;
  // Stores the picture as the entry's icon; false (nothing changed) when
  // the store cannot be written.
  bool StoreIcon(int index, CQVMemoryStream* picture);
  bool WriteRecord(unsigned id, CQVMemoryStream* s);
  void CloseOrder();

  CResourceLoad* store_ = nullptr;
  tagTemplateList list_;
  // The open reorder: the ids shown at Begin, and those placed so far.
  std::vector<uint32_t> orderShown_;
  std::vector<uint32_t> orderPlaced_;
  bool ordering_ = false;
  std::string storePath_;
  bool damaged_ = false;
  bool toldDamage_ = false;  // the user hears of a damaged store once
};

// The process's template list, made (and read) on first use; deleted at
// shutdown.
CTextEffectMgr* GetTextEffectMgr();
void DeleteTextEffectMgr();
// The store the next list opens (empty: the default). For tools and tests.
QV_API void SetTextEffectStorePath(const std::string& path);
// The default store: beside the library when that folder can be written,
// else the per-user data folder, seeded from the store beside the library.
std::string DefaultTextEffectStorePath();

// The built-in picture appended to s; false when it is missing.
bool LoadDefaultTemplateIcon(CQVMemoryStream* s);
