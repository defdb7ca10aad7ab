/*
 * Keeps the transitions split into favourites and the rest, and stores that split as one record
 * beside the icons. Loading fills both lists from the record, or puts every transition among the
 * favourites if it can't be read. Moves change the lists in memory and are also logged in order.
 * Saving reads the record afresh under the store's lock and replays the log on it, so changes
 * saved meanwhile by another program survive.
 */
#include "FavoriteConfig.h"

#include <cstring>
#include <new>
#include <string_view>

#include "ResourceLoad.h"
#include "TransitionIconMgr.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace {

// ReadTag's buffer holds 32 characters, so a tag can have at most 31 plus its NUL. This one has 23
// and takes 48 bytes.
constexpr std::u16string_view kFavoriteTag = u"Favorite Transition ID:";
constexpr std::u16string_view kRemainTag = u"Remain Transition ID:";

// Created on demand and not guarded by a lock, so it must stay on one thread.
tagFavoriteConfig* instance = nullptr;

void WriteTag(CQVMemoryStream& s, std::u16string_view tag) {
  // The terminating NUL is part of the record.
  s.Write(tag.data(), static_cast<int>(tag.size() * 2));
  s.WriteWord(0);
}

// Compares the tag with its NUL; on a mismatch steps back over what it read.
bool ReadTag(CQVMemoryStream& s, std::u16string_view tag) {
  const int bytes = static_cast<int>((tag.size() + 1) * 2);
  char16_t text[32] = {};
  int got = 0;
  // Stepping back by got, not by the full length, restores the position even after a short read.
  if (!s.Read(text, bytes, &got) || got != bytes || text[tag.size()] != 0 ||
      tag != std::u16string_view(text, tag.size())) {
    s.Seek(-got, QVSeekCurrent);
    return false;
  }
  return true;
}

void WriteIds(CQVMemoryStream& s, const TransitionList& list) {
  s.WriteDword(list.Count());
  for (int i = 0; i < list.Count(); ++i) s.WriteDword(list.IdAt(i));
}

// A count and that many ids; rows already in either list are skipped, so a
// damaged record can never overfill a list.
bool ReadIds(CQVMemoryStream& s, TransitionList& list, const TransitionList& other) {
  int count = 0;
  // The count must fit in the bytes that remain: with 40 left, 10 ids pass and 11 fail. This
  // bounds the loop before a damaged count can drive it.
  if (!s.ReadDword(count) || count < 0 || count > (s.GetLength() - s.Tell()) / 4) return false;
  for (int i = 0; i < count; ++i) {
    int id = 0;
    s.ReadDword(id);
    const TransitionEntry* row = FindTransition(id);
    if (row && !list.Contains(row) && !other.Contains(row)) list.Append(row);
  }
  return true;
}

void SetDefaults(tagFavoriteConfig& config) {
  config.favorites.Clear();
  config.remains.Clear();
  for (const TransitionEntry& row : TransitionTable()) config.favorites.Append(&row);
}

// The row is fetched before the removal because RemoveAt shifts other rows into its slot.
int Move(TransitionList& from, TransitionList& to, int32_t id) {
  const int index = from.IndexOfId(id);
  if (index < 0) return -1;
  const TransitionEntry* row = from.At(index);
  from.RemoveAt(index);
  return to.InsertById(row);
}

int Move(tagFavoriteConfig& config, int32_t id, bool toFavorites) {
  const int index = toFavorites ? Move(config.remains, config.favorites, id) : Move(config.favorites, config.remains, id);
  // Only moves that took effect are logged, and their order matters: moving a row out and back
  // logs two entries that cancel out on replay.
  if (index >= 0) config.moves.emplace_back(id, toFavorites);
  return index;
}

// Read afresh from the file: another program may have saved since the
// store was opened.
bool LoadStoredRecord(CQVMemoryStream* record) {
  CResourceLoad store(GetTransitionIconMgr()->StorePath());
  return store.LoadResource(kFavoriteRecordId, record);
}

}  // namespace

// TransitionList -------------------------------------------------------------

const TransitionEntry* TransitionList::At(int index) const {
  return index >= 0 && index < count_ ? rows_[static_cast<size_t>(index)] : nullptr;
}

const WCHAR* TransitionList::NameAt(int index) const {
  const TransitionEntry* row = At(index);
  return row ? row->name : nullptr;
}

// Returns 0 for a bad index, so use At to tell that case from a row whose id is 0.
int32_t TransitionList::IdAt(int index) const {
  const TransitionEntry* row = At(index);
  return row ? row->id : 0;
}

const WCHAR* TransitionList::InfoAt(int index, int* id) const {
  const TransitionEntry* row = At(index);
  if (!row) return nullptr;
  if (id) *id = row->id;
  return row->name;
}

int TransitionList::IndexOfId(int32_t id) const {
  for (int i = 0; i < count_; ++i)
    if (rows_[static_cast<size_t>(i)]->id == id) return i;
  return -1;
}

// Compares addresses, not ids, so rows must be pointers into the one transition table.
bool TransitionList::Contains(const TransitionEntry* row) const {
  for (int i = 0; i < count_; ++i)
    if (rows_[static_cast<size_t>(i)] == row) return true;
  return false;
}

bool TransitionList::Append(const TransitionEntry* row) {
  if (!row || count_ >= kTransitionCount) return false;
  rows_[static_cast<size_t>(count_++)] = row;
  return true;
}

// Expects the list to be in id order and shifts larger ids up from the end. Inserting 5 into 3, 7,
// 9 moves 9 and 7 along and returns 1. The comparison is unsigned, so negative ids sort after
// positive ones.
int TransitionList::InsertById(const TransitionEntry* row) {
  if (!row || count_ >= kTransitionCount) return -1;
  int slot = count_;
  for (; slot > 0 && static_cast<uint32_t>(rows_[static_cast<size_t>(slot - 1)]->id) > static_cast<uint32_t>(row->id);
       --slot)
    rows_[static_cast<size_t>(slot)] = rows_[static_cast<size_t>(slot - 1)];
  rows_[static_cast<size_t>(slot)] = row;
  ++count_;
  return slot;
}

void TransitionList::RemoveAt(int index) {
  if (index < 0 || index >= count_) return;
  for (int i = index; i + 1 < count_; ++i) rows_[static_cast<size_t>(i)] = rows_[static_cast<size_t>(i + 1)];
  rows_[static_cast<size_t>(--count_)] = nullptr;
}

void TransitionList::Clear() {
  rows_.fill(nullptr);
  count_ = 0;
}

// The lists ---------------------------------------------------------------------

tagFavoriteConfig* GetFavoriteConfig() {
  if (!instance) instance = new (std::nothrow) tagFavoriteConfig;
  return instance;
}

void FreeFavoriteConfig() {
  delete instance;
  instance = nullptr;
}

// Expects tag, count and ids for the favourites, then the same for the rest. A false result can
// leave the lists partly filled, so the caller has to reset them.
bool ReadFavoriteConfig(tagFavoriteConfig& config, CQVMemoryStream* s) {
  config.favorites.Clear();
  config.remains.Clear();
  config.moves.clear();
  if (!s) return false;
  s->Seek(0, QVSeekBegin);
  if (!ReadTag(*s, kFavoriteTag) || !ReadIds(*s, config.favorites, config.remains) || !ReadTag(*s, kRemainTag) ||
      !ReadIds(*s, config.remains, config.favorites))
    return false;
  // A transition the record doesn't mention, such as one added since it was saved, joins the
  // remaining list.
  for (const TransitionEntry& row : TransitionTable())
    if (!config.favorites.Contains(&row) && !config.remains.Contains(&row)) config.remains.Append(&row);
  return true;
}

bool LoadFavoriteConfig(tagFavoriteConfig& config) {
  CQVMemoryStream record;
  if (!LoadStoredRecord(&record) || !ReadFavoriteConfig(config, &record)) {
    SetDefaults(config);
    // Needed when no record was loaded at all, as ReadFavoriteConfig then never ran to clear the
    // log.
    config.moves.clear();
  }
  return true;
}

bool WriteFavoriteConfig(tagFavoriteConfig& config) {
  CTransitionIconMgr* store = GetTransitionIconMgr();
  // Held from the read to the write, so that no other holder of the lock can save in between and
  // be overwritten.
  win32::StoreLock shared(win32::ToUtf8(store->StorePath()));
  tagFavoriteConfig now;
  LoadFavoriteConfig(now);
  // If another program made 7 a favourite and this one removed 9, the result has both changes. A
  // move already made elsewhere finds no row to take and does nothing.
  for (const auto& [id, toFavorites] : config.moves) Move(now, id, toFavorites);
  CQVMemoryStream record;
  WriteTag(record, kFavoriteTag);
  WriteIds(record, now.favorites);
  WriteTag(record, kRemainTag);
  WriteIds(record, now.remains);
  // On failure the lists and the log stay as they are, so the save can be tried again.
  if (!store->UpdateRecord(kFavoriteRecordId, &record)) return false;
  config.favorites = now.favorites;
  config.remains = now.remains;
  config.moves.clear();
  return true;
}

bool CancelFavoriteConfig(tagFavoriteConfig& config) {
  config.favorites.Clear();
  config.remains.Clear();
  return LoadFavoriteConfig(config);
}

int MoveToFavorites(tagFavoriteConfig& config, int32_t id) { return Move(config, id, true); }

int MoveToRemains(tagFavoriteConfig& config, int32_t id) { return Move(config, id, false); }

int FavoriteIndexOfId(const tagFavoriteConfig& config, int32_t id) { return config.favorites.IndexOfId(id); }
