#pragma once
// Internals of the window layer: the handle table, the class registry, the
// widget behind each window and the helpers the source files share.
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "win32/copydata.h"
#include "win32/window.h"

class QScrollBar;

namespace winui {

class WindowWidget;

struct ClassInfo {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HCURSOR cursor = nullptr;
};

enum class Kind {
  Own,     // made by CreateWindowExW: a WindowWidget
  Widget,  // a host widget given a handle by WidgetWindow
  Remote,  // a published window of another program
};

// One handle's entry. Alive entries are changed on the GUI thread only; the
// table's lock guards the alive flag and generation for other threads.
struct Record {
  uint32_t generation = 0;
  bool alive = false;
  Kind kind = Kind::Own;
  QWidget* widget = nullptr;  // Own and Widget
  WindowWidget* own = nullptr;
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  std::u16string className;
  std::u16string caption;  // Own windows; host widgets report their title
  std::string remotePath;  // Remote: the other program's socket
};

// GUI-thread lookup; null for stale handles.
Record* Find(HWND hwnd);
// Any thread.
bool Alive(HWND hwnd);
HWND AddRecord(std::unique_ptr<Record> record);
// Ends a handle: it stops being a window at once.
void Retire(HWND hwnd);
// The handle of a widget that is a window (own or host), else null.
HWND HandleOfWidget(const QWidget* widget);
// The nearest window at or above a widget.
HWND WindowAt(const QWidget* widget);
std::u16string CaptionOf(const Record& r);

bool OnGuiThread();
// Calls the window procedure (GUI thread).
LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Nesting depth of window procedure calls: a window destroyed inside one is
// freed later, once the stack no longer runs its code.
int DispatchDepth();
// Messages posted but not yet handled or dropped.
int PendingMessages();

// Input state shared by the widgets and the query functions.
void NoteModifiers(Qt::KeyboardModifiers mods);
void NoteButtons(Qt::MouseButtons buttons);
void NoteKey(int vk, bool down);
void NoteMouseWindow(HWND hwnd);
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers mods);
int QtKeyFromVirtualKey(int vk, Qt::KeyboardModifiers* extraMods);
WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
Qt::CursorShape CursorShape(HCURSOR cursor);
// Forgets capture, caret and cursor references to a window being destroyed.
void ForgetInputWindow(HWND hwnd);
// Draws the caret over its window when it is shown.
void PaintCaret(HWND hwnd, QPainter& painter);

// Inter-program channel.
void Unpublish(HWND hwnd);
LRESULT SendRemoteCopyData(const std::string& path, const COPYDATASTRUCT* cds);
HWND FindRemoteWindow(std::u16string_view className, std::u16string_view caption);
// A short, stable name for files in the runtime folder.
std::string NameHash(std::u16string_view name, bool foldCase);

// The widget of a window made by CreateWindowExW.
class WindowWidget : public QWidget {
 public:
  WindowWidget(QWidget* parent, Qt::WindowFlags flags);
  ~WindowWidget() override;

  void Init(HWND hwnd, const ClassInfo* cls, DWORD style);
  // Sends WM_DESTROY here and to the child windows, and retires the handles.
  void DestroyTree();
  bool dying() const { return dying_; }
  void MarkCreated() { created_ = true; }

  // Client area: the widget less its visible scroll bars.
  QRect ClientRect() const { return QRect(0, 0, clientWidth_, clientHeight_); }
  // Lays out the scroll bars and resizes the back buffer to the client.
  void Relayout();

  // Painting.
  void Invalidate(const QRect& r, bool erase);
  void Validate(const QRect* r);
  HDC Begin(PAINTSTRUCT* ps);
  void End();
  void PaintNow();  // UpdateWindow
  void NoteShown() { frameDirty_ = true; }
  win32::DCSurface Surface();
  QImage* BackBuffer() { return &back_; }

  // Scroll bars.
  int SetScroll(int bar, const SCROLLINFO& si, bool redraw);
  bool GetScroll(int bar, SCROLLINFO* si) const;

  // Timers.
  UINT_PTR StartTimer(UINT_PTR id, UINT ms, TIMERPROC proc);
  bool StopTimer(UINT_PTR id);

  HWND hwnd() const { return hwnd_; }
  const ClassInfo* cls() const { return cls_; }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  struct Bar {
    QScrollBar* widget = nullptr;  // null without the style
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int track = 0;
    bool tracking = false;
    bool disableNoScroll = false;
  };
  void Deliver(UINT msg, WPARAM wParam, LPARAM lParam);
  void DeliverMouse(UINT msg, QMouseEvent* e);
  void DeliverKey(QKeyEvent* e, bool down);
  LRESULT DialogCode(int vk);
  void SendPaintMessages();
  void SyncBar(int which);
  void OnBarAction(int which, int action);
  void OnBarReleased(int which);
  static bool Scrollable(const Bar& b);
  static int MaxPos(const Bar& b);

  HWND hwnd_ = nullptr;
  const ClassInfo* cls_ = nullptr;
  DWORD style_ = 0;
  bool created_ = false;
  bool dying_ = false;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  QImage back_;
  QRegion invalid_;
  bool erase_ = false;
  bool frameDirty_ = true;
  bool lastPressMadeDouble_ = false;
  Bar bars_[2];
  struct Timer {
    int qtId;
    TIMERPROC proc;
  };
  std::map<UINT_PTR, Timer> timers_;
};

// Width of a scroll bar, as the system the views were laid out for has it.
constexpr int kScrollBarExtent = 17;

}  // namespace winui
