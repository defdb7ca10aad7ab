/*
 * Fills explorer lists with icons of menu resources and templates, and maps an explorer item back
 * to the library entry behind it. Filling stores the library id with each item; a later question
 * reads that id and searches the library for its current index, so results should not be kept
 * across library changes.
 */
#include "MenuLists.h"

#include "Explorer.h"
#include "QVDVDMenu.h"

namespace {
// Takes over the icon stream and frees it after adding the item, so a caller must not use or free
// it again.
void AddItem(ExplorerInstance* explorer, CQVMemoryStream* icon, int id) {
  ExplorerItemData item{icon, nullptr, nullptr, unsigned(id), nullptr};
  OrvoAddData(&item, explorer);
  BKFreeMemoryStream(icon);
}
}  // namespace

void AddResourceItem(ExplorerInstance* explorer, unsigned kind, int index) {
  AddItem(explorer, DMGetMenuResourceIconData(kind, index), DMGetMenuResourceID(kind, index));
}

void FillResourceList(ExplorerInstance* explorer, unsigned kind) {
  const int n = DMGetMenuResourceCount(kind);
  for (int i = 0; i < n; ++i) AddResourceItem(explorer, kind, i);
}

void AddMenuTemplateItem(ExplorerInstance* explorer, int wide, int index) {
  AddItem(explorer, DMGetMenuTemplateIconData(wide, index), DMGetMenuTemplateID(wide, index));
}

void FillTemplateList(ExplorerInstance* explorer, int wide) {
  const int n = DMGetMenuTemplateCount(wide);
  for (int i = 0; i < n; ++i) AddMenuTemplateItem(explorer, wide, i);
}

int ReservedIdOf(ExplorerInstance* explorer, int item) {
  // The preset value doubles as a "no id" mark: it yields -1 even when the call succeeds but
  // leaves it in place.
  unsigned id = 0xFFFFFFFF;
  void* ptr = nullptr;
  if (!explorer || item < 0 || !OrvoGetReservedData(item, &id, &ptr, explorer) || id == 0xFFFFFFFF) return -1;
  return int(id);
}

int ResourceIndexOfId(unsigned kind, int id) {
  const int n = DMGetMenuResourceCount(kind);
  for (int i = 0; i < n; ++i)
    if (DMGetMenuResourceID(kind, i) == id) return i;
  return -1;
}

int TemplateIndexOfId(int wide, int id) {
  const int n = DMGetMenuTemplateCount(wide);
  for (int i = 0; i < n; ++i)
    if (DMGetMenuTemplateID(wide, i) == id) return i;
  return -1;
}

bool IsUserResourceItem(ExplorerInstance* explorer, unsigned kind, int item) {
  const int id = ReservedIdOf(explorer, item);
  // A missing item or an id no longer in the library ends as index -1, which counts as not
  // user-defined.
  const int index = id < 0 ? -1 : ResourceIndexOfId(kind, id);
  return index >= 0 && DMIsUserDefResource(kind, index) != 0;
}

bool IsUserTemplateItem(ExplorerInstance* explorer, int wide, int item) {
  const int id = ReservedIdOf(explorer, item);
  const int index = id < 0 ? -1 : TemplateIndexOfId(wide, id);
  return index >= 0 && DMIsUserDefTemplate(wide, index) != 0;
}
