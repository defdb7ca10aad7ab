/*
 * Gives frameless forms a native window, routes its messages and runs the forms modally on a
 * nested event loop. A message goes first to the handler registered for its number, otherwise to
 * WndProc. ShowModal blocks until SetModalResult or an accepted close ends the loop; the result
 * waits in modalResult_, is returned once and is then reset to mrNone. Showing a form translates
 * it and calls FormShow, and each resize cuts the rounded outline again.
 */
#include "kit/SkinForm.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPolygon>
#include <QRegion>

#include <QTimer>
#include <deque>
#include <stdexcept>

#include "kit/Log.h"
#include "kit/MultiLanguage.h"

namespace {
std::deque<std::function<void(TSkinForm*)>> g_modalHooks;  // GUI thread only
}  // namespace

void kit::testing::OnNextModal(std::function<void(TSkinForm*)> fn) { g_modalHooks.push_back(std::move(fn)); }

void kit::testing::DropModalHooks() { g_modalHooks.clear(); }

// The top corners are cut in two steps, the bottom ones by a single pixel: 100 by 50 gives (97,0),
// (99,1), (100,3) at the top right and (100,49), (99,50) at the bottom right.
QPolygon RoundRegionPolygon(int w, int h) {
  QPolygon p;
  p << QPoint(0, 3) << QPoint(1, 1) << QPoint(3, 0) << QPoint(w - 3, 0) << QPoint(w - 1, 1) << QPoint(w, 3)
    << QPoint(w, h - 1) << QPoint(w - 1, h) << QPoint(1, h) << QPoint(0, h - 1);
  return p;
}

void SetRoundRegion(QWidget* window, int w, int h) {
  if (!window || w <= 0 || h <= 0) return;
  window->setMask(QRegion(RoundRegionPolygon(w, h), Qt::OddEvenFill));
  window->update();
}

TSkinForm::TSkinForm(QWidget* owner, const QString& name)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(name);
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Window class "T" + the form's name ("TfrmPavonex"): the other program
  // finds the main window by it.
  const std::u16string className = (QStringLiteral("T") + name).toStdU16String();
  handle_ = win32::WidgetWindow(this, className.c_str());
  // Swapped in only after handle_ is set, because WndProc passes handle_ on to DefWindowProcW.
  SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TSkinForm::Procedure));
  SetRoundRegion(this, width(), height());
}

TSkinForm::~TSkinForm() {
  if (loop_) loop_->exit(mrCancel);
}

// One handler per message number: a second registration replaces the first. A handler takes the
// message over completely, so WndProc no longer sees it.
void TSkinForm::OnMessage(UINT msg, MessageHandler handler) { handlers_[msg] = std::move(handler); }

BOOL TSkinForm::Post(UINT msg, WPARAM wParam, LPARAM lParam) const { return PostMessageW(handle_, msg, wParam, lParam); }

LRESULT TSkinForm::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* form = dynamic_cast<TSkinForm*>(win32::WidgetOf(hwnd));
  if (!form) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // An exception must not unwind through Qt's event loop: it is logged and
  // the message counts as handled.
  try {
    auto it = form->handlers_.find(msg);
    if (it != form->handlers_.end()) return it->second(wParam, lParam);
    return form->WndProc(msg, wParam, lParam);
  } catch (const std::exception& e) {
    WriteLog(QString("%1: message %2 failed: %3").arg(form->objectName()).arg(msg).arg(QString::fromLocal8Bit(e.what())),
             llError);
  }
  return 0;
}

LRESULT TSkinForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(handle_, msg, wParam, lParam);
}

int TSkinForm::ShowModal() {
  if (loop_) return mrNone;  // already running modally
  // A result set while no loop was running is used up here, and the form is not shown.
  if (modalResult_ != mrNone) {
    const int r = modalResult_;
    modalResult_ = mrNone;
    return r;
  }
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  // Set after show(), so a result given in FormShow is only stored and the check below finds it.
  // Exiting a loop that has not started would be lost, since exec() clears the exit flag.
  loop_ = &loop;
  // A show handler that already ended the run (a job that could not
  // start) returns without running the loop.
  if (modalResult_ == mrNone) {
    if (!g_modalHooks.empty()) {
      auto hook = std::move(g_modalHooks.front());
      g_modalHooks.pop_front();
      // The zero timer fires once the loop below is running, so the hook meets a form that is
      // already modal and can end it.
      QTimer::singleShot(0, this, [this, hook = std::move(hook)] { hook(this); });
    }
    loop.exec(QEventLoop::DialogExec);
  }
  loop_ = nullptr;
  hide();
  // Qt applies a modality change only to a hidden window, hence after hide() here and before
  // show() above.
  setWindowModality(Qt::NonModal);
  const int r = modalResult_ == mrNone ? mrCancel : modalResult_;
  modalResult_ = mrNone;
  return r;
}

void TSkinForm::SetModalResult(int result) {
  modalResult_ = result;
  if (loop_ && result != mrNone) loop_->exit(result);
}

void TSkinForm::AddDragHandle(QWidget* w) {
  if (w) w->installEventFilter(this);
}

bool TSkinForm::eventFilter(QObject* watched, QEvent* e) {
  const auto type = e->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return QWidget::eventFilter(watched, e);
  auto* me = static_cast<QMouseEvent*>(e);
  switch (type) {
    case QEvent::MouseButtonPress:
      if (me->button() == Qt::LeftButton && !isMaximized()) {
        dragging_ = true;
        // Where in the frame it was grabbed: pressed at (510,310) with the frame at (500,300)
        // keeps (10,10), so a move to (560,330) puts the frame at (550,320).
        dragOffset_ = me->globalPosition().toPoint() - frameGeometry().topLeft();
      }
      break;
    case QEvent::MouseMove:
      if (dragging_ && (me->buttons() & Qt::LeftButton)) move(me->globalPosition().toPoint() - dragOffset_);
      break;
    case QEvent::MouseButtonRelease:
      dragging_ = false;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, e);
}

void TSkinForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous()) {
    if (translateOnShow) MultiLanguage().Translate(this, QString(), QString());
    try {
      FormShow();
    } catch (const std::exception& ex) {
      WriteLog(QString("%1: show failed: %2").arg(objectName(), QString::fromLocal8Bit(ex.what())), llError);
    }
  }
}

void TSkinForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  SetRoundRegion(this, width(), height());
}

void TSkinForm::closeEvent(QCloseEvent* e) {
  QWidget::closeEvent(e);
  if (e->isAccepted() && loop_) SetModalResult(modalResult_ == mrNone ? mrCancel : modalResult_);
}

TKitFrame::TKitFrame(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setProperty("kitFrame", true);
}
