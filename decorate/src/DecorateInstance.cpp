/*
 * Shows the catalogue entries of one type as a scrolling grid of thumbnails in a child window and
 * reports clicks to the host. The base class keeps the sample picture and its reduced copy, on
 * which filters are shown; the Windows class adds the grid and the window. Drawing takes two
 * stages: RenderGrid puts the cells into an off-screen bitmap, and Paint copies that to the screen
 * with the selection frame on top. A change of type, box size or window size therefore runs
 * LayoutGrid, RenderGrid and Invalidate in that order, while a new selection needs only
 * Invalidate.
 */
#include "DecorateInstance.h"

#include <algorithm>

#include "DecorateMgr.h"
#include "codecs.h"
#include "picture.h"
#include "win32/module.h"
#include "win32/paintgraphics.h"

using namespace decorate;

namespace {

constexpr const WCHAR* kClassName = u"Decorate Window Class";
constexpr const WCHAR* kCaption = u"Decorate Window Caption";
constexpr unsigned kSampleBitmapId = 101;  // the built-in 400 x 225 sample
constexpr int kCellMargin = 16;            // a cell is the box plus 8 on each side
constexpr int kBoxInset = 8;
constexpr Gdiplus::ARGB kSelectionColour = 0xFF0000FFu;
constexpr Gdiplus::ARGB kDisabledWash = 0x88ECE9D8u;

}  // namespace

// ---- CDecorateInstance ------------------------------------------------------

CDecorateInstance::CDecorateInstance(const tagDecorateInstanceInfo& info)
    : parent_(info.parent),
      callback_(info.callback),
      user_(info.user),
      background_(info.background ? info.background : 0xFFFFFFFFu) {
  if (info.sample) TakeSample(*info.sample);
}

CDecorateInstance::~CDecorateInstance() {
  freeFrame(sample_);
  freeFrame(thumb_);
}

void CDecorateInstance::SetDecorateSize(int width, int height) {
  thumbWidth_ = width;
  thumbHeight_ = height;
}

void CDecorateInstance::SetDecorateType(DecorateType type) { type_ = type; }

DecorateType CDecorateInstance::GetSelectType() { return type_; }

// The new sample is copied in full before the old one is freed, so a failed copy leaves the old
// one in use. False can also mean that the sample was taken but its thumbnail could not be made.
bool CDecorateInstance::TakeSample(const tagVideoFrame& picture) {
  if (!picture.bits || picture.width <= 0 || picture.height <= 0) return false;
  tagVideoFrame copy{};
  if (!mallocFrame(copy, picture.width, picture.height) || !copyFrame(copy, picture)) {
    freeFrame(copy);
    return false;
  }
  freeFrame(sample_);
  sample_ = copy;
  return FitThumb();
}

bool CDecorateInstance::FitThumb() {
  if (!sample_.bits) return false;
  const Size fit = FitInto(thumbWidth_, thumbHeight_, sample_.width, sample_.height);
  return reallocFrame(thumb_, std::max(fit.width, 1), std::max(fit.height, 1)) &&
         OrvoResizeImage(&thumb_, &sample_) != 0;
}

// ---- CWin32DecorateInstance -------------------------------------------------

CWin32DecorateInstance::CWin32DecorateInstance(const tagDecorateInstanceInfo& info) : CDecorateInstance(info) {
  if (!parent_ || !IsWindow(parent_)) return;  // no window: operations draw nothing
  RECT client{};
  GetClientRect(parent_, &client);
  clientWidth_ = client.right - client.left;
  clientHeight_ = client.bottom - client.top;
  if (clientWidth_ > 0 && clientHeight_ > 0) back_ = std::make_unique<Gdiplus::Bitmap>(clientWidth_, clientHeight_);
  const HMODULE module = QV_THIS_MODULE();
  // Done before the window exists, because showing it renders the grid, and filters need a
  // thumbnail by then.
  if (!sample_.bits) {
    std::unique_ptr<Gdiplus::Bitmap> builtIn(Gdiplus::Bitmap::FromResource(module, MAKEINTRESOURCEW(kSampleBitmapId)));
    tagVideoFrame picture{};
    if (DecodePicture(*builtIn, picture)) TakeSample(picture);
    freeFrame(picture);
  }
  // Runs for the first picker only, as a second registration of the same name would fail.
  // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK.
  static const bool registered = [module] {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = module;
    wc.lpszClassName = kClassName;
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  // The window is created hidden; ShowWindow then sends WM_SHOWWINDOW, which lays out and renders
  // the grid for the first time.
  window_ = CreateWindowExW(0, kClassName, kCaption, WS_CHILD | WS_VSCROLL, 0, 0, clientWidth_, clientHeight_, parent_,
                            nullptr, module, this);
  if (window_) {
    UpdateWindow(window_);
    ShowWindow(window_, SW_SHOWNORMAL);
  }
}

CWin32DecorateInstance::~CWin32DecorateInstance() {
  if (window_) {
    // Detached first, so that the messages DestroyWindow sends go to DefWindowProcW and not to an
    // object being destroyed.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  freeFrame(cell_);
}

LRESULT CWin32DecorateInstance::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    auto* self = static_cast<CWin32DecorateInstance*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    // Set here because messages can arrive before CreateWindowExW returns the handle, and Handle
    // needs it. Messages ahead of WM_CREATE find no object and take the default path.
    if (self) self->window_ = hwnd;
    return 0;
  }
  auto* self = reinterpret_cast<CWin32DecorateInstance*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_DESTROY) {
    // The panel went first: the picker lives on without a window.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    return 0;
  }
  return self->Handle(msg, wParam, lParam);
}

LRESULT CWin32DecorateInstance::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_NCPAINT:
      Paint();
      break;
    case WM_SHOWWINDOW:
      LayoutGrid();
      RenderGrid();
      break;
    case WM_VSCROLL:
      OnScroll(wParam);
      return 0;
    case WM_LBUTTONDOWN:
      HitTest(lParam, kDecorateNotifyClick);
      return 0;
    case WM_LBUTTONDBLCLK:
      HitTest(lParam, kDecorateNotifyDoubleClick);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, msg, wParam, lParam);
}

int CWin32DecorateInstance::EntryCount() const { return GetDecorateMgr()->Count(type_); }

void CWin32DecorateInstance::Invalidate() {
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void CWin32DecorateInstance::LayoutGrid() {
  const int cellW = thumbWidth_ + kCellMargin, cellH = thumbHeight_ + kCellMargin;
  // With a width of 400 and boxes of 100 x 80, (400 - 20) / 116 gives 3 columns; 7 entries then
  // need (7 + 2) / 3 = 3 rows of 96, or 288 pixels. At least one column keeps the divisions by
  // columns_ valid.
  columns_ = std::max(1, (clientWidth_ - 20) / cellW);
  const int rows = (EntryCount() + columns_ - 1) / columns_;
  contentHeight_ = rows * cellH;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  // When all rows fit, range, page and position stay 0, and SIF_DISABLENOSCROLL disables the bar
  // instead of hiding it.
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  if (contentHeight_ > clientHeight_) {
    // Kept within what the bar can show, so the grid and the bar agree
    // after the content shrinks.
    scroll_ = std::clamp(scroll_, 0, contentHeight_ - clientHeight_ + 1);
    si.nMax = contentHeight_;
    si.nPage = static_cast<UINT>(clientHeight_);
    si.nPos = scroll_;
  } else {
    scroll_ = 0;
    contentHeight_ = clientHeight_;
  }
  if (window_) SetScrollInfo(window_, SB_VERT, &si, TRUE);
}

bool CWin32DecorateInstance::DrawCell(Gdiplus::Graphics& g, int i, bool clear) {
  if (type_ == DecorateFilter) {
    // Copied afresh for each cell, since a filter works in place and thumb_ must stay unfiltered
    // for the next one.
    if (!thumb_.bits || !reallocFrame(cell_, thumb_.width, thumb_.height) || !copyFrame(cell_, thumb_)) return false;
  } else {
    if (!reallocFrame(cell_, thumbWidth_, thumbHeight_)) return false;
    fillFrame(cell_, 0);
  }
  const bool drawn = GetDecorateMgr()->DecorateStill(type_, i, cell_);
  // When a single cell is redrawn, a failure leaves its old picture standing. A full render has
  // already cleared the bitmap and copies the cell out regardless.
  if (clear && !drawn) return false;
  // With 100 x 80 boxes, 3 columns and scroll_ at 50, entry 4 lies in column 1 of row 1: boxX is
  // 116 + 8 = 124 and boxY is 96 - 50 + 8 = 54.
  const int boxX = (i % columns_) * (thumbWidth_ + kCellMargin) + kBoxInset;
  const int boxY = (i / columns_) * (thumbHeight_ + kCellMargin) - scroll_ + kBoxInset;
  if (clear) {
    Gdiplus::SolidBrush fill(background_);
    g.FillRectangle(&fill, boxX, boxY, thumbWidth_, thumbHeight_);
  }
  auto cell = WrapFrame(cell_);
  return cell && g.DrawImage(cell.get(), boxX + (thumbWidth_ - cell_.width) / 2,
                             boxY + (thumbHeight_ - cell_.height) / 2) == Gdiplus::Ok &&
         drawn;
}

void CWin32DecorateInstance::RenderGrid() {
  if (!back_) return;
  Gdiplus::Graphics g(back_.get());
  g.Clear(background_);
  const int cellH = thumbHeight_ + kCellMargin, count = EntryCount();
  for (int i = 0; i < count; ++i) {
    const int top = (i / columns_) * cellH - scroll_;
    if (top + cellH <= 0 || top >= clientHeight_) continue;
    DrawCell(g, i, false);
  }
}

void CWin32DecorateInstance::Paint() {
  PAINTSTRUCT ps{};
  // BeginPaint and EndPaint run even without a bitmap; an update region left standing would bring
  // WM_PAINT back endlessly.
  HDC dc = BeginPaint(window_, &ps);
  if (dc && back_) {
    Gdiplus::Bitmap composed(clientWidth_, clientHeight_);
    {
      // Selection and wash go onto a composed copy, so back_ stays reusable and the screen gets
      // one finished picture. The scope ends g before composed is drawn from.
      Gdiplus::Graphics g(&composed);
      g.DrawImage(back_.get(), 0, 0);
      if (selected_ >= 0) {
        const int x = (selected_ % columns_) * (thumbWidth_ + kCellMargin) + kBoxInset;
        const int y = (selected_ / columns_) * (thumbHeight_ + kCellMargin) - scroll_ + kBoxInset;
        if (y + thumbHeight_ >= 0 && y < clientHeight_) {
          Gdiplus::Pen pen(kSelectionColour, 1.5f);
          g.DrawRectangle(&pen, float(x), float(y), float(thumbWidth_), float(thumbHeight_));
        }
      }
      if (!IsWindowEnabled(window_)) {
        Gdiplus::SolidBrush wash(kDisabledWash);
        g.FillRectangle(&wash, 0, 0, clientWidth_, clientHeight_);
      }
    }
    Gdiplus::Graphics screen(win32::GraphicsOf(dc));
    screen.DrawImage(&composed, 0, 0);
  }
  EndPaint(window_, &ps);
}

void CWin32DecorateInstance::OnScroll(WPARAM wParam) {
  const int request = LOWORD(wParam);
  // The same limit as in LayoutGrid, the last position a bar with this range and page reaches: 500
  // of content in a view of 300 gives 201.
  const int last = std::max(contentHeight_ - clientHeight_ + 1, 0);
  switch (request) {
    case SB_LINEUP:
    case SB_TOP:
      scroll_ = std::max(scroll_ - 1, 0);
      break;
    case SB_LINEDOWN:
    case SB_BOTTOM:
      scroll_ = std::min(scroll_ + 1, last);
      break;
    case SB_PAGEUP:
      scroll_ = std::max(scroll_ - clientHeight_, 0);
      break;
    case SB_PAGEDOWN:
      scroll_ = std::min(scroll_ + clientHeight_, last);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      int to = HIWORD(wParam);
      // The message carries 16 bits; a taller grid reads the bar itself.
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_TRACKPOS;
      if (contentHeight_ > 0xFFFF && window_ && GetScrollInfo(window_, SB_VERT, &si)) to = si.nTrackPos;
      scroll_ = std::clamp(to, 0, last);
      break;
    }
    default:
      break;  // SB_ENDSCROLL and above
  }
  // Windows does not move the thumb by itself.
  if (window_) SetScrollPos(window_, SB_VERT, scroll_, TRUE);
  RenderGrid();
  Invalidate();
}

void CWin32DecorateInstance::HitTest(LPARAM lParam, unsigned code) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam) + scroll_;
  const int cellW = thumbWidth_ + kCellMargin, cellH = thumbHeight_ + kCellMargin;
  int hit = -1;
  // Left of, above or right of the grid (the right margin can be wider
  // than a cell) hits nothing.
  if (x >= 0 && y >= 0 && x / cellW < columns_) {
    hit = (y / cellH) * columns_ + x / cellW;
    if (hit >= EntryCount()) hit = -1;
    // Only the box counts, not the margin around it: in cells 116 wide, x 130 is 14 into column 1
    // and hits, while x 120 is 4 into it and misses.
    const float inX = float(x % cellW), inY = float(y % cellH);
    if (inX < kBoxInset || inX >= thumbWidth_ + kBoxInset || inY < kBoxInset || inY >= thumbHeight_ + kBoxInset)
      hit = -1;
  }
  selected_ = hit;
  Invalidate();
  // A miss is reported too, with index -1. On a double click the host hears a single click first,
  // as Windows sends WM_LBUTTONDOWN before WM_LBUTTONDBLCLK.
  if (callback_) callback_(code, type_, selected_, user_);
}

void CWin32DecorateInstance::UpdateDecorateFrame(const tagVideoFrame* sample) {
  if (!sample) return;
  TakeSample(*sample);
  RenderGrid();
  Invalidate();
}

void CWin32DecorateInstance::EditDecorate(const tagVideoFrame* sample, CDecorateObject* object) {
  // Without an object only the sample is refreshed; type and selection stay, and the host is not
  // called.
  if (!object) {
    UpdateDecorateFrame(sample);
    return;
  }
  CDecorateMgr* catalogue = GetDecorateMgr();
  type_ = object->GetDecorateType();
  selected_ = catalogue->IndexOfId(type_, object->GetDecorateID());
  // The object's values go into the catalogue entry itself, before RenderGrid, so that the cell
  // shows them.
  for (int p = 0; p < object->GetParamCount(); ++p)
    catalogue->SetParamValue(type_, selected_, object->GetParamValue(p), p);
  if (sample) TakeSample(*sample);
  LayoutGrid();
  RenderGrid();
  Invalidate();
  if (callback_) callback_(kDecorateNotifyClick, type_, selected_, user_);
}

void CWin32DecorateInstance::ResizeView(int width, int height) {
  clientWidth_ = std::max(width, 0);
  clientHeight_ = std::max(height, 0);
  // Released first, so an empty client area leaves no bitmap and RenderGrid returns at once.
  back_.reset();
  if (clientWidth_ > 0 && clientHeight_ > 0) back_ = std::make_unique<Gdiplus::Bitmap>(clientWidth_, clientHeight_);
  if (window_) MoveWindow(window_, 0, 0, clientWidth_, clientHeight_, TRUE);
  LayoutGrid();
  RenderGrid();
  Invalidate();
}

void CWin32DecorateInstance::SetDecorateSize(int width, int height) {
  if (width <= 0 || height <= 0 || (width == thumbWidth_ && height == thumbHeight_)) return;
  CDecorateInstance::SetDecorateSize(width, height);
  FitThumb();  // the filters' sample follows the new box
  LayoutGrid();
  RenderGrid();
  Invalidate();
}

void CWin32DecorateInstance::SetDecorateType(DecorateType type) {
  if (type == type_) return;
  CDecorateInstance::SetDecorateType(type);
  // An index counts within one type's entries and means nothing in another's.
  selected_ = -1;
  LayoutGrid();
  RenderGrid();
  Invalidate();
}

int CWin32DecorateInstance::GetSelectIndex() { return selected_; }

// A negative index removes the selection frame. Unlike a click, this does not call the host.
void CWin32DecorateInstance::SetSelectIndex(int index) {
  selected_ = index;
  Invalidate();
}

CDecorateObject* CWin32DecorateInstance::GetSelectDecorate() {
  return selected_ >= 0 ? GetDecorateMgr()->CopyEntry(type_, selected_) : nullptr;
}

void CWin32DecorateInstance::SetSelectParamValue(int value, int param) {
  GetDecorateMgr()->SetParamValue(type_, selected_, value, param);
  if (!back_ || selected_ < 0 || selected_ >= EntryCount()) return;
  const int top = (selected_ / columns_) * (thumbHeight_ + kCellMargin) - scroll_ + kBoxInset;
  // The catalogue already has the value, so a cell out of view can wait until scrolling renders
  // it.
  if (top + thumbHeight_ < 0 || top >= clientHeight_) return;
  Gdiplus::Graphics g(back_.get());
  if (DrawCell(g, selected_, true)) Invalidate();
}

void CWin32DecorateInstance::EnableView(BOOL enable) {
  if (window_) EnableWindow(window_, enable);
  // Paint lays the wash over a disabled window, so it has to run again.
  Invalidate();
}
