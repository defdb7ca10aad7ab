#pragma once
// A panel that takes the keyboard focus when clicked and keeps the arrow
// keys, handing every key to the library window inside it (the timeline, an
// explorer), so those windows can be driven from the keyboard. Tab still
// moves on to the next control.
#include <QWidget>

class TFocusPanel : public QWidget {
 public:
  explicit TFocusPanel(QWidget* parent = nullptr, const QString& name = QString());

  // The window keys go to: the first visible child widget (the library's
  // window), or null.
  QWidget* InnerWindow() const;

 protected:
  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void Forward(QKeyEvent* e);
};
