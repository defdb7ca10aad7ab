#pragma once
// The skinned form every window of both programs derives from: frameless,
// clipped to the rounded outline, moved by a press on its title pictures,
// translated from the language table each time it is shown, and reachable
// by its window handle so that any thread can post it messages.
#include <QWidget>
#include <functional>
#include <map>

#include "win32/window.h"

class QEventLoop;

// Results of a modal run.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// Clips the window to the ten-point outline with cut corners:
// (0,3) (1,1) (3,0) (w-3,0) (w-1,1) (w,3) (w,h-1) (w-1,h) (1,h) (0,h-1).
void SetRoundRegion(QWidget* window, int w, int h);
// The outline itself, for drawing and tests.
QPolygon RoundRegionPolygon(int w, int h);

class TSkinForm : public QWidget {
 public:
  // owner: the window this one belongs to (null for a main window). name is
  // the form's object name, the first part of its language keys.
  explicit TSkinForm(QWidget* owner, const QString& name);
  ~TSkinForm() override;

  // The form's window handle, made at construction, of window class "T" +
  // name (FindWindowW(u"TfrmPavonex", caption)). PostMessageW to it from
  // any thread runs the handler given to OnMessage (or WndProc) on the GUI
  // thread, in the order posted.
  HWND Handle() const { return handle_; }
  using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;
  void OnMessage(UINT msg, MessageHandler handler);
  BOOL Post(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;

  // Shows the form modally and returns its result (mrOk, mrCancel ...).
  // A result set before the run began (a close posted by a worker that
  // finished early) ends the run at once with that result.
  int ShowModal();
  bool InModalRun() const { return loop_ != nullptr; }
  // Ends a modal run with the result, or, outside one, makes the next
  // ShowModal return it at once. mrNone clears a waiting result.
  void SetModalResult(int result);
  int ModalResult() const { return modalResult_; }

  // A press on w starts moving the form (unless maximised): the title
  // picture, the title bar and the title label.
  void AddDragHandle(QWidget* w);

  // Set by the form when its show should not translate (never needed by
  // the programs' forms; the language tool walks forms without showing).
  bool translateOnShow = true;

 protected:
  // Messages without a handler of OnMessage; returns 0 by default.
  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // Called after the translation at each show.
  virtual void FormShow() {}

  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  static LRESULT Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  HWND handle_ = nullptr;
  std::map<UINT, MessageHandler> handlers_;
  QEventLoop* loop_ = nullptr;
  int modalResult_ = mrNone;
  QPoint dragOffset_;
  bool dragging_ = false;
};

namespace kit::testing {
// Tests drive modal forms through this: fn runs once inside the next modal
// run of any form, just after the form is shown (grab it, set fields, click
// its buttons, SetModalResult). Several calls queue up, one per run.
void OnNextModal(std::function<void(TSkinForm*)> fn);
// Drops the hooks no modal run took (the test support does it as each test
// ends, so a hook never runs inside a later test).
void DropModalHooks();
}  // namespace kit::testing

// A frame: a group of controls placed on forms (the effect frames). Unlike a
// panel it adds its name to the language keys of the controls inside it.
class TKitFrame : public QWidget {
 public:
  explicit TKitFrame(QWidget* parent, const QString& name);
};
