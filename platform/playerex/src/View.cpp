// The player's view window: a child of the host's panel that follows its
// size, holds the preview player's picture and takes the mouse for the
// drags in the output view.
#include <QCoreApplication>
#include <QThread>
#include <algorithm>

#include "Player.h"
#include "qvlog.h"
#include "win32/window.h"

namespace playerex {

namespace {
constexpr char16_t kClassName[] = u"QVPlayerExView";
constexpr UINT_PTR kFollowTimer = 1;
constexpr UINT kFollowPeriodMs = 250;
// Asks the view to destroy itself; posted by DestroyView when it runs on another thread.
constexpr UINT kMsgClose = WM_USER + 0x3B0;

bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Both halves are signed, because a captured pointer can lie left of or above the window: 0xFFFB
// is -5. Adding 0.5 aims at the pixel's centre.
QPointF PointOf(LPARAM lParam) {
  return QPointF(double(int16_t(lParam & 0xFFFF)) + 0.5, double(int16_t((lParam >> 16) & 0xFFFF)) + 0.5);
}

// Run from the timer, since Windows does not tell a child when its parent changes size. Equal
// sizes return early, which avoids a repaint four times a second.
void FollowParent(HWND hwnd) {
  RECT parent{}, own{};
  if (!GetClientRect(GetParent(hwnd), &parent) || !GetClientRect(hwnd, &own)) return;
  if (parent.right - parent.left == own.right - own.left && parent.bottom - parent.top == own.bottom - own.top)
    return;
  MoveWindow(hwnd, 0, 0, std::max<int>(parent.right - parent.left, 1), std::max<int>(parent.bottom - parent.top, 1),
             TRUE);
}

LRESULT ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null before WM_CREATE has stored it and after DestroyView has cleared it, so the mouse cases
  // test it.
  auto* player = reinterpret_cast<Player*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_CREATE:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      SetTimer(hwnd, kFollowTimer, kFollowPeriodMs, nullptr);
      return 0;
    case WM_TIMER:
      FollowParent(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      if (player) {
        // With the capture held, moves and the release still arrive when the pointer leaves the
        // window, so a drag is not left open.
        SetCapture(hwnd);
        player->MousePress(PointOf(lParam));
      }
      return 0;
    case WM_MOUSEMOVE:
      if (player && (wParam & MK_LBUTTON)) player->MouseMove(PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      // Released only if this window holds it; the capture may have passed to another.
      if (GetCapture() == hwnd) ReleaseCapture();
      if (player) player->MouseRelease(PointOf(lParam));
      return 0;
    case kMsgClose:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, kFollowTimer);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

HWND CreateView(HWND panel, Player* player) {
  // A window gets its messages on the thread that made it, so the view has to belong to the thread
  // running the GUI's loop.
  if (!OnGuiThread()) {
    OrvoPrintfTextA("Player made off the GUI thread plays without its view.");
    return nullptr;
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = ViewProc;
  wc.lpszClassName = kClassName;
  RegisterClassW(&wc);  // fails harmlessly once registered
  RECT rc{};
  GetClientRect(panel, &rc);
  // The player travels as the creation parameter, and WM_CREATE stores it before this call
  // returns.
  HWND view = CreateWindowExW(0, kClassName, nullptr, WS_CHILD | WS_VISIBLE, 0, 0,
                              std::max<int>(rc.right - rc.left, 1), std::max<int>(rc.bottom - rc.top, 1), panel,
                              nullptr, nullptr, player);
  if (!view) OrvoPrintfTextA("Player view cannot be made; playing without pictures.");
  return view;
}

void DestroyView(HWND view) {
  // Detached first: a message still queued finds no player.
  SetWindowLongPtrW(view, GWLP_USERDATA, 0);
  // Windows lets a window be destroyed only by the thread that made it. From another thread the
  // request is posted and not waited for, so the window may outlive this call for a moment.
  if (OnGuiThread())
    DestroyWindow(view);
  else
    PostMessageW(view, kMsgClose, 0, 0);
}

}  // namespace playerex
