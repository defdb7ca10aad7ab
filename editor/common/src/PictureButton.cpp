/*
 * Draws a button from up to four pictures, one per state, or as a plain coloured box when there is
 * none for the state. The pictures come from skin files or directly from the caller; painting then
 * asks CurrentPicture for the one that fits, and mouse enter and leave events keep the hover flag
 * it uses. The button's text, if any, is drawn on top in both cases.
 */
#include "kit/PictureButton.h"

#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

#include "kit/Folders.h"

namespace {
void LoadInto(QPixmap& pic, const QString& name) {
  // An empty name or a picture that fails to load keeps the one already held, so a skin may
  // replace only some of the states.
  if (name.isEmpty()) return;
  const QPixmap p = kit::LoadSkinPicture(name);
  if (!p.isNull()) pic = p;
}
}  // namespace

TPictureButton::TPictureButton(QWidget* parent, const QString& name) : QAbstractButton(parent) {
  setObjectName(name);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
}

void TPictureButton::LoadSkin(const QString& base) {
  LoadPictures(base + "_up.bmp", base + "_over.bmp", base + "_down.bmp", base + "_dis.bmp");
}

void TPictureButton::LoadPictures(const QString& up, const QString& hot, const QString& down,
                                  const QString& disabled) {
  LoadInto(up_, up);
  LoadInto(hot_, hot);
  LoadInto(down_, down);
  LoadInto(disabled_, disabled);
  update();
}

void TPictureButton::SetPictures(const QPixmap& up, const QPixmap& hot, const QPixmap& down,
                                 const QPixmap& disabled) {
  up_ = up;
  hot_ = hot;
  down_ = down;
  disabled_ = disabled;
  update();
}

// Disabled comes before pressed, and pressed or checked before hover. A state without a picture
// falls through to the next test and finally to the up picture, which may itself be null;
// paintEvent then draws the plain box.
const QPixmap& TPictureButton::CurrentPicture() const {
  if (!isEnabled() && !disabled_.isNull()) return disabled_;
  if (isEnabled() && (isDown() || isChecked()) && !down_.isNull()) return down_;
  if (isEnabled() && hot_state_ && !hot_.isNull()) return hot_;
  return up_;
}

QSize TPictureButton::sizeHint() const {
  if (!up_.isNull()) return up_.size();
  return QSize(fontMetrics().horizontalAdvance(text()) + 16, fontMetrics().height() + 10);
}

void TPictureButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPixmap& pic = CurrentPicture();
  if (!pic.isNull()) {
    if (pic.size() == size()) {
      p.drawPixmap(0, 0, pic);
    } else {
      // A face stretched to another size keeps its rounded corners: only
      // the edges and the middle are stretched.
      const int corner = std::min({pic.width(), pic.height()}) / 3;
      // A 30 x 24 picture gives a corner of 24 / 3 = 8. On a button 100 x 10 in size it shrinks to
      // 10 / 2 = 5, so that opposite corners do not overlap.
      const int c = std::min({corner, width() / 2, height() / 2});
      qDrawBorderPixmap(&p, rect(), QMargins(c, c, c, c), pic, QRect(QPoint(), pic.size()),
                        QMargins(c, c, c, c));
    }
  } else {
    const QColor face = !isEnabled() ? QColor(0xC8, 0xC8, 0xC8) : isDown() ? QColor(0x9C, 0xB4, 0xD8)
                        : hot_state_ ? QColor(0xD8, 0xE4, 0xF4) : QColor(0xEE, 0xEE, 0xEE);
    p.fillRect(rect(), face);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is shrunk
    // to keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  if (!text().isEmpty()) {
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : QColor(0x90, 0x90, 0x90));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
  }
}

void TPictureButton::enterEvent(QEnterEvent* e) {
  hot_state_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void TPictureButton::leaveEvent(QEvent* e) {
  hot_state_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}
