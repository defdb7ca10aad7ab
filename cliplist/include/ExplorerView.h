#pragma once
// The thumbnail explorer: a grid of thumbnails with captions showing one
// clip list inside a child window of the host, scrolled by pixels, with
// selection, reordering by dragging and deleting by key, reporting to the
// host through one NotifyCallback.
#include <optional>

#include "ClipList.h"
#include "VideoFrame.h"
#include "win32/notify.h"
#include "win32/window.h"

namespace Gdiplus {
class Bitmap;
class Graphics;
}  // namespace Gdiplus

// Notices to the host: code, then what the parameter and value carry.
enum ExplorerNotice : UINT {
  ExplorerSelectionChanged = 10000,  // 1 selected / 0 deselected; item index
  ExplorerDeletedByKey = 10002,      // 0; 0
  ExplorerDoubleClick = 10003,       // item index or -1; 0
  ExplorerRightButton = 10004,       // item index or -1; (x << 32) | y of the press
  ExplorerLoadFailed = 10005,        // caption pointer; list kind (decode thread)
  ExplorerItemLoaded = 10006,        // percent; list kind (decode thread)
  ExplorerLoadBegins = 10007,        // caption pointer; list kind (decode thread)
  ExplorerLoadEnded = 10008,         // 0; list kind (decode thread)
};

// Posted by the decode thread when an item entered the list: WPARAM the
// list, LPARAM the item's index.
constexpr UINT WM_EXPLORER_ITEM_LOADED = 1124;

enum ExplorerViewMode { ExplorerViewNormal = 0, ExplorerViewDetails = 1, ExplorerViewThumbnails = 2 };

// The creation record, filled by the caller with zero for defaults; the
// explorer keeps a copy. Handles and pointers are pointer-sized.
struct tagExplorerInstanceInfo {
  HWND parent;              // the explorer's window fills its client area
  NotifyCallback callback;  // null: no notices
  void* user;               // handed back with every notice
  CClipList* list;          // null: the explorer makes its own picture list
  int32_t oneRow;           // rows that scroll horizontally
  int32_t singleSelection;  // no Shift, Control, keyboard range or rubber band
  int32_t viewMode;         // ExplorerViewMode
  int32_t noDrag;           // no reordering by dragging
  int32_t deleteKey;        // Backspace and Delete delete the selection
  uint32_t backgroundColor;  // 0: 0xFFFFFFFF
  uint32_t textColor;        // 0: 0xFF000000
  uint32_t selectionColor;   // 0: 0xFF316AC5
  uint32_t outlineColor;     // 0: 0xFFA6A19D
  uint32_t focusColor;       // 0: 0x00456488 (invisible)
};

class QV_API CExplorerView : public CListObserver {
 public:
  CExplorerView() = default;
  virtual void ResizeExplorer(int width, int height) = 0;
  virtual void EnableExplorer(BOOL enable) = 0;
  virtual void SetViewMode(int mode) = 0;
  // Keeps a new size with no empty side; true when it changed.
  virtual bool SetThumbnailSize(int width, int height);
  virtual void Redraw() = 0;
  // Scrolls so that the item's cell is in view; true when it scrolled (the
  // caller renders).
  virtual bool EnsureVisible(int index) = 0;

 protected:
  int thumbWidth_ = 120;
  int thumbHeight_ = 90;
};

class QV_API CWin32ExplorerView : public CExplorerView {
 public:
  // Without a parent window the view has no window and draws nothing, but
  // every operation still works.
  explicit CWin32ExplorerView(const tagExplorerInstanceInfo& info);
  ~CWin32ExplorerView() override;

  void ListNotify(int code, int index, int64_t param, CClipList* list) override;
  // Load notices arrive on the decode thread: they only post to the window
  // and call the host.
  void SucceedLoad(const WCHAR* caption, int index, int percent, CClipList* list) override;
  void FailedLoad(const WCHAR* caption, CClipList* list) override;
  void BeginLoad(const WCHAR* caption, CClipList* list) override;
  void EndLoadAll(CClipList* list) override;

  void ResizeExplorer(int width, int height) override;
  void EnableExplorer(BOOL enable) override;
  void SetViewMode(int mode) override;
  bool SetThumbnailSize(int width, int height) override;
  void Redraw() override;
  bool EnsureVisible(int index) override;

  HWND GetWindow() const { return hwnd_; }
  CClipList* GetList() const { return settings_.list; }
  // Layout as it stands: content length along the scrolled axis, scroll
  // position, grid and cell size.
  int GetExtent() const { return extent_; }
  int GetScrollPosition() const { return position_; }
  int GetRows() const { return rows_; }
  int GetColumns() const { return columns_; }
  int GetCellWidth() const { return cellWidth_; }
  int GetCellHeight() const { return cellHeight_; }
  // The item under a client point, or -1.
  int HitTest(int x, int y);

 private:
  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void Notify(UINT code, INT_PTR param, int64_t value);

  // Geometry and drawing.
  void UpdateCellSize();
  // True when the grid's columns or the scroll position changed.
  bool Relayout();
  int ClientLength() const { return settings_.oneRow ? clientWidth_ : clientHeight_; }
  int CellLength() const { return settings_.oneRow ? cellWidth_ : cellHeight_; }
  int MaxPosition() const;
  void SetPosition(int position);
  // Cell origin of item i in client coordinates.
  void CellOrigin(int i, int* x, int* y) const;
  bool CellVisible(int x, int y) const;
  void RenderFrom(int first);
  void RenderItem(int i);
  void DrawItem(Gdiplus::Graphics& g, CElementObject* item, int x, int y);
  void DrawCaption(Gdiplus::Graphics& g, const WCHAR* caption, int x, int y);
  void Paint();
  void Invalidate();
  void RecreateBackBuffer();

  // Input.
  struct ItemRect {
    int x, y, width, height;
  };
  ItemRect ContentItemRect(int i) const;
  bool SelectItem(int i, bool select, bool notify);
  void OnLeftButtonDown(WPARAM keys, int x, int y);
  void OnMouseMove(int x, int y);
  void OnLeftButtonUp(int x, int y);
  void OnRightButtonDown(int x, int y);
  void OnDoubleClick(int x, int y);
  void OnMouseWheel(WPARAM wParam);
  void OnScroll(int request);
  void OnKeyDown(int key);
  void SelectOnly(int target);
  void SelectRange(int from, int to);
  void ShowDragCaret(int target);
  void HideDragCaret();

  tagExplorerInstanceInfo settings_;
  HWND hwnd_ = nullptr;
  Gdiplus::Bitmap* backBuffer_ = nullptr;
  int extent_ = 0;
  int position_ = 0;
  int rows_ = 1;
  int columns_ = 1;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  int cellWidth_ = 0;
  int cellHeight_ = 0;
  uint32_t background_, text_, selection_, outline_, focus_;
  bool captured_ = false;
  float pressX_ = 0, pressY_ = 0;
  struct Band {
    float x, y, width, height;
  };
  std::optional<Band> band_;
  int dragIndex_ = -1;
  bool caretShown_ = false;
  tagVideoFrame scratch_{};
};
