/*
 * A panel that takes the keyboard focus when clicked and passes key presses and releases on to its
 * first visible child widget.
 */
#include "kit/FocusPanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

TFocusPanel::TFocusPanel(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setFocusPolicy(Qt::ClickFocus);
}

// Child windows such as dialogs are skipped, as they are not embedded in the panel.
QWidget* TFocusPanel::InnerWindow() const {
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !w->isWindow() && w->isVisible()) return w;
  }
  return nullptr;
}

bool TFocusPanel::event(QEvent* e) {
  // Arrow keys are the panel's own: no focus move, no shortcut takes them.
  if (e->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
      // Accepting the override makes Qt deliver the key as an ordinary key press instead of trying
      // shortcuts.
      e->accept();
      return true;
    }
  }
  return QWidget::event(e);
}

void TFocusPanel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    return;
  }
  QWidget::mousePressEvent(e);
}

void TFocusPanel::Forward(QKeyEvent* e) {
  if (QWidget* inner = InnerWindow()) {
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), static_cast<ushort>(e->count()));
    QApplication::sendEvent(inner, &copy);
  }
  // Accepted even when there is no inner widget, so the key goes no further up.
  e->accept();
}

void TFocusPanel::keyPressEvent(QKeyEvent* e) { Forward(e); }
void TFocusPanel::keyReleaseEvent(QKeyEvent* e) { Forward(e); }
