// Input state: keys and buttons, virtual-key codes, capture, focus,
// cursors and the caret.
#include <QApplication>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>

#include <array>

#include "winui_internal.h"

// A cursor handle names one of Qt's standard shapes.
struct HICON__ {
  // Keeps the input state that Win32 code asks for and maps it onto Qt. The Note functions record
  // keys, buttons and the window under the mouse, which GetKeyState and SetCursor later use.
  // Capture, focus and cursor calls act on the widget behind a handle and mostly do nothing off
  // the GUI thread. The single caret is a rectangle with a hide count and a blink timer: the caret
  // calls change it and request repaints, and PaintCaret draws it.
  Qt::CursorShape shape;
};

namespace winui {
namespace {

// Indexed by virtual-key code, with mouse buttons in the same table. Atomic because GetKeyState
// reads it without a thread check.
std::array<std::atomic<bool>, 256> g_keyDown{};
HWND g_capture = nullptr;      // GUI thread
HWND g_mouseWindow = nullptr;  // the window the last mouse message went to
HCURSOR g_cursor = nullptr;

// Cursor handles are the addresses of these static objects, so nobody has to free them.
HICON__ g_arrow{Qt::ArrowCursor};
HICON__ g_sizeWE{Qt::SizeHorCursor};
HICON__ g_hand{Qt::PointingHandCursor};
HICON__ g_no{Qt::ForbiddenCursor};

// One caret serves the whole program. It is drawn when it has an owner, hideCount is 0 and blinkOn
// is true.
struct Caret {
  HWND owner = nullptr;
  QRect rect;
  int hideCount = 1;
  bool blinkOn = true;
  QTimer* timer = nullptr;
} g_caret;

QWidget* CaretWidget() { return g_caret.owner ? win32::WidgetOf(g_caret.owner) : nullptr; }

// Uses the current owner and rectangle, so it must run before a change to clear the old place and
// again after it to show the new one.
void RepaintCaret() {
  if (QWidget* w = CaretWidget()) w->update(g_caret.rect);
}

// Each move or show starts the caret in its visible phase, as typing does.
void RestartBlink() {
  g_caret.blinkOn = true;
  if (!g_caret.timer) {
    g_caret.timer = new QTimer(QCoreApplication::instance());
    QObject::connect(g_caret.timer, &QTimer::timeout, [] {
      g_caret.blinkOn = !g_caret.blinkOn;
      RepaintCaret();
    });
  }
  // The flash time covers a full on and off cycle: 1000 ms gives a 500 ms timer. With 0 the timer
  // stays stopped and the caret is steady, since blinkOn was just set.
  const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
  if (half > 0 && g_caret.owner && g_caret.hideCount == 0)
    g_caret.timer->start(half);
  else
    g_caret.timer->stop();
}

struct KeyPair {
  int qt;
  int vk;
};
// Searched from the front in both directions, so order matters where two Qt keys share a code:
// VK_TAB maps back to Key_Tab and VK_RETURN to Key_Return because these stand first.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN},    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},       {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},    {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},       {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},          {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},  {Qt::Key_Delete, VK_DELETE},
};

}  // namespace

void NoteModifiers(Qt::KeyboardModifiers mods) {
  g_keyDown[VK_SHIFT] = mods.testFlag(Qt::ShiftModifier);
  g_keyDown[VK_CONTROL] = mods.testFlag(Qt::ControlModifier);
  g_keyDown[VK_MENU] = mods.testFlag(Qt::AltModifier);
}

void NoteButtons(Qt::MouseButtons buttons) {
  g_keyDown[VK_LBUTTON] = buttons.testFlag(Qt::LeftButton);
  g_keyDown[VK_RBUTTON] = buttons.testFlag(Qt::RightButton);
  g_keyDown[VK_MBUTTON] = buttons.testFlag(Qt::MiddleButton);
}

void NoteKey(int vk, bool down) {
  // Drops 0, which VirtualKeyFromQt returns for keys it does not know, and anything beyond the
  // table.
  if (vk > 0 && vk < 256) g_keyDown[vk] = down;
}

void NoteMouseWindow(HWND hwnd) { g_mouseWindow = hwnd; }

// Letters, digits and F1 to F12 are computed by offset: Key_C gives 'A' + 2 = 'C'. A digit with
// the keypad modifier becomes a VK_NUMPAD code. The rest come from kKeys, or 0.
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers mods) {
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return (mods.testFlag(Qt::KeypadModifier) ? VK_NUMPAD0 : '0') + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + (qtKey - Qt::Key_F1);
  for (const KeyPair& k : kKeys)
    if (k.qt == qtKey) return k.vk;
  return 0;
}

// Reverses VirtualKeyFromQt. extraMods is written on every call and must not be null; it carries
// the keypad flag that tells VK_NUMPAD5 from '5'.
int QtKeyFromVirtualKey(int vk, Qt::KeyboardModifiers* extraMods) {
  *extraMods = Qt::NoModifier;
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    *extraMods = Qt::KeypadModifier;
    return Qt::Key_0 + (vk - VK_NUMPAD0);
  }
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
  for (const KeyPair& k : kKeys)
    if (k.vk == vk) return k.qt;
  return 0;
}

WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  WPARAM f = 0;
  if (buttons.testFlag(Qt::LeftButton)) f |= MK_LBUTTON;
  if (buttons.testFlag(Qt::RightButton)) f |= MK_RBUTTON;
  if (buttons.testFlag(Qt::MiddleButton)) f |= MK_MBUTTON;
  if (mods.testFlag(Qt::ShiftModifier)) f |= MK_SHIFT;
  if (mods.testFlag(Qt::ControlModifier)) f |= MK_CONTROL;
  return f;
}

// A null cursor hides the pointer, as SetCursor(NULL) does on Windows.
Qt::CursorShape CursorShape(HCURSOR cursor) { return cursor ? cursor->shape : Qt::BlankCursor; }

// Clears what still refers to a window, so that no caret, capture or cursor target outlives it.
void ForgetInputWindow(HWND hwnd) {
  if (g_caret.owner == hwnd) DestroyCaret();
  if (g_capture == hwnd) ReleaseCapture();
  if (g_mouseWindow == hwnd) g_mouseWindow = nullptr;
}

// Has to follow the window's own painting, because the inversion works on pixels already there: a
// channel of 200 becomes 55.
void PaintCaret(HWND hwnd, QPainter& painter) {
  if (g_caret.owner != hwnd || g_caret.hideCount != 0 || !g_caret.blinkOn) return;
  // Drawn inverted, so it shows on any background.
  painter.setCompositionMode(QPainter::CompositionMode_Difference);
  painter.fillRect(g_caret.rect, Qt::white);
}

}  // namespace winui

using namespace winui;

SHORT GetKeyState(int virtualKey) {
  if (virtualKey <= 0 || virtualKey >= 256) return 0;
  // The high bit means down and makes the SHORT negative. The low toggle bit is not reported, so
  // Caps Lock state cannot be read here.
  return g_keyDown[virtualKey] ? static_cast<SHORT>(0x8000) : 0;
}

UINT GetDoubleClickTime() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 500;
  return static_cast<UINT>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

HWND SetCapture(HWND hwnd) {
  if (!OnGuiThread()) return nullptr;
  QWidget* w = win32::WidgetOf(hwnd);
  if (!w) return nullptr;
  HWND previous = GetCapture();
  // Must precede the assignment below, since ReleaseCapture ends the old widget's grab and clears
  // g_capture.
  if (previous && previous != hwnd) ReleaseCapture();
  g_capture = hwnd;
  // Without a window system there is nothing to grab; Qt's own delivery
  // already keeps a pressed button's input on the pressed widget.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->grabMouse();
  return previous;
}

BOOL ReleaseCapture() {
  if (!OnGuiThread()) return FALSE;
  // Ends the Qt grab only if this widget holds it; under the offscreen platform SetCapture took
  // none. Succeeds even when nothing was captured.
  if (QWidget* w = win32::WidgetOf(g_capture); w && QWidget::mouseGrabber() == w) w->releaseMouse();
  g_capture = nullptr;
  return TRUE;
}

HWND GetCapture() {
  if (!OnGuiThread()) return nullptr;
  // A handle whose window has gone reads as no capture.
  return Alive(g_capture) ? g_capture : nullptr;
}

HWND SetFocus(HWND hwnd) {
  if (!OnGuiThread()) return nullptr;
  HWND previous = GetFocus();
  if (!hwnd) {
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    return previous;
  }
  QWidget* w = win32::WidgetOf(hwnd);
  if (!w) return nullptr;
  // In a window that is not active Qt only remembers the request, so GetFocus may not report it
  // until activation.
  w->setFocus(Qt::OtherFocusReason);
  return previous;
}

HWND GetFocus() {
  if (!OnGuiThread()) return nullptr;
  return WindowAt(QApplication::focusWidget());
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  // Only the system's cursors exist; no module carries cursor resources.
  if (instance || !IS_INTRESOURCE(name)) return nullptr;
  switch (reinterpret_cast<uintptr_t>(name)) {
    case 32512:
      return &g_arrow;
    case 32644:
      return &g_sizeWE;
    case 32649:
      return &g_hand;
    case 32648:
      return &g_no;
    default:
      return nullptr;
  }
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = g_cursor;
  // Recorded even off the GUI thread, where no widget is touched. On it, the capture window takes
  // precedence over the last mouse window.
  g_cursor = cursor;
  if (!OnGuiThread()) return previous;
  HWND target = GetCapture();
  if (!target) target = g_mouseWindow;
  if (QWidget* w = win32::WidgetOf(target)) w->setCursor(CursorShape(cursor));
  return previous;
}

HCURSOR GetCursor() { return g_cursor; }

// The bitmap is ignored and sizes below 1 become 1. The caret starts at (0, 0) with a hide count
// of 1, so it stays invisible until ShowCaret.
BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!OnGuiThread() || !win32::WidgetOf(hwnd)) return FALSE;
  DestroyCaret();
  g_caret.owner = hwnd;
  g_caret.rect = QRect(0, 0, width > 0 ? width : 1, height > 0 ? height : 1);
  g_caret.hideCount = 1;
  return TRUE;
}

BOOL DestroyCaret() {
  if (!g_caret.owner) return FALSE;
  // Repainted while the owner is still set, because the widget is found through it.
  RepaintCaret();
  g_caret.owner = nullptr;
  g_caret.hideCount = 1;
  if (g_caret.timer) g_caret.timer->stop();
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!g_caret.owner) return FALSE;
  RepaintCaret();
  g_caret.rect.moveTo(x, y);
  RestartBlink();
  RepaintCaret();
  return TRUE;
}

BOOL GetCaretPos(POINT* point) {
  if (!point || !g_caret.owner) return FALSE;
  *point = POINT{g_caret.rect.x(), g_caret.rect.y()};
  return TRUE;
}

// A null hwnd means whichever window owns the caret. Calls nest: after two HideCaret calls two
// ShowCaret calls are needed. The count stops at 0, so extra shows are not saved up.
BOOL ShowCaret(HWND hwnd) {
  if (!g_caret.owner || (hwnd && hwnd != g_caret.owner)) return FALSE;
  if (g_caret.hideCount > 0) --g_caret.hideCount;
  RestartBlink();
  RepaintCaret();
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  if (!g_caret.owner || (hwnd && hwnd != g_caret.owner)) return FALSE;
  ++g_caret.hideCount;
  // With the count above 0 this stops the timer; the repaint then removes the caret.
  RestartBlink();
  RepaintCaret();
  return TRUE;
}

namespace win32 {
// Ignores the blink phase, so the answer does not depend on when a test asks.
bool IsCaretShown() { return g_caret.owner && g_caret.hideCount == 0; }
}  // namespace win32
