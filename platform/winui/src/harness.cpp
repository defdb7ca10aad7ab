// The test harness: application, hosts, injected input, pump and grabs.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QThread>
#include <QWheelEvent>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/uiharness.h"
#include "winui_internal.h"

namespace win32::testing {
namespace {

// Drives windows in tests by sending Qt events built from Win32-style messages straight to the
// widgets. The constructor makes sure a QApplication exists, Host creates the windows to test, and
// the mouse, wheel and key methods deliver their events synchronously. Work that those events post
// runs only when Pump or PumpUntil turns the event queue, so tests pump before checking results.
// Grab copies a window's pixels and Capture::SavePng writes them out.
void EnsureApplication() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (QCoreApplication::instance()) {
    std::fprintf(stderr, "UiHarness: a non-widget application exists already; windows need a QApplication\n");
    std::abort();
  }
  // Has to be set before the application is constructed; a platform chosen in the environment
  // wins.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static because QApplication keeps references to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "winui-tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // kept for the whole test program
}

Qt::KeyboardModifiers Modifiers(WPARAM keys) {
  Qt::KeyboardModifiers m;
  if (keys & MK_SHIFT) m |= Qt::ShiftModifier;
  if (keys & MK_CONTROL) m |= Qt::ControlModifier;
  return m;
}

Qt::MouseButtons HeldButtons(WPARAM keys) {
  Qt::MouseButtons b;
  if (keys & MK_LBUTTON) b |= Qt::LeftButton;
  if (keys & MK_RBUTTON) b |= Qt::RightButton;
  if (keys & MK_MBUTTON) b |= Qt::MiddleButton;
  return b;
}

// Sends to the given window whatever has focus, and drops codes without a Qt key. VK_NUMPAD5
// becomes Key_5 plus the keypad modifier. The event carries no text.
void SendKey(HWND hwnd, int vk, WPARAM keys, bool down) {
  QWidget* w = WidgetOf(hwnd);
  Qt::KeyboardModifiers extra;
  const int key = winui::QtKeyFromVirtualKey(vk, &extra);
  if (!w || !key) return;
  QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Modifiers(keys) | extra);
  QCoreApplication::sendEvent(w, &e);
}

void RunOnce() {
  QCoreApplication::sendPostedEvents();
  // Objects passed to deleteLater need this explicit flush, since processEvents outside a running
  // event loop leaves them alive.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

bool Capture::SavePng(const std::string& path) const {
  if (width <= 0 || height <= 0) return false;
  // Wraps the pixels without copying, so the layout must match what Grab stores: packed ARGB32
  // rows of width * 4 bytes.
  QImage image(reinterpret_cast<const uchar*>(pixels.data()), width, height, width * 4, QImage::Format_ARGB32);
  return image.save(QString::fromStdString(path), "PNG");
}

struct UiHarness::Hosts {
  // Guarded pointers, so a host that a test destroys itself reads as null and is not deleted
  // twice.
  std::vector<QPointer<QWidget>> widgets;
};

UiHarness::UiHarness() : hosts_(std::make_unique<Hosts>()) { EnsureApplication(); }

UiHarness::~UiHarness() {
  for (auto& w : hosts_->widgets) delete w.data();
  RunOnce();
}

// The harness keeps ownership. The window is activated so that its widgets can take focus, and
// pumped so that show and resize work is done before the handle is returned.
HWND UiHarness::Host(int width, int height) {
  auto* host = new QWidget;
  host->resize(width, height);
  host->show();
  host->activateWindow();
  hosts_->widgets.emplace_back(host);
  Pump();
  return WidgetWindow(host);
}

void UiHarness::Mouse(HWND hwnd, UINT msg, int x, int y, WPARAM keys) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return;
  const QPoint global = w->mapToGlobal(QPoint(x, y));
  QWidget* target = w;
  // As on Windows, a captured window gets the mouse input. With hwnd at global (100, 100) and the
  // captured widget at (80, 90), point (5, 5) arrives there as (25, 15).
  if (QWidget* c = WidgetOf(GetCapture())) target = c;
  QEvent::Type type;
  Qt::MouseButton button = Qt::NoButton;
  switch (msg) {
    case WM_MOUSEMOVE:
      type = QEvent::MouseMove;
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      type = QEvent::MouseButtonPress;
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      type = QEvent::MouseButtonRelease;
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      type = QEvent::MouseButtonDblClick;
      break;
    default:
      return;
  }
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_LBUTTONDBLCLK) button = Qt::LeftButton;
  if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_RBUTTONDBLCLK) button = Qt::RightButton;
  if (msg == WM_MBUTTONDOWN || msg == WM_MBUTTONUP || msg == WM_MBUTTONDBLCLK) button = Qt::MiddleButton;
  // Qt counts the button among the held ones on a press but not on a release, so callers need not
  // pass it in keys: a left press with keys 0 still reports left as held.
  Qt::MouseButtons held = HeldButtons(keys);
  if (type == QEvent::MouseButtonRelease)
    held &= ~Qt::MouseButtons(button);
  else
    held |= button;
  QMouseEvent e(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held, Modifiers(keys));
  QCoreApplication::sendEvent(target, &e);
}

void UiHarness::Click(HWND hwnd, int x, int y, WPARAM keys) {
  Mouse(hwnd, WM_LBUTTONDOWN, x, y, keys);
  Mouse(hwnd, WM_LBUTTONUP, x, y, keys);
}

// Follows the Windows order, in which the double-click message takes the place of the second
// press.
void UiHarness::DoubleClick(HWND hwnd, int x, int y, WPARAM keys) {
  Click(hwnd, x, y, keys);
  Mouse(hwnd, WM_LBUTTONDBLCLK, x, y, keys);
  Mouse(hwnd, WM_LBUTTONUP, x, y, keys);
}

// Goes to the window itself even while another has the capture; delta becomes the vertical angle.
void UiHarness::Wheel(HWND hwnd, int x, int y, int delta, WPARAM keys) {
  QWidget* w = WidgetOf(hwnd);
  if (!w) return;
  const QPoint global = w->mapToGlobal(QPoint(x, y));
  QWheelEvent e(QPointF(x, y), QPointF(global), QPoint(), QPoint(0, delta), HeldButtons(keys), Modifiers(keys),
                Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &e);
}

void UiHarness::KeyDown(HWND hwnd, int vk, WPARAM keys) { SendKey(hwnd, vk, keys, true); }
void UiHarness::KeyUp(HWND hwnd, int vk, WPARAM keys) { SendKey(hwnd, vk, keys, false); }

void UiHarness::Key(HWND hwnd, int vk, WPARAM keys) {
  KeyDown(hwnd, vk, keys);
  KeyUp(hwnd, vk, keys);
}

bool UiHarness::Pump(int timeoutMs) {
  return PumpUntil([] { return winui::PendingMessages() == 0; }, timeoutMs);
}

// Runs one pass before the first test, so a timeout of 0 still delivers what is queued. False
// means the time ran out first.
bool UiHarness::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    RunOnce();
    if (done()) {
      RunOnce();  // the repaints the last messages asked for
      return true;
    }
    if (clock.elapsed() >= timeoutMs) return false;
    // Gives other threads a chance to post work instead of spinning.
    QThread::msleep(1);
  }
}

// Renders the widget itself, not the screen. Sizes are in device pixels, so at scale 2 a 100 x 50
// widget gives 200 x 100. An unknown window gives a default Capture.
Capture UiHarness::Grab(HWND hwnd) {
  Capture c;
  QWidget* w = WidgetOf(hwnd);
  if (!w) return c;
  const QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  c.width = image.width();
  c.height = image.height();
  c.pixels.resize(static_cast<size_t>(c.width) * c.height);
  for (int y = 0; y < c.height; ++y)
    std::memcpy(&c.pixels[static_cast<size_t>(y) * c.width], image.constScanLine(y), static_cast<size_t>(c.width) * 4);
  return c;
}

}  // namespace win32::testing
