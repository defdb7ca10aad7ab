// The player's picture in a window: a child window of the host's panel that
// follows the panel's size and paints the latest frame fitted into it, over
// the player's background.
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <atomic>
#include <cstring>
#include <mutex>

#include "PreviewSurface.h"
#include "VideoFrame.h"
#include "qvlog.h"
#include "win32/window.h"

namespace medialib {

namespace {

constexpr UINT kMsgFrame = WM_USER + 0x3A0;  // a new frame or background waits to be painted
constexpr UINT kMsgClose = WM_USER + 0x3A1;  // the player is gone
constexpr UINT_PTR kFollowTimer = 1;
constexpr UINT kFollowPeriodMs = 250;
constexpr char16_t kClassName[] = u"QVStreamPreviewWindow";

// Shared by the player's thread, which hands in frames, and the window.
struct Display {
  std::mutex lock;
  QImage frame;
  QImage background;
  unsigned bandColor = 0xFF000000;
  bool keepAspect = false;
  std::atomic<int> width{1}, height{1};
  std::atomic<bool> posted{false};
};
using DisplayRef = std::shared_ptr<Display>;

// False as well when no application object exists, so a process without Qt's application counts as
// being off the GUI thread.
bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// The smaller of the two ratios keeps the whole source visible, and the spare room is split
// evenly. A 320 x 240 source in 640 x 360 gets min(2, 1.5) = 1.5, so 480 x 360 at x = 80, y = 0.
// An empty source returns dst itself, which avoids a division by zero.
QRectF Fitted(const QSizeF& src, const QRectF& dst) {
  if (src.isEmpty()) return dst;
  const double scale = std::min(dst.width() / src.width(), dst.height() / src.height());
  const QSizeF size = src * scale;
  return QRectF(dst.x() + (dst.width() - size.width()) / 2, dst.y() + (dst.height() - size.height()) / 2,
                size.width(), size.height());
}

void FollowParent(HWND hwnd, Display& d) {
  RECT rc{};
  if (!GetClientRect(GetParent(hwnd), &rc)) return;
  // A panel shrunk to nothing still counts as 1 x 1, so FrameSize never reports a zero size.
  const int w = std::max<int>(rc.right - rc.left, 1), h = std::max<int>(rc.bottom - rc.top, 1);
  if (w == d.width && h == d.height) return;
  d.width = w;
  d.height = h;
  MoveWindow(hwnd, 0, 0, w, h, TRUE);
}

void Paint(HWND hwnd, Display& d) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  const win32::DCSurface s = win32::SurfaceOf(dc);
  if (s.bits) {
    QImage target(static_cast<uchar*>(s.bits), s.width, s.height, s.stride, QImage::Format_ARGB32);
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF all(0, 0, s.width, s.height);
    // Held until the drawing ends, so Show and SetBackground wait rather than change an image
    // while it is being painted.
    std::lock_guard<std::mutex> g(d.lock);
    // Source mode overwrites the old pixels, alpha included; the background and the frame are then
    // blended over that fill.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(all, QColor::fromRgba(d.bandColor));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!d.background.isNull())
      p.drawImage(d.keepAspect ? Fitted(QSizeF(d.background.size()), all) : all, d.background);
    if (!d.frame.isNull()) p.drawImage(Fitted(QSizeF(d.frame.size()), all), d.frame);
  }
  // Runs even when the surface has no bits, since each BeginPaint needs its EndPaint.
  EndPaint(hwnd, &ps);
}

LRESULT PreviewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_CREATE has stored the pointer and again after WM_DESTROY has cleared it, hence
  // the checks below.
  auto* ref = reinterpret_cast<DisplayRef*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_CREATE:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      SetTimer(hwnd, kFollowTimer, kFollowPeriodMs, nullptr);
      return 0;
    // Polling the panel lets the window follow a resize even while no frames arrive.
    case WM_TIMER:
      if (ref) FollowParent(hwnd, **ref);
      return 0;
    case kMsgFrame:
      // The flag is cleared before the repaint is requested, so a frame handed in from here on
      // posts a message of its own and is not lost. The background need not be erased, because
      // Paint fills the whole surface.
      if (!ref) return 0;
      (*ref)->posted = false;
      FollowParent(hwnd, **ref);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case kMsgClose:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      if (!ref) break;
      Paint(hwnd, **ref);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEWHEEL:
      // The picture takes no input: the window it covers gets it, at the
      // same client coordinates.
      return SendMessageW(GetParent(hwnd), msg, wParam, lParam);
    case WM_DESTROY:
      KillTimer(hwnd, kFollowTimer);
      // Cleared before the delete, so a later message finds null instead of a freed pointer. Only
      // the window's share of the Display goes here; a surface that still exists keeps its own.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      delete ref;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class WindowSurface : public PreviewSurface {
 public:
  WindowSurface(HWND child, DisplayRef display) : child_(child), d_(std::move(display)) {}
  ~WindowSurface() override {
    // A window can be destroyed only by the thread that made it, which is the GUI thread here;
    // from elsewhere the request is posted and PreviewProc carries it out.
    if (OnGuiThread())
      DestroyWindow(child_);
    else
      PostMessageW(child_, kMsgClose, 0, 0);
  }

  void FrameSize(int& width, int& height) override {
    width = d_->width;
    height = d_->height;
  }

  void Show(const tagVideoFrame& f) override {
    if (!f.bits || f.width <= 0 || f.height <= 0) return;
    {
      std::lock_guard<std::mutex> g(d_->lock);
      // The image is reallocated only when the frame size changes; otherwise the new pixels
      // overwrite the old ones.
      if (d_->frame.width() != f.width || d_->frame.height() != f.height)
        d_->frame = QImage(f.width, f.height, QImage::Format_ARGB32);
      // Copied row by row because the source's pitch may differ from the image's own row length.
      for (int y = 0; y < f.height; ++y)
        std::memcpy(d_->frame.scanLine(y), f.bits + size_t(y) * f.pitch, size_t(f.width) * 4);
    }
    Repaint();
  }

  void SetBackground(const WCHAR* path, unsigned bandColor, bool keepAspect) override {
    // Loaded before the lock is taken, so slow file reading does not hold up painting. An empty
    // path or an unreadable file leaves it null, which removes the previous background and shows
    // the band colour alone.
    QImage picture;
    if (path && *path) {
      picture = QImage(QString::fromUtf16(path)).convertToFormat(QImage::Format_ARGB32);
      if (picture.isNull())
        OrvoPrintfTextA("Player background cannot be read: %s", QString::fromUtf16(path).toUtf8().constData());
    }
    {
      std::lock_guard<std::mutex> g(d_->lock);
      d_->background = std::move(picture);
      d_->bandColor = bandColor;
      d_->keepAspect = keepAspect;
    }
    Repaint();
  }

 private:
  // One paint request at a time: frames that arrive meanwhile replace the
  // one waiting.
  void Repaint() {
    // Only the caller that turns the flag from false to true posts. If posting fails the flag is
    // taken back, or no later frame would ever ask for a paint.
    if (!d_->posted.exchange(true) && !PostMessageW(child_, kMsgFrame, 0, 0)) d_->posted = false;
  }

  HWND child_;
  DisplayRef d_;
};

}  // namespace

std::unique_ptr<PreviewSurface> CreatePreviewSurface(HWND window) {
  if (!window) return CreateHeadlessSurface();
  if (!OnGuiThread()) {
    OrvoPrintfTextA("Player made off the GUI thread plays without its window.");
    return CreateHeadlessSurface();
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = PreviewProc;
  wc.lpszClassName = kClassName;
  RegisterClassW(&wc);  // fails harmlessly once registered
  RECT rc{};
  GetClientRect(window, &rc);
  auto display = std::make_shared<Display>();
  // Set before the window exists, so FrameSize gives the panel's size from the first call.
  display->width = std::max<int>(rc.right - rc.left, 1);
  display->height = std::max<int>(rc.bottom - rc.top, 1);
  // The window's own share, passed as the creation parameter: WM_CREATE stores it and WM_DESTROY
  // deletes it.
  auto* ref = new DisplayRef(display);
  HWND child = CreateWindowExW(0, kClassName, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, display->width,
                               display->height, window, nullptr, nullptr, ref);
  if (!child) {
    delete ref;
    OrvoPrintfTextA("Player window cannot be made; playing without it.");
    return CreateHeadlessSurface();
  }
  return std::make_unique<WindowSurface>(child, std::move(display));
}

}  // namespace medialib
