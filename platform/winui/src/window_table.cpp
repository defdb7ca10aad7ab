// Handles, classes, window creation and destruction, and message delivery.
#include <QApplication>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <future>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "win32/wstring.h"
#include "winui_internal.h"

namespace winui {
namespace {

// A handle is (generation << 24) | (slot + 1): a retired slot gets a new
// generation, so an old handle never names the window that reuses the slot.
constexpr uintptr_t kSlotBits = 24;
// Low 24 bits, all ones. They hold slot + 1, so they are never zero in a real handle: slot 4 of
// generation 2 gives (2 << 24) | 5, or 0x2000005.
constexpr uintptr_t kSlotMask = (uintptr_t{1} << kSlotBits) - 1;

// Not recursive. Find, Retire and HandleOfWidget take it themselves, so code that already holds it
// must call FindLocked instead or it deadlocks. No window procedure runs under it.
std::mutex g_tableMutex;
// Grows but never shrinks, and each record sits behind its own pointer, so a Record* stays
// readable after the lock is dropped and while the vector grows.
std::vector<std::unique_ptr<Record>> g_slots;  // guarded by g_tableMutex
std::vector<size_t> g_freeSlots;               // guarded by g_tableMutex
std::unordered_map<const QWidget*, HWND> g_widgetHandles;  // GUI thread
// The key is the folded name. Each ClassInfo has its own allocation because windows keep a pointer
// to it, which must survive a rehash.
std::unordered_map<std::u16string, std::unique_ptr<ClassInfo>> g_classes;  // GUI thread
// Number of window procedures now on the stack. DestroyWindow reads it to decide whether the
// widget may be deleted at once.
int g_dispatchDepth = 0;  // GUI thread
std::atomic<int> g_pending{0};

// Folds ASCII letters alone, so "MyClass" and "MYCLASS" share one key while accented letters stay
// distinct.
std::u16string FoldCase(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

// Splits a handle without asking whether the slot exists; FindLocked checks that. 0x2000005 gives
// slot 4 and generation 2. Null has zero low bits and fails, leaving the outputs unset.
bool Decode(HWND hwnd, size_t* slot, uint32_t* generation) {
  const auto v = reinterpret_cast<uintptr_t>(hwnd);
  if ((v & kSlotMask) == 0) return false;
  *slot = (v & kSlotMask) - 1;
  *generation = static_cast<uint32_t>(v >> kSlotBits);
  return true;
}

// The caller holds g_tableMutex. The slot must exist, be alive and carry the handle's generation;
// a handle from before the slot was reused fails the last test.
Record* FindLocked(HWND hwnd) {
  size_t slot;
  uint32_t gen;
  if (!Decode(hwnd, &slot, &gen) || slot >= g_slots.size()) return nullptr;
  Record* r = g_slots[slot].get();
  return r->alive && r->generation == gen ? r : nullptr;
}

// Messages for the GUI thread travel as events to one long-lived receiver,
// never to a window's widget, so a window destroyed meanwhile is noticed by
// its handle at delivery instead of leaving an event aimed at freed memory.
const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kSentType = static_cast<QEvent::Type>(QEvent::registerEventType());

// The message travels by value, but a pointer inside wp or lp is passed on as a bare number, so
// what it points to must still exist at delivery.
struct MessageEvent : QEvent {
  MessageEvent(QEvent::Type t, HWND h, UINT m, WPARAM w, LPARAM l) : QEvent(t), hwnd(h), msg(m), wp(w), lp(l) {
    ++g_pending;
  }
  ~MessageEvent() override { --g_pending; }
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

// Carries a promise that the sending thread waits on in SendMessageW.
struct SentEvent : MessageEvent {
  using MessageEvent::MessageEvent;
  // Answers 0 when the event is dropped unhandled (the application ends).
  ~SentEvent() override {
    // A promise destroyed without a value makes the waiting get() throw, so the sender is given 0
    // instead.
    if (!answered) result.set_value(0);
  }
  // A promise takes a value once; the flag keeps the destructor from setting a second one.
  void Answer(LRESULT r) {
    answered = true;
    result.set_value(r);
  }
  std::promise<LRESULT> result;
  bool answered = false;
};

// Qt delivers posted events on the thread an object lives in. This one is created on the GUI
// thread, so window procedures run there whichever thread posted.
class Dispatcher : public QObject {
 public:
  ~Dispatcher() override;
  bool event(QEvent* e) override {
    // Qt's queue hands events across threads under a lock the thread
    // sanitizer cannot see; the count each message raised once made shows
    // it the hand-over.
    g_pending.load(std::memory_order_acquire);
    if (e->type() == kPostedType) {
      auto* m = static_cast<MessageEvent*>(e);
      Dispatch(m->hwnd, m->msg, m->wp, m->lp);
      return true;
    }
    if (e->type() == kSentType) {
      auto* m = static_cast<SentEvent*>(e);
      // The sender wakes once the procedure has returned. If the window was retired while the
      // event waited, Dispatch finds no record and the answer is 0.
      m->Answer(Dispatch(m->hwnd, m->msg, m->wp, m->lp));
      return true;
    }
    return QObject::event(e);
  }
};

Dispatcher* g_dispatcher = nullptr;  // guarded by g_tableMutex

// The application owns the dispatcher and deletes it on its way out. Clearing the pointer under
// the lock makes later sends and posts fail rather than reach a deleted object.
Dispatcher::~Dispatcher() {
  std::lock_guard<std::mutex> lk(g_tableMutex);
  g_dispatcher = nullptr;
}

// Call on the GUI thread, since a new QObject belongs to the thread that makes it. Both ways of
// making a local window call this before handing out a handle, so other threads can post to it
// from the start.
void EnsureDispatcher() {
  std::lock_guard<std::mutex> lk(g_tableMutex);
  if (!g_dispatcher) {
    g_dispatcher = new Dispatcher;
    g_dispatcher->setParent(QCoreApplication::instance());
  }
}

// The result belongs to g_classes and stays valid while a live window uses the class, because
// UnregisterClassW refuses to erase it then.
const ClassInfo* FindClass(LPCWSTR name) {
  if (!name) return nullptr;
  auto it = g_classes.find(FoldCase(name));
  return it == g_classes.end() ? nullptr : it->second.get();
}

// A null wanted name matches everything, which lets FindWindowW search by class or caption alone.
bool NameMatches(LPCWSTR wanted, const std::u16string& have) {
  return !wanted || win32::StrCompareNoCase(wanted, have) == 0;
}

}  // namespace

// False as well when no application object exists, so the calls guarded by this fail before the
// application starts.
bool OnGuiThread() {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// The lock is gone on return. On the GUI thread the record stays current until something runs a
// window procedure, which may destroy the window; look the handle up again after that.
Record* Find(HWND hwnd) {
  std::lock_guard<std::mutex> lk(g_tableMutex);
  return FindLocked(hwnd);
}

bool Alive(HWND hwnd) { return Find(hwnd) != nullptr; }

// Takes over the record, but not the widget it points to. On a null return the record is freed and
// the widget is still the caller's.
HWND AddRecord(std::unique_ptr<Record> record) {
  std::lock_guard<std::mutex> lk(g_tableMutex);
  size_t slot;
  if (!g_freeSlots.empty()) {
    slot = g_freeSlots.back();
    g_freeSlots.pop_back();
    // The old record object is refilled, not freed: GUI code that still
    // holds it for the rest of a call reads valid memory, and checks the
    // handle before trusting it.
    record->generation = g_slots[slot]->generation + 1;
    *g_slots[slot] = std::move(*record);
  } else {
    // The highest slot + 1 must fit in 24 bits. At 0xFFFFFF slots the next one would spill into
    // the generation.
    if (g_slots.size() >= kSlotMask) return nullptr;
    slot = g_slots.size();
    record->generation = 1;
    g_slots.push_back(std::move(record));
  }
  Record* r = g_slots[slot].get();
  r->alive = true;
  // Widened before the shift: a 32-bit value shifted by 24 would keep just its low eight bits.
  auto hwnd = reinterpret_cast<HWND>((static_cast<uintptr_t>(r->generation) << kSlotBits) | (slot + 1));
  if (r->widget) g_widgetHandles[r->widget] = hwnd;
  return hwnd;
}

// The first two calls come before the lock, because a handle lookup inside either would deadlock
// under it. Retiring a handle twice is harmless: the second time FindLocked fails, so the slot
// cannot enter the free list twice.
void Retire(HWND hwnd) {
  Unpublish(hwnd);
  ForgetInputWindow(hwnd);
  std::lock_guard<std::mutex> lk(g_tableMutex);
  size_t slot;
  uint32_t gen;
  Record* r = FindLocked(hwnd);
  if (!r || !Decode(hwnd, &slot, &gen)) return;
  // The record keeps its generation, from which AddRecord counts on when the slot is used again.
  r->alive = false;
  if (r->widget) g_widgetHandles.erase(r->widget);
  g_freeSlots.push_back(slot);
}

HWND HandleOfWidget(const QWidget* widget) {
  if (!widget) return nullptr;
  std::lock_guard<std::mutex> lk(g_tableMutex);
  auto it = g_widgetHandles.find(widget);
  return it == g_widgetHandles.end() ? nullptr : it->second;
}

// Starts with the widget itself, then climbs. For a scroll bar inside a window, which has no
// handle of its own, this gives the window's handle.
HWND WindowAt(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget())
    if (HWND h = HandleOfWidget(widget)) return h;
  return nullptr;
}

// A wrapped widget's title is read afresh, since Qt code may change it; other kinds answer with
// the caption stored in the record.
std::u16string CaptionOf(const Record& r) {
  if (r.kind == Kind::Widget && r.widget) return r.widget->windowTitle().toStdU16String();
  return r.caption;
}

// Every local message ends up here. A dead handle answers 0, and a remote window takes WM_COPYDATA
// alone.
LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Record* r = Find(hwnd);
  if (!r) return 0;
  if (r->kind == Kind::Remote) {
    return msg == WM_COPYDATA ? SendRemoteCopyData(r->remotePath, reinterpret_cast<const COPYDATASTRUCT*>(lParam))
                              : 0;
  }
  // Copied out first, as the procedure may replace itself or destroy its window. The record is not
  // touched after the call.
  WNDPROC proc = r->proc;
  if (!proc) return DefWindowProcW(hwnd, msg, wParam, lParam);
  ++g_dispatchDepth;
  // Lowers the count after the procedure returns, and also when it throws.
  struct Leave {
    ~Leave() { --g_dispatchDepth; }
  } leave;
  return proc(hwnd, msg, wParam, lParam);
}

int DispatchDepth() { return g_dispatchDepth; }
// Includes a message being handled right now, since the count drops when its event is destroyed.
int PendingMessages() { return g_pending.load(); }

}  // namespace winui

using namespace winui;

// Fails with 0 for a missing name or procedure, off the GUI thread, or when the name is taken in
// any ASCII case.
ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || !OnGuiThread()) return 0;
  std::u16string key = FoldCase(wc->lpszClassName);
  if (g_classes.count(key)) return 0;
  auto info = std::make_unique<ClassInfo>();
  info->name = wc->lpszClassName;
  info->style = wc->style;
  info->proc = wc->lpfnWndProc;
  info->cursor = wc->hCursor;
  g_classes.emplace(std::move(key), std::move(info));
  return static_cast<ATOM>(0xC000 + g_classes.size());
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (!className || !OnGuiThread()) return FALSE;
  std::u16string key = FoldCase(className);
  auto it = g_classes.find(key);
  if (it == g_classes.end()) return FALSE;
  // A class in use by a window stays, as the platform refuses to drop it.
  {
    std::lock_guard<std::mutex> lk(g_tableMutex);
    // Alive is tested first, because a retired record may still point to a deleted widget.
    for (auto& r : g_slots)
      if (r->alive && r->kind == Kind::Own && r->own && r->own->cls() == it->second.get()) return FALSE;
  }
  g_classes.erase(it);
  return TRUE;
}

// The handle must exist before WM_CREATE, and the procedure can destroy the window in any message
// sent here, so the handle is checked again after them.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // A plain QCoreApplication is not enough, as widgets need a QApplication.
  if (!OnGuiThread() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  const ClassInfo* cls = FindClass(className);
  if (!cls) return nullptr;
  QWidget* parentWidget = nullptr;
  if (parent) {
    parentWidget = win32::WidgetOf(parent);
    if (!parentWidget) return nullptr;
  }
  const bool child = (style & WS_CHILD) != 0;
  if (child && !parentWidget) return nullptr;
  EnsureDispatcher();

  Qt::WindowFlags flags = child ? Qt::Widget : (Qt::Window | Qt::FramelessWindowHint);
  auto* w = new WindowWidget(parentWidget, flags);
  w->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
  if (windowName) w->setWindowTitle(QString::fromStdU16String(windowName));

  auto rec = std::make_unique<Record>();
  rec->kind = Kind::Own;
  rec->widget = w;
  rec->own = w;
  rec->proc = cls->proc;
  rec->className = cls->name;
  if (windowName) rec->caption = windowName;
  HWND hwnd = AddRecord(std::move(rec));
  if (!hwnd) {
    // No record refers to the widget, so it is freed here.
    delete w;
    return nullptr;
  }
  w->Init(hwnd, cls, style);

  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  // The window is not yet marked created, which holds back WM_SIZE and paint messages; WM_CREATE
  // therefore comes first. The structure lives on this stack and is gone after creation.
  const LRESULT answer = Dispatch(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
  if (!Alive(hwnd)) return nullptr;  // destroyed by its own WM_CREATE
  if (answer == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  w->MarkCreated();
  // The client area leaves out visible scroll bars, so it can be smaller than the width and height
  // asked for.
  const QRect client = w->ClientRect();
  Dispatch(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
  if ((style & WS_VISIBLE) && Alive(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return Alive(hwnd) ? hwnd : nullptr;
}

// Refuses wrapped widgets and remote windows, and also a second call made from within WM_DESTROY.
BOOL DestroyWindow(HWND hwnd) {
  if (!OnGuiThread()) return FALSE;
  Record* r = Find(hwnd);
  if (!r || r->kind != Kind::Own) return FALSE;
  WindowWidget* w = r->own;
  if (w->dying()) return FALSE;
  w->DestroyTree();
  w->hide();
  // With a procedure on the stack, the widget may be in the middle of one of its own methods, so
  // its deletion waits for the event loop. The handle is already dead either way.
  if (DispatchDepth() > 0)
    w->deleteLater();
  else
    delete w;
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Alive(hwnd) ? TRUE : FALSE; }

// Returns whether the window was shown before, not whether the call worked.
BOOL ShowWindow(HWND hwnd, int cmdShow) {
  if (!OnGuiThread()) return FALSE;
  QWidget* w = win32::WidgetOf(hwnd);
  if (!w) return FALSE;
  // isHidden looks at the widget's own state. A shown child of a hidden parent counts as visible
  // here, though IsWindowVisible says no.
  const bool wasVisible = !w->isHidden();
  const bool show = cmdShow != SW_HIDE;
  if (show != wasVisible) {
    Record* r = Find(hwnd);
    if (r->kind == Kind::Own) {
      Dispatch(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
      // WM_SHOWWINDOW goes out before the change, and its handler may have destroyed the window.
      if (!Alive(hwnd)) return wasVisible;
      if (show) r->own->NoteShown();
    }
    w->setVisible(show);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  if (!OnGuiThread()) return FALSE;
  QWidget* w = win32::WidgetOf(hwnd);
  return w && w->isVisible() ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  if (!OnGuiThread()) return FALSE;
  Record* r = Find(hwnd);
  if (!r || !r->widget) return FALSE;
  r->widget->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
  if (r->kind == Kind::Own) {
    // Qt holds back the resize event of a hidden widget, so the layout is brought up to date here.
    // If the event already did it, Relayout finds nothing changed.
    r->own->Relayout();
    if (repaint && Alive(hwnd)) r->own->Invalidate(r->own->ClientRect(), false);
  }
  return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  if (!OnGuiThread()) return FALSE;
  QWidget* w = win32::WidgetOf(hwnd);
  if (!w) return FALSE;
  // This attribute marks a widget disabled on its own account. isEnabled would also be false for a
  // child whose parent is disabled.
  const bool wasDisabled = w->testAttribute(Qt::WA_ForceDisabled);
  w->setEnabled(enable != FALSE);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  if (!OnGuiThread()) return FALSE;
  QWidget* w = win32::WidgetOf(hwnd);
  return w && !w->testAttribute(Qt::WA_ForceDisabled) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect || !OnGuiThread()) return FALSE;
  Record* r = Find(hwnd);
  if (!r || !r->widget) return FALSE;
  const QRect c = r->kind == Kind::Own ? r->own->ClientRect() : r->widget->rect();
  *rect = RECT{0, 0, c.width(), c.height()};
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  if (!point || !OnGuiThread()) return FALSE;
  QWidget* w = win32::WidgetOf(hwnd);
  if (!w) return FALSE;
  // The bars sit at the right and bottom, so client and widget share their top left corner and no
  // offset is needed.
  const QPoint p = w->mapFromGlobal(QPoint(point->x, point->y));
  *point = POINT{p.x(), p.y()};
  return TRUE;
}

HWND GetParent(HWND hwnd) {
  if (!OnGuiThread()) return nullptr;
  QWidget* w = win32::WidgetOf(hwnd);
  // Qt widgets without a handle are skipped, so the answer can be a more distant ancestor.
  return w ? WindowAt(w->parentWidget()) : nullptr;
}

// An unknown index changes nothing and returns 0, the same as a true old value of 0. A new
// procedure takes effect with the next message.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  if (!OnGuiThread()) return 0;
  Record* r = Find(hwnd);
  if (!r || r->kind == Kind::Remote) return 0;
  LONG_PTR old = 0;
  if (index == GWLP_USERDATA) {
    old = r->userData;
    r->userData = value;
  } else if (index == GWLP_WNDPROC) {
    old = reinterpret_cast<LONG_PTR>(r->proc);
    r->proc = reinterpret_cast<WNDPROC>(value);
  }
  return old;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  if (!OnGuiThread()) return 0;
  Record* r = Find(hwnd);
  if (!r || r->kind == Kind::Remote) return 0;
  if (index == GWLP_USERDATA) return r->userData;
  if (index == GWLP_WNDPROC) return reinterpret_cast<LONG_PTR>(r->proc);
  return 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  // Otherwise the area would stay invalid and every later paint event would send WM_PAINT again.
  if (msg == WM_PAINT) ValidateRect(hwnd, nullptr);
  return 0;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  if (!OnGuiThread()) return nullptr;
  // Handles are copied out because Find takes the same mutex. The map has no order, so among
  // several matches any one may be returned.
  std::vector<HWND> candidates;
  {
    std::lock_guard<std::mutex> lk(g_tableMutex);
    for (auto& [widget, hwnd] : g_widgetHandles) candidates.push_back(hwnd);
  }
  for (HWND h : candidates) {
    Record* r = Find(h);
    if (r && r->widget && r->widget->isWindow() && NameMatches(className, r->className) &&
        NameMatches(windowName, CaptionOf(*r)))
      return h;
  }
  // The search in other programs needs both names; a local match always wins.
  if (!className || !windowName) return nullptr;
  return FindRemoteWindow(className, windowName);
}

// On another thread this blocks until the GUI thread answers, so the caller must not hold anything
// the GUI thread is waiting for.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (OnGuiThread()) return Dispatch(hwnd, msg, wParam, lParam);
  std::string remotePath;
  std::future<LRESULT> answer;
  {
    std::lock_guard<std::mutex> lk(g_tableMutex);
    Record* r = FindLocked(hwnd);
    if (!r) return 0;
    if (r->kind == Kind::Remote) {
      remotePath = r->remotePath;
    } else {
      if (!g_dispatcher) return 0;
      auto* e = new SentEvent(kSentType, hwnd, msg, wParam, lParam);
      // Taken before posting: from then on Qt owns the event and may handle and delete it at any
      // moment. The lock keeps the dispatcher in place until it is posted.
      answer = e->result.get_future();
      QCoreApplication::postEvent(g_dispatcher, e);
    }
  }
  if (!remotePath.empty()) {
    // The socket call needs no GUI thread; it runs on the caller's.
    return msg == WM_COPYDATA ? SendRemoteCopyData(remotePath, reinterpret_cast<const COPYDATASTRUCT*>(lParam)) : 0;
  }
  // Waits with the lock released, as the GUI thread needs it to find the window.
  return answer.get();
}

// Works from any thread. TRUE means queued: if the window goes before delivery, the message is
// dropped. Even on the GUI thread the procedure runs later.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lk(g_tableMutex);
  Record* r = FindLocked(hwnd);
  if (!r || r->kind == Kind::Remote || !g_dispatcher) return FALSE;
  QCoreApplication::postEvent(g_dispatcher, new MessageEvent(kPostedType, hwnd, msg, wParam, lParam));
  return TRUE;
}

namespace win32 {

HWND WidgetWindow(QWidget* widget, LPCWSTR className) {
  if (!widget || !OnGuiThread()) return nullptr;
  // A widget keeps its first handle and class name; a name given in a later call is ignored.
  if (HWND h = HandleOfWidget(widget)) return h;
  EnsureDispatcher();
  auto rec = std::make_unique<Record>();
  rec->kind = Kind::Widget;
  rec->widget = widget;
  rec->className = className ? std::u16string(className)
                             : QString::fromLatin1(widget->metaObject()->className()).toStdU16String();
  HWND hwnd = AddRecord(std::move(rec));
  // DestroyWindow does not handle this kind, so the handle ends when Qt destroys the widget.
  if (hwnd) QObject::connect(widget, &QObject::destroyed, [hwnd] { Retire(hwnd); });
  return hwnd;
}

QWidget* WidgetOf(HWND hwnd) {
  if (!OnGuiThread()) return nullptr;
  Record* r = Find(hwnd);
  return r ? r->widget : nullptr;
}

}  // namespace win32
