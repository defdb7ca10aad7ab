#pragma once
// The user's split of the catalogue into the favourites list (what the
// picker shows) and the remain list (the other rows), kept as one record of
// the store file. Meant for the host's UI thread.
//
// Invariant after every operation: each catalogue row stands at most once
// in the two lists together, and each count stays within 0..219.
#include <array>
#include <utility>
#include <vector>

#include "QVMemoryStream.h"
#include "TransitionCatalogue.h"

// The record's id in the store (only its low 16 bits, 65534, name it).
inline constexpr unsigned kFavoriteRecordId = 0xFFFFFE;

class TransitionList {
 public:
  int Count() const { return count_; }
  // The row at a list index; null outside 0..count-1.
  const TransitionEntry* At(int index) const;
  // Outside 0..count-1: null, 0 (the id of "None"), and id left unchanged.
  const WCHAR* NameAt(int index) const;
  int32_t IdAt(int index) const;
  const WCHAR* InfoAt(int index, int* id) const;
  // The first index whose row has the id; -1 when none.
  int IndexOfId(int32_t id) const;

  bool Contains(const TransitionEntry* row) const;
  // Appends a row; false when the list is full.
  bool Append(const TransitionEntry* row);
  // Puts the row after the last entry whose id is not greater (as unsigned
  // 32-bit values); returns its index.
  int InsertById(const TransitionEntry* row);
  void RemoveAt(int index);
  void Clear();

 private:
  std::array<const TransitionEntry*, kTransitionCount> rows_{};
  int count_ = 0;
};

struct tagFavoriteConfig {
  TransitionList favorites;
  TransitionList remains;
  // The moves since the lists were read (id, true for "to the favourites"),
  // in order: a save applies them to what is stored by then, so another
  // program's saved moves are kept.
  std::vector<std::pair<int32_t, bool>> moves;
};

// The process's lists: made (empty) by the first call, freed by
// FreeFavoriteConfig.
tagFavoriteConfig* GetFavoriteConfig();
void FreeFavoriteConfig();

// Fills both lists from the store, or with the defaults (every row a
// favourite in catalogue order) when the store, the record or its tags are
// missing or damaged. Always true.
bool LoadFavoriteConfig(tagFavoriteConfig& config);
// Parses the favourites record from the stream's start into emptied lists.
// Ids not in the catalogue and repeated ids are skipped; catalogue rows the
// record names in neither list join the remain list. False on a wrong tag or
// a record cut short.
bool ReadFavoriteConfig(tagFavoriteConfig& config, CQVMemoryStream* s);
// Under the store's lock, reads the favourites record as stored now,
// applies the moves made since the lists were read, writes the result and
// takes it as the lists. False when the store could not be written (the
// lists and their moves are kept).
bool WriteFavoriteConfig(tagFavoriteConfig& config);
// Empties both lists and loads them again, dropping unsaved moves.
bool CancelFavoriteConfig(tagFavoriteConfig& config);

// Move one row between the lists: the new index in the target list, or -1
// (no change) when the id is not in the source list.
int MoveToFavorites(tagFavoriteConfig& config, int32_t id);
int MoveToRemains(tagFavoriteConfig& config, int32_t id);

int FavoriteIndexOfId(const tagFavoriteConfig& config, int32_t id);
