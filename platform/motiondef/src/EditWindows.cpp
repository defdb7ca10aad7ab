// The preview pane and the storyboard of an edit session.
#include "EditWindows.h"

#include <algorithm>
#include <cmath>

#include "MotionEdit.h"
#include "VideoFrame.h"
#include "gdiplus/gdiplus.h"
#include "win32/paintgraphics.h"

namespace motiondef {

namespace {

// Puts child windows inside the host's: a pane over the preview that turns mouse input into moves,
// turns and zooms of the session, and a strip that paints the session's items and chooses one on a
// click. Each window holds its EditWindows pointer in its user data from WM_CREATE to WM_DESTROY,
// and the window procedures reach the session through it. Painting and hit testing both build a
// StoryboardLayout from the current client height, so a click finds the item drawn there. Button
// presses and wheel turns are ignored while the session plays.
constexpr char16_t kPaneClass[] = u"QVMotionPreviewPane";
constexpr char16_t kStoryboardClass[] = u"QVMotionStoryboard";
constexpr UINT kMsgRedraw = WM_USER + 0x3B0;
constexpr UINT_PTR kFollowTimer = 1;
constexpr UINT kFollowPeriodMs = 250;
// Colours of the dialogs' thumbnail lists.
constexpr Gdiplus::ARGB kBackground = 0xFFF6F6F6, kText = 0xFF1F1F1F, kSelection = 0xFF316AC5,
                        kRim = 0xFFA6A19D, kCellGround = 0xFF262626;
constexpr double kWheelZoomStep = 1.1;
constexpr double kDegreesPerPixel = 0.5;

// Null before WM_CREATE has stored the pointer and after WM_DESTROY has cleared it, so handlers
// test it before use.
EditWindows* WindowsOf(HWND hwnd) { return reinterpret_cast<EditWindows*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void KeepUserData(HWND hwnd, LPARAM createParam) {
  SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(createParam)->lpCreateParams));
}

struct Extent {
  int cx, cy;
};

// At least 1 x 1 even for an empty window, because callers divide by the result.
Extent ClientSize(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return {std::max<int>(rc.right - rc.left, 1), std::max<int>(rc.bottom - rc.top, 1)};
}

// ---- the preview pane ------------------------------------------------------------

LRESULT PaneProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditWindows* w = WindowsOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      KeepUserData(hwnd, lParam);
      SetTimer(hwnd, kFollowTimer, kFollowPeriodMs, nullptr);
      return 0;
    case WM_TIMER: {
      // The pane covers the host's preview window, whatever its size.
      const Extent host = ClientSize(GetParent(hwnd)), own = ClientSize(hwnd);
      // Polled by the timer; the size test avoids a move and repaint on ticks where nothing
      // changed.
      if (host.cx != own.cx || host.cy != own.cy) MoveWindow(hwnd, 0, 0, host.cx, host.cy, TRUE);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (!w || w->session.Playing()) return 0;
      w->drag = msg == WM_LBUTTONDOWN ? EditWindows::Drag::Move : EditWindows::Drag::Turn;
      w->last = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // With the capture, moves and the button's release still arrive when the pointer leaves the
      // pane.
      SetCapture(hwnd);
      return 0;
    case WM_MOUSEMOVE: {
      if (!w || w->drag == EditWindows::Drag::None) return 0;
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const Extent size = ClientSize(hwnd);
      // Pixels become fractions of the pane: 64 pixels right in a pane 640 wide gives dx 0.1.
      // Turning uses only the horizontal distance, so 90 pixels give 45 degrees.
      if (w->drag == EditWindows::Drag::Move)
        w->session.MoveBy(double(p.x - w->last.x) / size.cx, double(p.y - w->last.y) / size.cy);
      else
        w->session.TurnBy((p.x - w->last.x) * kDegreesPerPixel);
      // Each move passes on only the step since the previous one; keeping the starting point would
      // add the whole distance again every time.
      w->last = p;
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (w && w->drag != EditWindows::Drag::None) {
        w->drag = EditWindows::Drag::None;
        ReleaseCapture();
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (w && !w->session.Playing())
        w->session.ZoomBy(std::pow(kWheelZoomStep, double(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA));
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, kFollowTimer);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- the storyboard ----------------------------------------------------------------

void DrawArrow(Gdiplus::Graphics& g, const RECT& r) {
  using Gdiplus::REAL;
  Gdiplus::Pen pen(Gdiplus::Color(kText), 2);
  const REAL y = REAL(r.top + r.bottom) / 2, x0 = REAL(r.left + 3), x1 = REAL(r.right - 3);
  g.DrawLine(&pen, x0, y, x1, y);
  g.DrawLine(&pen, x1 - 6, y - 5, x1, y);
  g.DrawLine(&pen, x1 - 6, y + 5, x1, y);
}

void PaintStoryboard(HWND hwnd, EditWindows& w) {
  PAINTSTRUCT ps{};
  // BeginPaint also validates the update region, so it and EndPaint run even when there is no
  // graphics object to draw with.
  HDC dc = BeginPaint(hwnd, &ps);
  if (Gdiplus::GpGraphics* native = win32::GraphicsOf(dc)) {
    Gdiplus::Graphics g(native);
    // Redraws are requested without erasing and the class has no background brush, so the ground
    // must be filled here.
    g.Clear(Gdiplus::Color(kBackground));
    CMotionEditSession& s = w.session;
    const StoryboardLayout layout(ClientSize(hwnd).cy);
    const int count = s.ItemCount();
    for (int i = 0; i < count; ++i) {
      const RECT r = layout.Item(s, i);
      const int cw = r.right - r.left, ch = r.bottom - r.top;
      if (s.ItemIsWide(i)) {
        tagVideoFrame cell{};
        if (mallocFrame(cell, cw, ch)) {
          fillFrame(cell, kCellGround);
          s.DrawItem(i, cell);
          // The bitmap refers to the cell's pixels without copying them, so it has to be drawn
          // before freeFrame.
          Gdiplus::Bitmap picture(cw, ch, cell.pitch, Gdiplus::PixelFormat32bppARGB, cell.bits);
          g.DrawImage(&picture, int(r.left), int(r.top));
          freeFrame(cell);
        }
      } else {
        DrawArrow(g, r);
      }
      const bool chosen = i == s.ChosenItem() && !s.Playing();
      Gdiplus::Pen rim(Gdiplus::Color(chosen ? kSelection : kRim), chosen ? 3.0f : 1.0f);
      // The rim runs just outside the cell, from 2 pixels before its left and top to 1 past its
      // right and bottom, and leaves the picture uncovered.
      g.DrawRectangle(&rim, int(r.left) - 2, int(r.top) - 2, cw + 3, ch + 3);
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT StoryboardProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditWindows* w = WindowsOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      KeepUserData(hwnd, lParam);
      return 0;
    case WM_PAINT:
      // Without a session, DefWindowProcW validates the region; returning 0 here instead would
      // bring WM_PAINT back again and again.
      if (!w) break;
      PaintStoryboard(hwnd, *w);
      return 0;
    case WM_LBUTTONDOWN:
      if (w && !w->session.Playing()) {
        const int item = StoryboardLayout(ClientSize(hwnd).cy).HitTest(w->session, GET_X_LPARAM(lParam),
                                                                        GET_Y_LPARAM(lParam));
        if (item >= 0) w->session.ChooseItem(item);
      }
      return 0;
    case kMsgRedraw:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_DESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeChild(const char16_t* className, WNDPROC proc, HWND parent, EditWindows* owner) {
  if (!parent) return nullptr;
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  RegisterClassW(&wc);  // fails harmlessly once registered
  const Extent size = ClientSize(parent);
  // The owner travels as the creation parameter, which KeepUserData picks up during WM_CREATE,
  // before this call returns.
  return CreateWindowExW(0, className, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, size.cx, size.cy, parent, nullptr,
                         nullptr, owner);
}

}  // namespace

StoryboardLayout::StoryboardLayout(int clientHeight) {
  // The height is held to 24..90, and the widths follow from it: 90 gives cells 120 and 45 wide,
  // while 24 gives 32 and, through the lower limit, 16.
  cellHeight = std::clamp(clientHeight - 2 * margin, 24, 90);
  wideWidth = cellHeight * 4 / 3;
  narrowWidth = std::max(cellHeight / 2, 16);
}

// Widths differ from item to item, so the left edge is the sum of all the items before it and
// their gaps.
RECT StoryboardLayout::Item(CMotionEditSession& session, int item) const {
  int x = margin;
  for (int i = 0; i < item; ++i) x += (session.ItemIsWide(i) ? wideWidth : narrowWidth) + gap;
  const int w = session.ItemIsWide(item) ? wideWidth : narrowWidth;
  return {x, margin, x + w, margin + cellHeight};
}

// Right and bottom edges are exclusive; a point in a gap or margin gives -1.
int StoryboardLayout::HitTest(CMotionEditSession& session, int x, int y) const {
  const int count = session.ItemCount();
  for (int i = 0; i < count; ++i) {
    const RECT r = Item(session, i);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

std::unique_ptr<EditWindows> EditWindows::Create(CMotionEditSession& session, HWND preview, HWND storyboard) {
  if (!preview && !storyboard) return nullptr;
  // Allocated before the windows, since they store its address while being created.
  std::unique_ptr<EditWindows> w(new EditWindows(session));
  w->pane_ = MakeChild(kPaneClass, PaneProc, preview, w.get());
  w->storyboard_ = MakeChild(kStoryboardClass, StoryboardProc, storyboard, w.get());
  if (!w->pane_ && !w->storyboard_) return nullptr;
  return w;
}

EditWindows::~EditWindows() {
  if (pane_) DestroyWindow(pane_);
  if (storyboard_) DestroyWindow(storyboard_);
}

void EditWindows::Redraw() {
  if (storyboard_) InvalidateRect(storyboard_, nullptr, FALSE);
}

// Posts instead of invalidating directly, so the caller does not wait and the redraw request is
// handled on the window's own thread.
void EditWindows::PostRedraw() {
  if (storyboard_) PostMessageW(storyboard_, kMsgRedraw, 0, 0);
}

void EditWindows::ResizeStoryboard(int width, int height) {
  // Unlike the pane, the storyboard has no timer that follows its host, so a new size has to come
  // through here.
  if (storyboard_) MoveWindow(storyboard_, 0, 0, std::max(width, 1), std::max(height, 1), TRUE);
}

}  // namespace motiondef
