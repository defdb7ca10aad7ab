#pragma once
// A button drawn from skin pictures: up, hot (under the mouse), down and
// disabled, each stretched over the button, with an optional caption on
// top. Without pictures it draws a plain flat button so it stays usable.
#include <QAbstractButton>
#include <QPixmap>

class TPictureButton : public QAbstractButton {
 public:
  explicit TPictureButton(QWidget* parent, const QString& name = QString());

  // Loads the skin pictures base + "_up.bmp", "_over.bmp", "_down.bmp" and
  // "_dis.bmp" from res/; a missing file leaves that picture as it was.
  void LoadSkin(const QString& base);
  // Each argument names one file in res/ (empty: keep the picture).
  void LoadPictures(const QString& up, const QString& hot, const QString& down, const QString& disabled = QString());
  // Sets pictures directly (a null pixmap clears that state's picture).
  void SetPictures(const QPixmap& up, const QPixmap& hot, const QPixmap& down, const QPixmap& disabled);
  const QPixmap& PictureUp() const { return up_; }

  // Free value the forms keep state in (playing, view mode ...).
  int Tag = 0;

  QString Caption() const { return text(); }
  void SetCaption(const QString& c) { setText(c); }

  // The picture the button shows now: disabled, down, hot or up.
  const QPixmap& CurrentPicture() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  QPixmap up_, hot_, down_, disabled_;
  bool hot_state_ = false;
};
