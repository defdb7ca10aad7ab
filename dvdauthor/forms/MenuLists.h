#pragma once
// The thumbnail lists of menu resources and templates. Every item carries
// the library's id as its reserved id, and every later question about an
// item (user-defined? delete which?) goes through that id: positions in an
// explorer drift from the library's once a thumbnail is removed from the
// explorer alone.
struct ExplorerInstance;

void AddResourceItem(ExplorerInstance* explorer, unsigned kind, int index);
void FillResourceList(ExplorerInstance* explorer, unsigned kind);
void AddMenuTemplateItem(ExplorerInstance* explorer, int wide, int index);
void FillTemplateList(ExplorerInstance* explorer, int wide);

// The reserved id of an explorer item; -1 when there is no such item.
int ReservedIdOf(ExplorerInstance* explorer, int item);
// The library's index of an id; -1 when the library has no such item.
int ResourceIndexOfId(unsigned kind, int id);
int TemplateIndexOfId(int wide, int id);
// Whether the explorer item stands for a user's own resource or template.
bool IsUserResourceItem(ExplorerInstance* explorer, unsigned kind, int item);
bool IsUserTemplateItem(ExplorerInstance* explorer, int wide, int item);
