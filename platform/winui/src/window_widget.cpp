// The widget behind a window: Qt events become window messages, the back
// buffer is painted through WM_PAINT and shown, scroll bars and timers.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>

#include "win32/sync.h"
#include "winui_internal.h"

namespace winui {

// The widget is unusable as a window until Init gives it a handle, which exists only once
// AddRecord has run.
WindowWidget::WindowWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

WindowWidget::~WindowWidget() {
  // Reached without DestroyWindow when Qt deletes the widget with its
  // parent: the window still gets its WM_DESTROY, as a child window does
  // when its parent goes.
  DestroyTree();
}

// Runs once, before WM_CREATE. The window is not yet marked created, so the layout done here sends
// no WM_SIZE.
void WindowWidget::Init(HWND hwnd, const ClassInfo* cls, DWORD style) {
  hwnd_ = hwnd;
  cls_ = cls;
  style_ = style;
  setMouseTracking(true);  // moves arrive without a button held, as on the platform
  // Tab reaches the window only with WS_TABSTOP, and a click never gives it the focus by itself.
  setFocusPolicy((style & WS_TABSTOP) ? Qt::TabFocus : Qt::NoFocus);
  if (cls->cursor) setCursor(CursorShape(cls->cursor));
  if (style & WS_DISABLED) setEnabled(false);
  for (int which : {SB_HORZ, SB_VERT}) {
    if (!(style & (which == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) continue;
    auto* bar = new QScrollBar(which == SB_HORZ ? Qt::Horizontal : Qt::Vertical, this);
    bar->setFocusPolicy(Qt::NoFocus);
    bars_[which].widget = bar;
    // Qt raises this after moving the slider position but before the value follows, which lets
    // OnBarAction put the position back.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, which](int action) { OnBarAction(which, action); });
    connect(bar, &QAbstractSlider::sliderReleased, this, [this, which] { OnBarReleased(which); });
    SyncBar(which);
  }
  // An explicit hide keeps Qt from showing a child along with its parent; ShowWindow has to do it.
  setVisible(false);
  Relayout();
  // The whole client area starts invalid, so the first paint asks the procedure for all of it.
  invalid_ = QRegion(ClientRect());
}

// Runs once per window, from DestroyWindow or the destructor, whichever comes first. A parent gets
// WM_DESTROY before its children, and its handle stays valid until they are done.
void WindowWidget::DestroyTree() {
  if (dying_ || !hwnd_) return;
  // Set before the message, so a DestroyWindow call from its handler is refused. From here Deliver
  // drops messages, which is why WM_DESTROY goes straight to Dispatch.
  dying_ = true;
  Dispatch(hwnd_, WM_DESTROY, 0, 0);
  for (QObject* child : children())
    if (auto* w = dynamic_cast<WindowWidget*>(child)) w->DestroyTree();
  // KillTimer refuses a dying window, so timers still running after WM_DESTROY are ended here.
  for (auto& [id, t] : timers_) killTimer(t.qtId);
  timers_.clear();
  Retire(hwnd_);
}

// The procedure may destroy the window. The object outlives the call, since DestroyWindow defers
// deletion while a procedure runs, but callers must check dying_ before going on.
void WindowWidget::Deliver(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!dying_) Dispatch(hwnd_, msg, wParam, lParam);
}

// --- Layout -----------------------------------------------------------------

bool WindowWidget::Scrollable(const Bar& b) {
  // The range includes both ends, so 0 to 99 holds 100 units: a page of 99 leaves something to
  // scroll, a page of 100 does not. 64 bits keep extreme ranges from overflowing.
  return b.max > b.min && static_cast<int64_t>(b.page) <= static_cast<int64_t>(b.max) - b.min;
}

// The last position puts the end of the page on max: range 0 to 99 with page 10 gives 99 - 9 = 90.
// A page of 0 counts as 1 and gives 99.
int WindowWidget::MaxPos(const Bar& b) {
  const int64_t m = static_cast<int64_t>(b.max) - std::max<int64_t>(static_cast<int64_t>(b.page) - 1, 0);
  return static_cast<int>(std::max<int64_t>(m, b.min));
}

// Works out which bars show, places them, and rebuilds the back buffer when the client size
// changes. Resizes, moves and scroll changes all come through here.
void WindowWidget::Relayout() {
  auto shown = [this](int which) {
    const Bar& b = bars_[which];
    // With disableNoScroll a bar that has nothing to scroll stays in place, and SyncBar greys it.
    return b.widget && (Scrollable(b) || b.disableNoScroll);
  };
  const bool h = shown(SB_HORZ);
  const bool v = shown(SB_VERT);
  const int w = std::max(width() - (v ? kScrollBarExtent : 0), 0);
  const int hgt = std::max(height() - (h ? kScrollBarExtent : 0), 0);
  if (bars_[SB_HORZ].widget) {
    bars_[SB_HORZ].widget->setGeometry(0, hgt, w, kScrollBarExtent);
    bars_[SB_HORZ].widget->setVisible(h);
  }
  if (bars_[SB_VERT].widget) {
    bars_[SB_VERT].widget->setGeometry(w, 0, kScrollBarExtent, hgt);
    bars_[SB_VERT].widget->setVisible(v);
  }
  // With size and buffer unchanged there is no new image, repaint or WM_SIZE, so calling this
  // after every scroll change costs little.
  if (w == clientWidth_ && hgt == clientHeight_ && back_.size() == QSize(w, hgt)) return;
  clientWidth_ = w;
  clientHeight_ = hgt;
  QImage next;
  if (w > 0 && hgt > 0) {
    next = QImage(w, hgt, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and a larger one is not fully covered by the old
    // picture.
    next.fill(Qt::transparent);
    if (!back_.isNull()) {
      QPainter p(&next);
      // Copies pixels with their alpha instead of blending them. The old picture keeps its top
      // left corner and is cropped if the window shrank.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, back_);
    }
  }
  back_ = next;
  invalid_ = QRegion(ClientRect());
  frameDirty_ = true;
  update();
  // Comes last, because the handler may destroy the window or lay it out again. During creation
  // CreateWindowExW sends the first WM_SIZE itself.
  if (created_) Deliver(WM_SIZE, SIZE_RESTORED, MAKELPARAM(w, hgt));
}

void WindowWidget::resizeEvent(QResizeEvent*) { Relayout(); }

// --- Painting ---------------------------------------------------------------

void WindowWidget::Invalidate(const QRect& r, bool erase) {
  const QRect clipped = r.intersected(ClientRect());
  if (clipped.isEmpty()) return;
  // Areas gather until the next paint event, so many calls lead to one WM_PAINT. The erase request
  // likewise sticks until Begin reports it.
  invalid_ += clipped;
  erase_ = erase_ || erase;
  update(clipped);
}

void WindowWidget::Validate(const QRect* r) {
  if (r)
    invalid_ -= QRegion(*r);
  else
    invalid_ = QRegion();
}

HDC WindowWidget::Begin(PAINTSTRUCT* ps) {
  // A device context names its window the way a handle does, so one kept
  // past the window's end is merely stale.
  HDC dc = reinterpret_cast<HDC>(hwnd_);
  // Read before the region is cleared below. Separate invalid areas are reported as one rectangle
  // around them all.
  const QRect area = invalid_.boundingRect().intersected(ClientRect());
  if (ps) {
    ps->hdc = dc;
    ps->fErase = erase_ ? TRUE : FALSE;
    // RECT excludes its right and bottom edges, while QRect::right() is the last pixel inside. An
    // area at 10,20 sized 30 by 40 becomes 10, 20, 40, 60.
    ps->rcPaint = RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
  }
  // Cleared before the caller draws, so anything invalidated during the drawing stays marked for
  // the next WM_PAINT.
  invalid_ = QRegion();
  erase_ = false;
  return dc;
}

// Schedules a paint event to show the buffer. The region is empty by now unless something was
// invalidated meanwhile, so this does not send WM_PAINT again.
void WindowWidget::End() { update(); }

// Hands out a raw pointer into the buffer, valid until Relayout replaces it; do not keep it across
// messages. An empty client area has no buffer and gives an empty surface.
win32::DCSurface WindowWidget::Surface() {
  if (back_.isNull()) return {};
  return win32::DCSurface{back_.bits(), back_.width(), back_.height(), static_cast<int>(back_.bytesPerLine())};
}

void WindowWidget::SendPaintMessages() {
  if (!created_ || dying_) return;
  if (frameDirty_) {
    // Cleared first, so a size change during WM_NCPAINT marks the frame again.
    frameDirty_ = false;
    Deliver(WM_NCPAINT, 1, 0);
  }
  // WM_NCPAINT may have destroyed the window. A handler that neither begins painting nor validates
  // leaves the region set and gets WM_PAINT again at the next paint event.
  if (!dying_ && !invalid_.isEmpty()) Deliver(WM_PAINT, 0, 0);
}

// The procedure draws into the buffer before this returns, but the screen follows with the next
// paint event. A hidden window keeps its invalid area for later.
void WindowWidget::PaintNow() {
  if (!isVisible()) return;
  SendPaintMessages();
  update();
}

void WindowWidget::paintEvent(QPaintEvent* e) {
  // The procedure draws into the buffer first; only then is it copied to the widget. The painter
  // is made afterwards because a handler may resize the window and replace the buffer.
  SendPaintMessages();
  if (dying_) return;
  QPainter p(this);
  p.setClipRegion(e->region());
  p.drawImage(0, 0, back_);
  // With both bars showing, the square where they would meet belongs to neither bar nor buffer.
  if (bars_[SB_HORZ].widget && bars_[SB_VERT].widget && bars_[SB_HORZ].widget->isVisible() &&
      bars_[SB_VERT].widget->isVisible())
    p.fillRect(clientWidth_, clientHeight_, kScrollBarExtent, kScrollBarExtent, palette().window());
  // Drawn on the widget over the copied picture, so the caret leaves no mark in the buffer.
  PaintCaret(hwnd_, p);
}

// --- Input --------------------------------------------------------------------

void WindowWidget::DeliverMouse(UINT msg, QMouseEvent* e) {
  // Keys, buttons and window are recorded before delivery, so they already match this event when
  // the handler runs.
  NoteModifiers(e->modifiers());
  NoteButtons(e->buttons());
  NoteMouseWindow(hwnd_);
  // The class cursor comes back at every mouse message; a handler may then
  // set another one.
  if (cls_->cursor) ::SetCursor(cls_->cursor);
  const QPoint p = e->position().toPoint();
  Deliver(msg, MouseKeyFlags(e->buttons(), e->modifiers()), MAKELPARAM(p.x(), p.y()));
}

namespace {
// Gives 0 for other buttons, and the callers then send nothing.
UINT ButtonMessage(Qt::MouseButton b, UINT left, UINT right, UINT middle) {
  switch (b) {
    case Qt::LeftButton:
      return left;
    case Qt::RightButton:
      return right;
    case Qt::MiddleButton:
      return middle;
    default:
      return 0;
  }
}
}  // namespace

void WindowWidget::mousePressEvent(QMouseEvent* e) {
  // Qt reports the second press of a double click as a press followed by a
  // double-click event; the platform reports the double click alone.
  lastPressMadeDouble_ = e->flags().testFlag(Qt::MouseEventCreatedDoubleClick);
  // Dropped here, as mouseDoubleClickEvent will send the double click. Such a class sees down, up,
  // double click, up; one without CS_DBLCLKS sees down, up, down, up.
  if (lastPressMadeDouble_ && (cls_->style & CS_DBLCLKS)) return;
  if (UINT msg = ButtonMessage(e->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN)) DeliverMouse(msg, e);
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  // Without CS_DBLCLKS the flagged press already went out as a button down, and sending it again
  // would count one click twice. If no flagged press came before, the message is still sent.
  const bool pressDelivered = lastPressMadeDouble_ && !(cls_->style & CS_DBLCLKS);
  lastPressMadeDouble_ = false;
  UINT msg = (cls_->style & CS_DBLCLKS) ? ButtonMessage(e->button(), WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK)
                                        : ButtonMessage(e->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
  if (msg && !pressDelivered) DeliverMouse(msg, e);
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (UINT msg = ButtonMessage(e->button(), WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP)) DeliverMouse(msg, e);
}

void WindowWidget::mouseMoveEvent(QMouseEvent* e) { DeliverMouse(WM_MOUSEMOVE, e); }

void WindowWidget::wheelEvent(QWheelEvent* e) {
  // The distance travels in the high 16 bits of wParam, so it is kept within a signed 16-bit
  // value.
  const int delta = std::clamp(e->angleDelta().y(), -32768, 32767);
  // Purely sideways scrolling has no message here; ignoring it lets Qt offer it to the parent
  // widget.
  if (delta == 0) {
    e->ignore();
    return;
  }
  NoteModifiers(e->modifiers());
  NoteButtons(e->buttons());
  NoteMouseWindow(hwnd_);
  // The platform gives the wheel's position in screen coordinates.
  const QPoint g = e->globalPosition().toPoint();
  Deliver(WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(MouseKeyFlags(e->buttons(), e->modifiers())), delta),
          MAKELPARAM(g.x(), g.y()));
}

// Asks the procedure which keys it wants, so this runs window code and may end the window.
LRESULT WindowWidget::DialogCode(int vk) { return dying_ ? 0 : Dispatch(hwnd_, WM_GETDLGCODE, vk, 0); }

void WindowWidget::DeliverKey(QKeyEvent* e, bool down) {
  const int vk = VirtualKeyFromQt(e->key(), e->modifiers());
  // A key without a virtual key code is left for the parent widget.
  if (!vk) {
    e->ignore();
    return;
  }
  NoteModifiers(e->modifiers());
  NoteKey(vk, down);
  // lParam: repeat count 1; bit 30 the previous state; bit 31 set on release.
  LPARAM lp = 1;
  // A first press gives 1, a repeat 0x40000001, and a release 0xC0000001, as the key was down
  // before it.
  if (!down)
    lp |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
  else if (e->isAutoRepeat())
    lp |= LPARAM{1} << 30;
  Deliver(down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk), lp);
}

void WindowWidget::keyPressEvent(QKeyEvent* e) {
  // Tab comes through event() when the window asks for it; here it is
  // what Qt passes on when no focus move took it.
  if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
    e->ignore();
    return;
  }
  DeliverKey(e, true);
}

void WindowWidget::keyReleaseEvent(QKeyEvent* e) {
  // While a key is held Qt may report a release before each repeat. Those are dropped, so the
  // window sees repeated WM_KEYDOWN and one final WM_KEYUP.
  if (!e->isAutoRepeat()) DeliverKey(e, false);
}

bool WindowWidget::event(QEvent* e) {
  // A disabled or dying window is not asked about keys; Qt handles the event as usual.
  if (isEnabled() && !dying_) {
    if (e->type() == QEvent::ShortcutOverride) {
      // A window that asks for all keys gets them before any shortcut.
      auto* k = static_cast<QKeyEvent*>(e);
      if (DialogCode(VirtualKeyFromQt(k->key(), k->modifiers())) & DLGC_WANTALLKEYS) {
        // Accepting tells Qt to send the key as an ordinary press instead of running the shortcut.
        e->accept();
        return true;
      }
    } else if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        // Tab moves the focus unless the window asks for it.
        if (DialogCode(VK_TAB) & (DLGC_WANTALLKEYS | DLGC_WANTTAB)) {
          // Must happen before QWidget::event, which would use the key to move the focus.
          DeliverKey(k, true);
          return true;
        }
      }
    }
  }
  return QWidget::event(e);
}

void WindowWidget::focusInEvent(QFocusEvent*) { Deliver(WM_SETFOCUS, 0, 0); }
void WindowWidget::focusOutEvent(QFocusEvent*) { Deliver(WM_KILLFOCUS, 0, 0); }

// --- Timers -----------------------------------------------------------------

UINT_PTR WindowWidget::StartTimer(UINT_PTR id, UINT ms, TIMERPROC proc) {
  // Starting an id that is already running replaces its timer. If the new one then fails to start,
  // the old one is gone too.
  StopTimer(id);
  // An interval of 0 becomes 1 ms, and values too large for an int are cut to the largest one.
  const int qtId = startTimer(static_cast<int>(std::min<UINT>(std::max<UINT>(ms, 1), 0x7FFFFFFF)));
  if (!qtId) return 0;
  timers_[id] = Timer{qtId, proc};
  return id;
}

bool WindowWidget::StopTimer(UINT_PTR id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  killTimer(it->second.qtId);
  timers_.erase(it);
  return true;
}

void WindowWidget::timerEvent(QTimerEvent* e) {
  // Qt knows the timer by its own number, so the window's id is searched for. A timer with a
  // procedure calls it directly and sends no WM_TIMER.
  for (auto& [id, t] : timers_) {
    if (t.qtId != e->timerId()) continue;
    if (t.proc) {
      t.proc(hwnd_, WM_TIMER, id, GetTickCount());
    } else {
      Deliver(WM_TIMER, id, 0);
    }
    // Leaves the loop at once, because the handler may have added or removed timers and made the
    // iterator invalid.
    return;
  }
  QWidget::timerEvent(e);
}

// --- Scroll bars ----------------------------------------------------------------

void WindowWidget::SyncBar(int which) {
  // Copies the stored numbers into the Qt bar. Setting the value sends no message, as only user
  // actions and slider release are connected.
  Bar& b = bars_[which];
  if (!b.widget) return;
  b.widget->setRange(b.min, MaxPos(b));
  b.widget->setPageStep(static_cast<int>(std::min<UINT>(b.page, 0x7FFFFFFF)));
  b.widget->setSingleStep(1);
  b.widget->setEnabled(Scrollable(b));
  // During a drag the thumb stays under the mouse; OnBarReleased brings it back in line.
  if (!b.tracking) b.widget->setValue(b.pos);
}

// Changes just the parts named in the mask and returns the position after clamping. The numbers
// are stored even when the window has no such bar.
int WindowWidget::SetScroll(int which, const SCROLLINFO& si, bool redraw) {
  Bar& b = bars_[which];
  if (si.fMask & SIF_RANGE) {
    b.min = si.nMin;
    b.max = std::max(si.nMax, si.nMin);
  }
  if (si.fMask & SIF_PAGE) b.page = si.nPage;
  // The page never exceeds the range, as on the platform.
  const int64_t span = static_cast<int64_t>(b.max) - b.min + 1;
  // For range 0 to 99 a page of 250 becomes 100.
  if (static_cast<int64_t>(b.page) > span) b.page = static_cast<UINT>(span);
  if (si.fMask & SIF_POS) b.pos = si.nPos;
  // Range and page are settled first because they set the limit: range 0 to 99 with page 10 turns
  // position 95 into 90. MaxPos is never below min, as clamp requires.
  b.pos = std::clamp(b.pos, b.min, MaxPos(b));
  if (!b.tracking) b.track = b.pos;
  b.disableNoScroll = (si.fMask & SIF_DISABLENOSCROLL) != 0;
  SyncBar(which);
  // The new range may show or hide the bar. That changes the client size and can send WM_SIZE
  // before this returns.
  Relayout();
  if (redraw && b.widget) b.widget->update();
  return b.pos;
}

// Fills in just the fields the mask asks for, and fails without a bar even if SetScroll stored
// numbers for it.
bool WindowWidget::GetScroll(int which, SCROLLINFO* si) const {
  const Bar& b = bars_[which];
  if (!b.widget) return false;
  if (si->fMask & SIF_RANGE) {
    si->nMin = b.min;
    si->nMax = b.max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = b.page;
  if (si->fMask & SIF_POS) si->nPos = b.pos;
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = b.track;
  return true;
}

void WindowWidget::OnBarAction(int which, int action) {
  Bar& b = bars_[which];
  const UINT msg = which == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  int code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      code = SB_LINEUP;
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      code = SB_LINEDOWN;
      break;
    case QAbstractSlider::SliderPageStepSub:
      code = SB_PAGEUP;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      code = SB_PAGEDOWN;
      break;
    case QAbstractSlider::SliderToMinimum:
      code = SB_TOP;
      break;
    case QAbstractSlider::SliderToMaximum:
      code = SB_BOTTOM;
      break;
    case QAbstractSlider::SliderMove:
      // From here until release, SyncBar leaves the thumb alone and SetScroll leaves the track
      // position alone.
      b.tracking = true;
      b.track = b.widget->sliderPosition();
      // The message has room for 16 bits, so position 70000 arrives as 4464. GetScroll with
      // SIF_TRACKPOS gives the full number.
      Deliver(msg, MAKEWPARAM(SB_THUMBTRACK, b.track), 0);
      return;
    default:
      return;
  }
  // The bar moves only when the window sets its position.
  b.widget->setSliderPosition(b.pos);
  Deliver(msg, MAKEWPARAM(code, 0), 0);
}

// Dragging from 10 to 40 sends SB_THUMBPOSITION with 40. If the handler sets 40 the thumb stays
// there; if it sets nothing, SyncBar takes it back to 10.
void WindowWidget::OnBarReleased(int which) {
  Bar& b = bars_[which];
  // A press and release on the thumb without moving it sends nothing.
  if (!b.tracking) return;
  const UINT msg = which == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  // Sent while tracking is still on, so a handler asking for the track position gets the place of
  // release even after it sets a new position.
  Deliver(msg, MAKEWPARAM(SB_THUMBPOSITION, b.track), 0);
  b.tracking = false;
  b.track = b.pos;
  Deliver(msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  if (!dying_) SyncBar(which);
}

}  // namespace winui

using namespace winui;

namespace {
// The gate for the functions below: GUI thread, a live handle, a window created here, and not yet
// being destroyed. They fail quietly otherwise, even when called from WM_DESTROY.
WindowWidget* Own(HWND hwnd) {
  if (!OnGuiThread()) return nullptr;
  Record* r = Find(hwnd);
  return r && r->kind == Kind::Own && !r->own->dying() ? r->own : nullptr;
}
// RECT leaves out its right and bottom edges while QRect's corner points are both inside, so 0, 0,
// 10, 10 becomes the corners 0,0 and 9,9, still ten pixels wide.
QRect ToQRect(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }
}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  WindowWidget* w = Own(hwnd);
  if (!w) return FALSE;
  // A null rectangle stands for the whole client area.
  w->Invalidate(rect ? ToQRect(*rect) : w->ClientRect(), erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  WindowWidget* w = Own(hwnd);
  if (!w) return FALSE;
  if (rect) {
    const QRect r = ToQRect(*rect);
    w->Validate(&r);
  } else {
    w->Validate(nullptr);
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  WindowWidget* w = Own(hwnd);
  return w ? w->Begin(ps) : nullptr;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT*) {
  WindowWidget* w = Own(hwnd);
  if (!w) return FALSE;
  w->End();
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  WindowWidget* w = Own(hwnd);
  if (!w) return FALSE;
  w->PaintNow();
  return TRUE;
}

// Ids belong to one window, so two windows can use the same number.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  WindowWidget* w = Own(hwnd);
  return w ? w->StartTimer(id, elapseMs, proc) : 0;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  WindowWidget* w = Own(hwnd);
  return w && w->StopTimer(id) ? TRUE : FALSE;
}

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw) {
  WindowWidget* w = Own(hwnd);
  // The bar number is an index into a window's two bars, so other values must stop here.
  if (!w || !si || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  return w->SetScroll(bar, *si, redraw != FALSE);
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si) {
  WindowWidget* w = Own(hwnd);
  if (!w || !si || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
  return w->GetScroll(bar, si) ? TRUE : FALSE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  WindowWidget* w = Own(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  SCROLLINFO old{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  // The old position is read before the change because it is the return value. A window without
  // this bar gets 0 and nothing is set.
  if (!w->GetScroll(bar, &old)) return 0;
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
  w->SetScroll(bar, si, redraw != FALSE);
  return old.nPos;
}

// 0 can be a real position or a failure; GetScrollInfo tells them apart.
int GetScrollPos(HWND hwnd, int bar) {
  WindowWidget* w = Own(hwnd);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  if (!w || (bar != SB_HORZ && bar != SB_VERT) || !w->GetScroll(bar, &si)) return 0;
  return si.nPos;
}

namespace win32 {
DCSurface SurfaceOf(HDC dc) {
  // A device context has the value of its window's handle, so one kept after the window is gone
  // fails the lookup and yields an empty surface.
  WindowWidget* w = Own(reinterpret_cast<HWND>(dc));
  return w ? w->Surface() : DCSurface{};
}
}  // namespace win32
