// The canvas: a widget filling the host's panel that paints the editor's
// view and hands it the mouse, the wheel and the keys.
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include "Editor.h"
#include "qvlog.h"
#include "win32/window.h"

namespace imageproc {

namespace {
// Covers the host's panel and passes on its painting, resizing, mouse, wheel and key events to the
// editor, holding no picture state of its own. Press, move and release reach the editor for the
// left button only, with a second click reported as a press flagged double. Each wheel turn first
// reports the pointer and then the scroll, because the editor picks what to scroll from the last
// pointer position. The editor pointer is borrowed and must stay valid as long as events can
// arrive.
class Canvas : public QWidget {
 public:
  Canvas(QWidget* panel, Editor* editor) : QWidget(panel), editor_(editor) {
    setObjectName(QStringLiteral("ImageCanvas"));
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(false);
    // The editor fills the whole area on each paint, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(panel->rect());
    panel->installEventFilter(this);
    show();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The canvas follows its panel's size.
    if (watched == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // Returning false lets the panel still handle its own events.
    return false;
  }
  void resizeEvent(QResizeEvent*) override { editor_->ResizeCanvas(width(), height()); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    editor_->Paint(p, size());
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    editor_->MousePress(e->position(), false);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) editor_->MousePress(e->position(), true);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() & Qt::LeftButton) editor_->MouseMove(e->position());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) editor_->MouseRelease(e->position());
  }
  void wheelEvent(QWheelEvent* e) override {
    editor_->Hover(e->position());
    const QPoint d = e->angleDelta();
    const bool horizontal = d.x() != 0 || (e->modifiers() & Qt::ShiftModifier);
    editor_->Wheel(d.x() ? d.x() : d.y(), horizontal);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Keys the editor refuses go to the base class, so they can travel on to the parent.
    if (!editor_->Key(e->key(), e->text())) QWidget::keyPressEvent(e);
  }
  bool event(QEvent* e) override {
    // Arrows and Tab-free typing belong to the canvas, not to focus moves.
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
        keyPressEvent(k);
        return true;
      }
    }
    return QWidget::event(e);
  }

 private:
  Editor* editor_;
};
}  // namespace

QWidget* CreateCanvas(HWND panel, Editor* editor, HWND* window) {
  QWidget* host = win32::WidgetOf(panel);
  if (!host) {
    OrvoPrintfTextA("Image editor: the canvas panel is not a window of this program; editing without a view.");
    return nullptr;
  }
  // The host widget becomes the parent and deletes the canvas with itself.
  auto* canvas = new Canvas(host, editor);
  *window = win32::WidgetWindow(canvas, u"QVImageCanvas");
  return canvas;
}

}  // namespace imageproc
