// The explorer window: creation, geometry, rendering into the back buffer,
// painting, and the notices from the list. Input is in ExplorerInput.cpp.
#include <algorithm>
#include <string>

#include "CaptionFit.h"
#include "ExplorerView.h"
#include "gdiplus/gdiplus.h"
#include "qvlog.h"
#include "win32/module.h"
#include "win32/paintgraphics.h"
#include "win32/wstring.h"

using namespace Gdiplus;

namespace {

const WCHAR kClassName[] = u"Explorer Window Class";
// The alpha byte leads: 0xAA is 170 of 255, so the wash covers about two thirds and the text under
// it still shows through.
constexpr ARGB kSelectedTextWash = 0xAA316AC5;
constexpr ARGB kDisabledWash = 0x88ECE9D8;
// UpdateCellSize holds the same two sizes as plain numbers: a normal cell adds 41 to the thumbnail
// height, 16 for margins and 25 for the caption, and a details cell adds 176 to the width, 16 and
// 160. A change here must be made there too, or the text no longer fits its cell exactly.
constexpr int kCaptionHeight = 25;
constexpr int kDetailsWidth = 160;

// Zero counts as unset, so a caller cannot ask for fully transparent black.
uint32_t OrDefault(uint32_t colour, uint32_t fallback) { return colour ? colour : fallback; }

// The bitmap works on f.bits directly without a copy, so the frame must stay allocated and
// unresized while the bitmap lives.
Bitmap FrameBitmap(const tagVideoFrame& f) { return Bitmap(f.width, f.height, f.pitch, PixelFormat32bppARGB, f.bits); }

// The caption font: Arial 8 point, or the generic sans-serif family.
Font CaptionFont() { return Font(u"Arial", 8.0f, FontStyleRegular, UnitPoint); }

}  // namespace

bool CExplorerView::SetThumbnailSize(int width, int height) {
  if (width <= 0 || height <= 0 || (width == thumbWidth_ && height == thumbHeight_)) return false;
  thumbWidth_ = width;
  thumbHeight_ = height;
  return true;
}

// ---- construction ----

CWin32ExplorerView::CWin32ExplorerView(const tagExplorerInstanceInfo& info) : settings_(info) {
  if (settings_.viewMode < ExplorerViewNormal || settings_.viewMode > ExplorerViewThumbnails)
    settings_.viewMode = ExplorerViewNormal;
  background_ = OrDefault(info.backgroundColor, 0xFFFFFFFF);
  text_ = OrDefault(info.textColor, 0xFF000000);
  selection_ = OrDefault(info.selectionColor, 0xFF316AC5);
  outline_ = OrDefault(info.outlineColor, 0xFFA6A19D);
  focus_ = OrDefault(info.focusColor, 0x00456488);
  // The cell size comes first because the column count below, and the layout run by the window's
  // messages, divide by it.
  UpdateCellSize();
  if (!IsWindow(info.parent)) return;

  RECT rc{};
  GetClientRect(info.parent, &rc);
  clientWidth_ = rc.right - rc.left;
  clientHeight_ = rc.bottom - rc.top;
  // The static initialiser registers the class once, however many views are made. Its result can
  // be ignored, because a failed registration makes CreateWindowExW fail and that is checked.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &CWin32ExplorerView::WindowProc;
    wc.hInstance = QV_THIS_MODULE();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  const DWORD style = WS_CHILD | (settings_.oneRow ? WS_HSCROLL : WS_VSCROLL);
  hwnd_ = CreateWindowExW(0, kClassName, u"Explorer", style, 0, 0, clientWidth_, clientHeight_, info.parent, nullptr,
                          QV_THIS_MODULE(), this);
  if (!hwnd_) {
    OrvoPrintfTextA("Explorer: Failed to create the explorer window.");
    clientWidth_ = clientHeight_ = 0;
    return;
  }
  columns_ = std::max(1, clientWidth_ / cellWidth_);
  rows_ = settings_.oneRow ? std::max(1, clientHeight_ / cellHeight_) : columns_;
  RecreateBackBuffer();
  // ShowWindow sends WM_SHOWWINDOW, whose handler lays out the grid and renders the items. The
  // back buffer has to exist by then, or RenderFrom would return without drawing.
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
}

CWin32ExplorerView::~CWin32ExplorerView() {
  // No load notice may reach this view once its members start to go.
  DetachFromSubjects();
  if (hwnd_) {
    // Messages sent while the window is destroyed now find no view and go to DefWindowProcW, not
    // to a half-destroyed object.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    HideDragCaret();
    if (GetCapture() == hwnd_) ReleaseCapture();
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  freeFrame(scratch_);
  delete backBuffer_;
}

LRESULT CWin32ExplorerView::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    auto* view = static_cast<CWin32ExplorerView*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    // CreateWindowExW has not returned yet, so hwnd_ is set here for the messages that arrive
    // before it does.
    if (view) view->hwnd_ = hwnd;
  }
  auto* view = reinterpret_cast<CWin32ExplorerView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!view) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return view->HandleMessage(msg, wParam, lParam);
}

LRESULT CWin32ExplorerView::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  const bool hasList = settings_.list != nullptr;
  switch (msg) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      if ((msg == WM_HSCROLL) == (settings_.oneRow != 0)) OnScroll(LOWORD(wParam));
      return 0;
    case WM_SHOWWINDOW:
      Relayout();
      RenderFrom(0);
      break;
    case WM_EXPLORER_ITEM_LOADED:
      // When the grid itself moved, the rows before the new item are stale too.
      RenderFrom(Relayout() ? 0 : static_cast<int>(lParam));
      Invalidate();
      break;
    case WM_KEYDOWN:
      OnKeyDown(static_cast<int>(wParam));
      break;
    case WM_MOUSEMOVE:
      if (hasList) OnMouseMove(x, y);
      break;
    case WM_LBUTTONUP:
      if (hasList) OnLeftButtonUp(x, y);
      break;
    case WM_LBUTTONDOWN:
      OnLeftButtonDown(wParam, x, y);
      break;
    case WM_LBUTTONDBLCLK:
      if (settings_.callback) OnDoubleClick(x, y);
      break;
    case WM_RBUTTONDOWN:
      OnRightButtonDown(x, y);
      break;
    case WM_MOUSEWHEEL:
      OnMouseWheel(wParam);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

// The load notices give param a meaning by code: percent for a loaded item, a caption pointer for
// a begun or failed load, zero at the end. There, value carries the list type.
void CWin32ExplorerView::Notify(UINT code, INT_PTR param, int64_t value) {
  if (settings_.callback) settings_.callback(code, param, value, settings_.user);
}

// ---- notices from the list ----

void CWin32ExplorerView::ListNotify(int code, int index, int64_t param, CClipList* list) {
  if (list != settings_.list) return;
  switch (code) {
    // Both ends of the moved range travel in one number, first in the high 32 bits and last in the
    // low: 0x0000000200000005 redraws items 2 to 5, both included.
    case ListNoticeMoved: {
      const int first = static_cast<int>(static_cast<uint64_t>(param) >> 32);
      const int last = static_cast<int>(static_cast<uint32_t>(param));
      for (int i = first; i <= last; ++i) RenderItem(i);
      break;
    }
    case ListNoticeDeleted:
    case ListNoticeCleared:
      Relayout();
      RenderFrom(0);
      break;
    case ListNoticeUpdated:
    case ListNoticeCaption:
      RenderItem(index);
      break;
    case ListNoticeSorted:
    case ListNoticeExchanged:
      RenderFrom(0);
      break;
    default:
      return;
  }
  Invalidate();
}

// The drawing is posted, not done here, so it runs on the window's thread whichever thread reports
// the load. The callback, in contrast, runs at once on the reporting thread.
void CWin32ExplorerView::SucceedLoad(const WCHAR*, int index, int percent, CClipList* list) {
  if (list == settings_.list && hwnd_)
    PostMessageW(hwnd_, WM_EXPLORER_ITEM_LOADED, reinterpret_cast<WPARAM>(list), index);
  Notify(ExplorerItemLoaded, percent, list->GetListType());
}

void CWin32ExplorerView::FailedLoad(const WCHAR* caption, CClipList* list) {
  Notify(ExplorerLoadFailed, reinterpret_cast<INT_PTR>(caption), list->GetListType());
}

void CWin32ExplorerView::BeginLoad(const WCHAR* caption, CClipList* list) {
  Notify(ExplorerLoadBegins, reinterpret_cast<INT_PTR>(caption), list->GetListType());
}

void CWin32ExplorerView::EndLoadAll(CClipList* list) { Notify(ExplorerLoadEnded, 0, list->GetListType()); }

// ---- operations ----

void CWin32ExplorerView::ResizeExplorer(int width, int height) {
  // Negative sizes become zero, which leaves the view without a back buffer. The buffer is
  // replaced before the layout and the rendering, so that RenderFrom draws into one of the new
  // size.
  clientWidth_ = std::max(0, width);
  clientHeight_ = std::max(0, height);
  if (hwnd_) MoveWindow(hwnd_, 0, 0, clientWidth_, clientHeight_, FALSE);
  RecreateBackBuffer();
  Relayout();
  RenderFrom(0);
  Invalidate();
}

void CWin32ExplorerView::EnableExplorer(BOOL enable) {
  if (hwnd_) EnableWindow(hwnd_, enable);
  Invalidate();
}

void CWin32ExplorerView::SetViewMode(int mode) {
  if (mode == settings_.viewMode || mode < ExplorerViewNormal || mode > ExplorerViewThumbnails) return;
  settings_.viewMode = mode;
  UpdateCellSize();
  Relayout();
  RenderFrom(0);
  Invalidate();
}

bool CWin32ExplorerView::SetThumbnailSize(int width, int height) {
  if (!CExplorerView::SetThumbnailSize(width, height)) return false;
  UpdateCellSize();
  Relayout();
  RenderFrom(0);
  Invalidate();
  return true;
}

void CWin32ExplorerView::Redraw() {
  RenderFrom(0);
  Invalidate();
}

// Scrolls by the least amount that shows the item whole, and answers true only if it had to. With
// cells of 100 and a client of 250 at position 0, slot 2 ends at 300, so the position becomes 50.
// Nothing is redrawn here; that is left to the caller.
bool CWin32ExplorerView::EnsureVisible(int index) {
  if (!settings_.list || index < 0 || index >= settings_.list->GetCount()) return false;
  const bool oneRow = settings_.oneRow != 0;
  const int slot = oneRow ? index % columns_ : index / columns_;
  const int cell = CellLength();
  const int start = slot * cell;
  int position;
  if (start + cell - position_ > ClientLength())
    position = cell * (slot + 1) - ClientLength();
  else if (start < position_)
    position = start;
  else
    return false;
  SetPosition(position);
  return true;
}

// ---- geometry ----

void CWin32ExplorerView::UpdateCellSize() {
  switch (settings_.viewMode) {
    case ExplorerViewDetails:
      cellWidth_ = thumbWidth_ + 176;
      cellHeight_ = thumbHeight_ + 16;
      break;
    case ExplorerViewThumbnails:
      cellWidth_ = thumbWidth_ + 16;
      cellHeight_ = thumbHeight_ + 16;
      break;
    default:
      cellWidth_ = thumbWidth_ + 16;
      cellHeight_ = thumbHeight_ + 41;
      break;
  }
}

bool CWin32ExplorerView::Relayout() {
  const int oldColumns = columns_, oldPosition = position_;
  const int n = settings_.list ? settings_.list->GetCount() : 0;
  if (settings_.oneRow) {
    rows_ = std::max(1, clientHeight_ / cellHeight_);
    extent_ = (n / rows_ + 1) * cellWidth_;
    // An overflowing strip gets more columns than the window shows: 10 items in 2 rows make 6
    // columns. CellOrigin still numbers the items row by row through this wider grid.
    columns_ = extent_ > clientWidth_ ? extent_ / cellWidth_ : std::max(1, clientWidth_ / cellWidth_);
  } else {
    columns_ = std::max(1, clientWidth_ / cellWidth_);
    // The added row holds a remainder, and stays blank when there is none: 10 items in 4 columns
    // need 3 rows, but 8 items get 3 as well.
    extent_ = (n / columns_ + 1) * cellHeight_;
  }
  const int client = ClientLength();
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, static_cast<UINT>(client), 0, 0};
  if (extent_ > client) {
    si.nMax = extent_;
    position_ = std::clamp(position_, 0, MaxPosition());
  } else {
    position_ = 0;
  }
  si.nPos = position_;
  if (hwnd_) SetScrollInfo(hwnd_, settings_.oneRow ? SB_HORZ : SB_VERT, &si, TRUE);
  return columns_ != oldColumns || position_ != oldPosition;
}

// Windows lets a scroll bar with a page size reach nMax - page + 1, and this is the same limit: an
// extent of 600 in a client of 250 stops at 351.
int CWin32ExplorerView::MaxPosition() const { return std::max(0, extent_ - ClientLength() + 1); }

void CWin32ExplorerView::SetPosition(int position) {
  position_ = std::clamp(position, 0, MaxPosition());
  if (hwnd_) SetScrollPos(hwnd_, settings_.oneRow ? SB_HORZ : SB_VERT, position_, TRUE);
}

// Items fill the grid row by row; the result is in client coordinates and may be negative. With
// 116 by 141 cells, 4 columns and a vertical position of 50, item 6 lies at 232, 91.
void CWin32ExplorerView::CellOrigin(int i, int* x, int* y) const {
  *x = (i % columns_) * cellWidth_;
  *y = (i / columns_) * cellHeight_;
  (settings_.oneRow ? *x : *y) -= position_;
}

bool CWin32ExplorerView::CellVisible(int x, int y) const {
  return x < clientWidth_ && x + cellWidth_ > 0 && y < clientHeight_ && y + cellHeight_ > 0;
}

// ---- rendering into the back buffer ----

void CWin32ExplorerView::RecreateBackBuffer() {
  delete backBuffer_;
  // Cleared at once, so that a throwing allocation does not leave a freed pointer for the
  // destructor to delete again.
  backBuffer_ = nullptr;
  if (hwnd_ && clientWidth_ > 0 && clientHeight_ > 0) backBuffer_ = new Bitmap(clientWidth_, clientHeight_);
}

void CWin32ExplorerView::RenderFrom(int first) {
  if (!backBuffer_) return;
  Graphics g(backBuffer_);
  CClipList* list = settings_.list;
  if (list) list->BeginUpdateItem();
  const int n = list ? list->GetCount() : 0;
  // Rounding down to the start of the row lets one rectangle clear everything from there on: with
  // 4 columns, item 6 starts at item 4. The row's earlier items are erased as well and are drawn
  // again.
  const int start = (std::max(0, first) / columns_) * columns_;
  int x, y;
  CellOrigin(start, &x, &y);
  SolidBrush background(background_);
  g.FillRectangle(&background, x, y, clientWidth_ - x, clientHeight_ - y);
  for (int i = start; i < n; ++i) {
    CellOrigin(i, &x, &y);
    if (!settings_.oneRow && y >= clientHeight_) break;
    if (CellVisible(x, y)) DrawItem(g, list->GetObjectW(i), x, y);
  }
  if (list) list->EndUpdateItem();
}

// Redraws one cell in place, which is right only while the grid has not moved; after a layout
// change RenderFrom is needed. The caller invalidates the window.
void CWin32ExplorerView::RenderItem(int i) {
  if (!backBuffer_ || !settings_.list || i < 0) return;
  CClipList* list = settings_.list;
  list->BeginUpdateItem();
  int x, y;
  CellOrigin(i, &x, &y);
  if (CElementObject* item = list->GetObjectW(i); item && CellVisible(x, y)) {
    Graphics g(backBuffer_);
    DrawItem(g, item, x, y);
  }
  list->EndUpdateItem();
}

void CWin32ExplorerView::DrawItem(Graphics& g, CElementObject* item, int x, int y) {
  if (!item) return;
  const int bx = x + 8, by = y + 8;
  SolidBrush background(background_);
  if (item->GetThumbnailOK() && reallocFrame(scratch_, thumbWidth_, thumbHeight_)) {
    // The scratch frame is shared by all items, so it is cleared to keep the last picture from
    // showing in the margins that a smaller one leaves.
    fillFrame(scratch_, 0);
    item->GetFirstFrame(scratch_);
    g.FillRectangle(&background, bx, by, thumbWidth_, thumbHeight_);
    Bitmap thumb = FrameBitmap(scratch_);
    g.DrawImage(&thumb, bx, by);
  }
  Pen outline(outline_, 1.0f);
  // A one-pixel DrawRectangle covers one pixel more than the size it is given, so the outline
  // spans thumbWidth_ by thumbHeight_ + 1 pixels. The selection bars and the focus rectangle in
  // Paint are placed around exactly that area.
  g.DrawRectangle(&outline, bx, by, thumbWidth_ - 1, thumbHeight_);

  if (settings_.viewMode == ExplorerViewDetails) {
    const RectF area(static_cast<REAL>(x + thumbWidth_ + 16), static_cast<REAL>(by), kDetailsWidth,
                     static_cast<REAL>(thumbHeight_));
    g.FillRectangle(&background, area);
    const std::u16string text = std::u16string(item->GetCaption() ? item->GetCaption() : u"") + u"\r\n" +
                                (item->GetDescription() ? item->GetDescription() : u"");
    Font font = CaptionFont();
    StringFormat format(StringFormatFlagsNoWrap);
    SolidBrush ink(text_);
    g.SetClip(area);
    g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, area, &format, &ink);
    g.ResetClip();
  } else if (settings_.viewMode == ExplorerViewNormal) {
    DrawCaption(g, item->GetCaption(), x, y);
  }
}

void CWin32ExplorerView::DrawCaption(Graphics& g, const WCHAR* caption, int x, int y) {
  const RectF area(static_cast<REAL>(x + 8), static_cast<REAL>(y + thumbHeight_ + 16),
                   static_cast<REAL>(thumbWidth_), kCaptionHeight);
  SolidBrush background(background_);
  // The area is cleared before the test for an empty caption, so that an old caption goes away.
  g.FillRectangle(&background, area);
  const int length = caption ? static_cast<int>(win32::StrLen(caption)) : 0;
  if (length == 0) return;
  Font font = CaptionFont();
  StringFormat format;
  format.SetAlignment(StringAlignmentCenter);
  format.SetLineAlignment(StringAlignmentCenter);
  const std::u16string shown = explorer::FitCaption(g, font, format, caption, length, area.Width, area.Height);
  SolidBrush ink(text_);
  g.SetClip(area);
  g.DrawString(shown.c_str(), static_cast<INT>(shown.size()), &font, area, &format, &ink);
  g.ResetClip();
}

// ---- painting ----

void CWin32ExplorerView::Invalidate() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

// Copies the back buffer, then draws selection, focus, the disabled wash and the band over it on
// the screen only. A change in any of these needs just Invalidate; the buffer is rendered again
// when items, layout or scroll position change.
void CWin32ExplorerView::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  if (GpGraphics* native = win32::GraphicsOf(dc)) {
    Graphics g(native);
    if (backBuffer_) g.DrawImage(backBuffer_, 0, 0);
    if (CClipList* list = settings_.list) {
      SolidBrush frame(selection_), wash(kSelectedTextWash);
      Pen focus(focus_, 1.0f);
      focus.SetDashStyle(DashStyleDot);
      list->BeginUpdateItem();
      const int n = list->GetCount();
      for (int i = 0; i < n; ++i) {
        int x, y;
        CellOrigin(i, &x, &y);
        if (!settings_.oneRow && y >= clientHeight_) break;
        const int bx = x + 8, by = y + 8;
        if (bx >= clientWidth_ || bx + thumbWidth_ <= 0 || by >= clientHeight_ || by + thumbHeight_ < 0) continue;
        CElementObject* item = list->GetObjectW(i);
        if (!item) continue;
        if (item->GetSelected()) {
          // Two pixels just outside the outline.
          g.FillRectangle(&frame, bx - 2, by - 2, thumbWidth_ + 4, 2);
          // The top and bottom bars include the corners, and the side bars fill the height between
          // them: a thumbnail of 100 by 100 gets bars of 104 by 2 and 2 by 101.
          g.FillRectangle(&frame, bx - 2, by + thumbHeight_ + 1, thumbWidth_ + 4, 2);
          g.FillRectangle(&frame, bx - 2, by, 2, thumbHeight_ + 1);
          g.FillRectangle(&frame, bx + thumbWidth_, by, 2, thumbHeight_ + 1);
          if (settings_.viewMode == ExplorerViewNormal)
            g.FillRectangle(&wash, bx, y + thumbHeight_ + 16, thumbWidth_, kCaptionHeight);
          else if (settings_.viewMode == ExplorerViewDetails)
            g.FillRectangle(&wash, x + thumbWidth_ + 16, by, kDetailsWidth, thumbHeight_);
        }
        if (item->GetFocus()) g.DrawRectangle(&focus, bx - 1, by - 1, thumbWidth_ + 1, thumbHeight_ + 2);
      }
      list->EndUpdateItem();
    }
    if (!IsWindowEnabled(hwnd_)) {
      SolidBrush disabled(kDisabledWash);
      g.FillRectangle(&disabled, 0, 0, clientWidth_, clientHeight_);
    }
    if (band_) {
      Pen dotted(selection_, 1.0f);
      dotted.SetDashStyle(DashStyleDot);
      // The band is kept in content coordinates, so the scroll position comes off along the
      // scrolling axis and the band moves with the items.
      const REAL dx = settings_.oneRow ? static_cast<REAL>(position_) : 0;
      const REAL dy = settings_.oneRow ? 0 : static_cast<REAL>(position_);
      g.DrawRectangle(&dotted, band_->x - dx, band_->y - dy, band_->width, band_->height);
    }
  }
  EndPaint(hwnd_, &ps);
}
