// The explorer's flat exports: argument checks and forwarding to the list
// and the view. No exception leaves this file.
#include <exception>
#include <mutex>
#include <new>

#include "Explorer.h"
#include "gdiplus/gdiplus.h"
#include "qvlog.h"

// The view always belongs to the handle; the list does only while callerList is false, and
// OrvoDestroyExplorer deletes by that flag.
struct ExplorerInstance {
  bool callerList = false;
  CClipList* list = nullptr;
  CExplorerView* view = nullptr;
};

namespace {

// Answered as the id when the index or the selection names no item.
constexpr unsigned kNoReservedId = 0xFFFFFFFFu;

// Runs fn(handle) unless the handle is null; a failure inside is logged and
// answered with the fallback.
template <typename R, typename Fn>
R Call(const char* name, ExplorerInstance* h, R fallback, Fn fn) {
  if (!h) return fallback;
  try {
    return fn(*h);
  } catch (const std::exception& e) {
    OrvoPrintfTextA("Explorer: %s failed: %s.", name, e.what());
  } catch (...) {
    OrvoPrintfTextA("Explorer: %s failed.", name);
  }
  return fallback;
}

// Forwards a call without a result.
template <typename Fn>
void Run(const char* name, ExplorerInstance* h, Fn fn) {
  // Call needs a result to give back, so the wrapper returns a zero that is dropped.
  Call(name, h, 0, [&](ExplorerInstance& e) {
    fn(e);
    return 0;
  });
}

void StartDrawingLayer() {
  static std::once_flag started;
  // The lambda returns normally even when the start fails, so call_once counts it as done: the
  // failure is logged once and later explorers do not try again.
  std::call_once(started, [] {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
      OrvoPrintfTextA("Explorer: Failed to start the drawing layer.");
  });
}

}  // namespace

ExplorerInstance* OrvoCreateExplorer(const tagExplorerInstanceInfo* info) {
  // Must come first, because the view's constructor may create its back buffer, a GDI+ bitmap.
  StartDrawingLayer();
  auto* h = new (std::nothrow) ExplorerInstance;
  if (!h) return nullptr;
  CImageItemList* own = nullptr;
  try {
    // A list from the caller is used as it is. Without one, the settings are copied so that an own
    // list can be put in; a null info starts from default settings.
    if (info && info->list) {
      h->callerList = true;
      h->list = info->list;
      h->view = new CWin32ExplorerView(*info);
    } else {
      tagExplorerInstanceInfo settings = info ? *info : tagExplorerInstanceInfo{};
      own = new CImageItemList;
      settings.list = own;
      h->list = own;
      h->view = new CWin32ExplorerView(settings);
    }
  } catch (const std::exception& e) {
    OrvoPrintfTextA("Explorer: Failed to create the explorer: %s.", e.what());
    // The pointer is null when the caller supplied the list, so this deletes just a list made
    // here. The view needs no cleanup, since a constructor that throws leaves no object.
    delete own;
    delete h;
    return nullptr;
  }
  // Both directions are linked: the list needs the view to send it notices, and the view needs the
  // list so that its destructor can take itself off the list's observers. This waits until
  // construction is over, so a half-built view gets no notice.
  h->view->AddSubject(h->list);
  h->list->AddObserver(h->view);
  return h;
}

void OrvoDestroyExplorer(ExplorerInstance* h) {
  if (!h) return;
  // The own list's decode thread is stopped before anything it reports to
  // goes away.
  if (!h->callerList) h->list->StopLoading();
  // The view goes before the list because its destructor calls DeleteObserver on it. A caller's
  // list survives, with the view taken off it.
  delete h->view;
  if (!h->callerList) delete h->list;
  delete h;
}

void OrvoResizeExplorer(int width, int height, ExplorerInstance* h) {
  Run("Resize", h, [&](ExplorerInstance& e) { e.view->ResizeExplorer(width, height); });
}

void OrvoEnableExplorer(BOOL enable, ExplorerInstance* h) {
  Run("Enable", h, [&](ExplorerInstance& e) { e.view->EnableExplorer(enable); });
}

void OrvoSetViewMode(int mode, ExplorerInstance* h) {
  Run("SetViewMode", h, [&](ExplorerInstance& e) { e.view->SetViewMode(mode); });
}

void OrvoSetThumbnailSize(int width, int height, ExplorerInstance* h) {
  Run("SetThumbnailSize", h, [&](ExplorerInstance& e) { e.view->SetThumbnailSize(width, height); });
}

void OrvoSortExplorer(CompareType type, SortDirection direction, ExplorerInstance* h) {
  Run("Sort", h, [&](ExplorerInstance& e) { e.list->SortBy(type, direction); });
}

int OrvoAddFile(const WCHAR* path, ExplorerInstance* h) {
  // One path is passed as an array of one, so it takes the same way as OrvoAddFiles.
  return Call("AddFile", h, 0, [&](ExplorerInstance& e) {
    WCHAR* one = const_cast<WCHAR*>(path);  // the list reads the path only
    return e.list->AddFiles(&one, 1, false);
  });
}

// The middle argument has no effect.
int OrvoAddFileEx(const WCHAR* path, INT_PTR, ExplorerInstance* h) { return OrvoAddFile(path, h); }

int OrvoAddFiles(WCHAR** paths, int n, ExplorerInstance* h) {
  return Call("AddFiles", h, 0, [&](ExplorerInstance& e) { return e.list->AddFiles(paths, n, false); });
}

int OrvoInsertFile(int index, WCHAR* path, ExplorerInstance* h) {
  return Call("InsertFile", h, 0, [&](ExplorerInstance& e) { return e.list->InsertFile(index, path, false); });
}

int OrvoInsertFiles(int index, WCHAR** paths, int n, ExplorerInstance* h) {
  return Call("InsertFiles", h, 0, [&](ExplorerInstance& e) { return e.list->InsertFiles(index, paths, n, false); });
}

int OrvoUpdateFile(int index, WCHAR* path, WCHAR* caption, ExplorerInstance* h) {
  return Call("UpdateFile", h, 0, [&](ExplorerInstance& e) { return e.list->UpdateFile(index, path, caption); });
}

void OrvoUpdateCaption(int index, WCHAR* caption, ExplorerInstance* h) {
  Run("UpdateCaption", h, [&](ExplorerInstance& e) { e.list->UpdateCaption(index, caption); });
}

int OrvoAddData(ExplorerItemData* data, ExplorerInstance* h) {
  return Call("AddData", h, 0, [&](ExplorerInstance& e) { return e.list->AddItem(data, false); });
}

// Null data answers -1 here, whereas a null handle or an exception answers 0.
int OrvoInsertData(int index, ExplorerItemData* data, ExplorerInstance* h) {
  return Call("InsertData", h, 0,
              [&](ExplorerInstance& e) { return data ? e.list->InsertItem(index, data, false) : -1; });
}

int OrvoAddColor(unsigned argb, ExplorerInstance* h) {
  return Call("AddColor", h, 0, [&](ExplorerInstance& e) { return e.list->AddColor(argb, false); });
}

int OrvoInsertColor(int index, unsigned argb, ExplorerInstance* h) {
  return Call("InsertColor", h, 0, [&](ExplorerInstance& e) { return e.list->InsertColor(index, argb, false); });
}

void OrvoDeleteClip(int index, ExplorerInstance* h) {
  Run("DeleteClip", h, [&](ExplorerInstance& e) { e.list->DeleteObject(index); });
}

void OrvoDeleteSelClip(ExplorerInstance* h) {
  Run("DeleteSelClip", h, [&](ExplorerInstance& e) { e.list->DeleteSelected(); });
}

void KEClearClip(ExplorerInstance* h) {
  Run("ClearClip", h, [&](ExplorerInstance& e) { e.list->Clear(true); });
}

BOOL OrvoGetReservedData(int index, unsigned* id, void** ptr, ExplorerInstance* h) {
  return Call("GetReservedData", h, FALSE, [&](ExplorerInstance& e) {
    // Both outputs are set before the lookup, so a missing item leaves defined values. With a null
    // handle this code does not run and the outputs stay as they were.
    if (id) *id = kNoReservedId;
    if (ptr) *ptr = nullptr;
    CElementObject* item = e.list->GetObjectW(index);
    if (!item) return FALSE;
    item->GetReservedData(id, ptr);
    // The item is used up to here, and released only if one was found.
    e.list->ReleaseObject();
    return TRUE;
  });
}

void OrvoSetReservedData(int index, unsigned id, void* ptr, ExplorerInstance* h) {
  Run("SetReservedData", h, [&](ExplorerInstance& e) {
    if (CElementObject* item = e.list->GetObjectW(index)) {
      item->SetReservedData(id, ptr);
      e.list->ReleaseObject();
    }
  });
}

// The fallback is -1 because 0 is a valid index.
int OrvoGetSelectedIndex(ExplorerInstance* h) {
  return Call("GetSelectedIndex", h, -1, [&](ExplorerInstance& e) { return e.list->GetSelectIndex(nullptr); });
}

BOOL OrvoGetSelectedReservedData(unsigned* id, void** ptr, ExplorerInstance* h) {
  return Call("GetSelectedReservedData", h, FALSE, [&](ExplorerInstance& e) {
    if (id) *id = kNoReservedId;
    if (ptr) *ptr = nullptr;
    CElementObject* item = e.list->GetSelectedObject();
    if (!item) return FALSE;
    item->GetReservedData(id, ptr);
    // An item from GetSelectedObject is given back by its own release call, not by ReleaseObject.
    e.list->ReleaseSelectedObject();
    return TRUE;
  });
}

void KESetSelectedIndex(int index, ExplorerInstance* h) {
  Run("SetSelectedIndex", h, [&](ExplorerInstance& e) {
    if (!e.list->SetSelected(index, true)) return;
    // EnsureVisible only moves the scroll position, so Redraw follows it and runs whether or not
    // it scrolled. If SetSelected answers false, neither happens.
    e.view->EnsureVisible(index);
    e.view->Redraw();
  });
}

void KESelectedAll(BOOL select, ExplorerInstance* h) {
  Run("SelectedAll", h, [&](ExplorerInstance& e) {
    if (e.list->SelectedAll(select != 0)) e.view->Redraw();
  });
}

// Zero stands alike for a missing item, a null handle and an exception, so a caller cannot tell
// them apart.
int KEGetExternData(int index, void* buffer, int size, ExplorerInstance* h) {
  return Call("GetExternData", h, 0, [&](ExplorerInstance& e) {
    CElementObject* item = e.list->GetObjectW(index);
    return item ? item->GetExternData(buffer, size) : 0;
  });
}

BOOL KESetExternData(int index, void* data, int size, ExplorerInstance* h) {
  // TRUE says only that the item was found and the call returned; SetExternData's own outcome is
  // not checked.
  return Call("SetExternData", h, FALSE, [&](ExplorerInstance& e) {
    CElementObject* item = e.list->GetObjectW(index);
    if (!item) return FALSE;
    item->SetExternData(data, size);
    return TRUE;
  });
}

int KEGetClipCount(ExplorerInstance* h) {
  return Call("GetClipCount", h, 0, [&](ExplorerInstance& e) { return e.list->GetCount(); });
}

const WCHAR* KEGetClipFileName(int index, ExplorerInstance* h) {
  // Call deduces its result type from the fallback alone, so the null pointer is cast to give it
  // the type that the lambda's result converts to.
  return Call("GetClipFileName", h, static_cast<const WCHAR*>(nullptr), [&](ExplorerInstance& e) {
    CElementObject* item = e.list->GetObjectW(index);
    return item ? item->GetFilePath() : nullptr;
  });
}

int OrvoAddClip(INT_PTR, INT_PTR, ExplorerInstance*) { return 0; }
int OrvoAddClips(INT_PTR, INT_PTR, ExplorerInstance*) { return 0; }
int OrvoInsertClip(INT_PTR, INT_PTR, INT_PTR, ExplorerInstance*) { return 0; }
int OrvoInsertClips(INT_PTR, INT_PTR, INT_PTR, ExplorerInstance*) { return 0; }
