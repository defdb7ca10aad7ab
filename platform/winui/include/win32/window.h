#pragma once
// Windows and messages: the subset of the window calls the libraries' views
// are written against, backed by Qt Widgets.
//
// A window handle names one QWidget. Windows made by CreateWindowExW turn
// their widget's Qt events into messages for the class's window procedure
// and keep a 32-bit ARGB back buffer that BeginPaint hands out and that is
// shown on screen. A host QWidget (a program's panel or form) gets a handle
// from win32::WidgetWindow, so it can parent child windows and receive posted
// messages through a procedure set with SetWindowLongPtrW(GWLP_WNDPROC).
//
// Threads: everything runs on the GUI thread (the QApplication's), except
// PostMessageW, IsWindow and SendMessageW, which may be called from any
// thread. A handle carries a generation number, so a stale handle is simply
// not a window any more: posting or sending to it does nothing.
#include "win32/resources.h"  // MAKEINTRESOURCEW
#include "win32/wintypes.h"

class QWidget;

struct HWND__;
using HWND = HWND__*;
struct HDC__;
using HDC = HDC__*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HMENU__;
using HMENU = HMENU__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
using ATOM = WORD;
using SHORT = int16_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using PVOID = void*;

struct POINT {
  LONG x;
  LONG y;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// ---------------------------------------------------------------------------
// Messages
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
// First private message number: the libraries' and programs' own messages
// (1124, 2024, 2025, 11024 ...) lie at or above it and pass through as given.
constexpr UINT WM_USER = 0x0400;

// WM_SIZE
constexpr WPARAM SIZE_RESTORED = 0;

// Mouse message key flags (wParam)
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;

// WM_GETDLGCODE answers
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// Virtual keys. Letters and digits are their upper-case ASCII codes.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_F1 = 0x70;
constexpr int VK_F12 = 0x7B;

// Scroll bars: which bar, requests (low word of WM_HSCROLL/WM_VSCROLL's
// wParam; the thumb requests carry a 16-bit position in the high word) and
// SCROLLINFO masks.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_LINEUP = 0;
constexpr int SB_LINELEFT = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_LINERIGHT = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGELEFT = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_PAGERIGHT = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_LEFT = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_RIGHT = 7;
constexpr int SB_ENDSCROLL = 8;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// Window styles
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_VSCROLL = 0x00200000u;
constexpr DWORD WS_HSCROLL = 0x00100000u;
constexpr DWORD WS_TABSTOP = 0x00010000u;

// Class styles. Without CS_DBLCLKS a second click arrives as a plain press.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_CLASSDC = 0x0040;

// ShowWindow commands
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOW = 5;

// Window data slots
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_USERDATA = -21;
constexpr int GWL_USERDATA = GWLP_USERDATA;

// Standard cursors (LoadCursorW with a null module)
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)

// Packing of message parameters. Coordinates in lParam are signed 16-bit
// client coordinates; the wheel delta is the signed high word of wParam, so
// (int32_t)wParam is negative when scrolling towards the user.
inline LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<WORD>(lo)) |
                             (static_cast<uint32_t>(static_cast<WORD>(hi)) << 16));
}
inline WPARAM MAKEWPARAM(int lo, int hi) { return static_cast<WPARAM>(static_cast<uint32_t>(MAKELPARAM(lo, hi))); }
inline int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lp))); }
inline int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lp))); }
inline int GET_WHEEL_DELTA_WPARAM(WPARAM wp) { return static_cast<SHORT>(HIWORD(wp)); }
inline WORD GET_KEYSTATE_WPARAM(WPARAM wp) { return LOWORD(wp); }

// ---------------------------------------------------------------------------
// Records
struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;  // null: the window keeps whatever cursor SetCursor gives
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

// Delivered with WM_CREATE (lParam points to it).
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;  // bounds of the area that needed painting, client coordinates
};

// 32-bit scroll bar state. SetScrollInfo keeps nPos within
// nMin .. nMax - max(nPage - 1, 0); nTrackPos follows the thumb while the
// user drags it and equals nPos otherwise.
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};

// ---------------------------------------------------------------------------
// Classes and windows

// Registers a class by name, process-wide. A second registration of a name
// fails (0) and leaves the first class, and its procedure, in place.
QV_API ATOM RegisterClassW(const WNDCLASSW* wc);
QV_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Creates a window of a registered class. A WS_CHILD window needs a parent
// window; other windows are top-level (a WS_POPUP without WS_VISIBLE stays
// hidden). WM_CREATE, carrying param in its CREATESTRUCTW, is the first
// message the procedure sees; a -1 answer cancels the creation (null).
// x, y, width and height give the outer rectangle, scroll bars included.
QV_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY to the window and then to its child windows, and frees
// them. Safe from inside the window's own procedure.
QV_API BOOL DestroyWindow(HWND hwnd);
// Any thread. False for null, destroyed and never-made handles.
QV_API BOOL IsWindow(HWND hwnd);
// Sends WM_SHOWWINDOW when the visibility changes; returns the previous one.
QV_API BOOL ShowWindow(HWND hwnd, int cmdShow);
QV_API BOOL IsWindowVisible(HWND hwnd);
// Paints now (WM_PAINT) when part of the window is invalid.
QV_API BOOL UpdateWindow(HWND hwnd);
QV_API BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
QV_API BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns TRUE when it was disabled
QV_API BOOL IsWindowEnabled(HWND hwnd);
QV_API BOOL GetClientRect(HWND hwnd, RECT* rect);  // the area inside the scroll bars
QV_API BOOL ScreenToClient(HWND hwnd, POINT* point);
QV_API HWND GetParent(HWND hwnd);
// Window data: GWLP_USERDATA (free for the window's owner) and GWLP_WNDPROC
// (the procedure, which may be replaced). The setters return the old value.
QV_API LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
QV_API LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
// Default handling: WM_PAINT validates the window, WM_GETDLGCODE answers 0,
// everything else 0.
QV_API LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Finds a window by class name and caption (either may be null to match
// any): first among this process's top-level windows, then among the
// windows other programs of this user published (see win32/copydata.h).
QV_API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

// ---------------------------------------------------------------------------
// Messages

// Calls the window's procedure and returns its answer. From another thread
// the call is carried to the GUI thread, and the caller waits until it has
// been handled (the GUI thread must be running its event loop). A window
// of another program accepts only WM_COPYDATA. 0 for a handle that is not
// a window.
QV_API LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues the message for the GUI thread; messages are handled in the order
// they were posted. FALSE for a handle that is not a window; a message whose
// window is destroyed before it is handled is dropped.
QV_API BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Painting. The device context of a window is its back buffer.

QV_API BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);  // null rect: the whole client
QV_API BOOL ValidateRect(HWND hwnd, const RECT* rect);
// Hands out the window's back buffer and validates the invalid area; the
// buffer reaches the screen after EndPaint.
QV_API HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
QV_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// ---------------------------------------------------------------------------
// Timers: WM_TIMER with the id in wParam, or a call of the given procedure.
QV_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
QV_API BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---------------------------------------------------------------------------
// Scroll bars of WS_HSCROLL and WS_VSCROLL windows. A bar that cannot scroll
// is hidden, or shown disabled with SIF_DISABLENOSCROLL. The user's actions on
// a bar arrive as WM_HSCROLL/WM_VSCROLL; the bar moves only when the window
// sets its position.
QV_API int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw);  // returns the position
QV_API BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si);
QV_API int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);  // returns the previous position
QV_API int GetScrollPos(HWND hwnd, int bar);

// ---------------------------------------------------------------------------
// Input state
QV_API HWND SetCapture(HWND hwnd);
QV_API BOOL ReleaseCapture();
QV_API HWND GetCapture();
QV_API HWND SetFocus(HWND hwnd);
QV_API HWND GetFocus();
// The state of a key as of the input message being handled: negative (top
// bit set) while it is down. Shift, Control, Alt and the mouse buttons are
// known from every input message; other keys from their key messages.
QV_API SHORT GetKeyState(int virtualKey);
QV_API UINT GetDoubleClickTime();

// Cursors. SetCursor gives the cursor to the window under the mouse (or the
// capturing window); a class cursor comes back at the next mouse move.
QV_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
QV_API HCURSOR SetCursor(HCURSOR cursor);  // returns the previous one
QV_API HCURSOR GetCursor();

// The caret: one per program, owned by one window, drawn inverted and
// blinking over its window. CreateCaret makes it hidden; ShowCaret and
// HideCaret nest (shown when every HideCaret has been matched).
QV_API BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
QV_API BOOL DestroyCaret();
QV_API BOOL SetCaretPos(int x, int y);
QV_API BOOL GetCaretPos(POINT* point);
QV_API BOOL ShowCaret(HWND hwnd);  // null: the caret's own window
QV_API BOOL HideCaret(HWND hwnd);

// ---------------------------------------------------------------------------
// Bridges to Qt and to the 2D layer

namespace win32 {

// The handle of a host widget (a program's panel or form), made on first
// use and the same afterwards; it stops being a window when the widget is
// destroyed. className names it for FindWindowW (null: the widget's Qt class
// name); its caption is the widget's window title. Messages sent or posted to
// it go to the procedure set with SetWindowLongPtrW(GWLP_WNDPROC).
QV_API HWND WidgetWindow(QWidget* widget, LPCWSTR className = nullptr);
// The widget behind a handle of this process, or null.
QV_API QWidget* WidgetOf(HWND hwnd);

// The pixels behind a device context: 32-bit ARGB, not premultiplied, rows
// top-down, stride in bytes. Valid until the window's size changes.
struct DCSurface {
  void* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};
QV_API DCSurface SurfaceOf(HDC dc);

// Whether the caret is currently shown (for tests; blinking aside).
QV_API bool IsCaretShown();

}  // namespace win32
