/*
 * Draws a slider from skin pictures and turns mouse input into values from 0 to max_, with an
 * optional pair of cut marks around a range. X() maps a value to pixels and ValueAt() maps back,
 * both over the width less a margin at each end. BoundsOf() places the pictures with them, and
 * painting and hit testing share its rectangles. The mouse handlers use the same setters as other
 * callers; these clamp the value, repaint and report only real changes.
 */
#include "kit/TrackBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "kit/Bindings.h"
#include "kit/Folders.h"

namespace {
// Halves go to the even neighbour (the default rounding mode).
int64_t RoundEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

// A point inside a rectangle whose right and bottom edges are outside it.
bool Hit(const QRect& r, QPoint p) { return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() && p.y() < r.top() + r.height(); }
}  // namespace

TOrvoTrackBar::TOrvoTrackBar(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setAutoFillBackground(false);
  // Qt erases nothing behind an opaque widget, so paintEvent has to fill the whole rectangle
  // before it draws or returns early.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TOrvoTrackBar::SetPicture(Picture which, const QPixmap& p) {
  pictures_[which] = p;
  update();
}

void TOrvoTrackBar::LoadPicture(Picture which, const QString& skinName) {
  const QPixmap p = kit::LoadSkinPicture(skinName);
  // A picture that cannot be loaded leaves the current one in place.
  if (!p.isNull()) SetPicture(which, p);
}

void TOrvoTrackBar::SetPosition(int64_t v) {
  if (v < 0) v = 0;
  if (v > max_) v = max_;
  if (v == position_) return;
  position_ = v;
  update();
  if (OnTrackChange) OnTrackChange(this, position_);
}

// The start cannot pass the end, so the order of calls matters: going from 0..10 to 20..60,
// SetStartPos(20) called first stops at 10. Set the end first when moving a range up, the start
// first when moving it down.
void TOrvoTrackBar::SetStartPos(int64_t v) {
  if (v > endPos_) v = endPos_;
  if (v < 0) v = 0;
  if (v == startPos_) return;
  startPos_ = v;
  update();
  if (OnSetStartChange) OnSetStartChange(this, startPos_);
}

void TOrvoTrackBar::SetEndPos(int64_t v) {
  if (v > max_) v = max_;
  if (v < startPos_) v = startPos_;
  if (v == endPos_) return;
  endPos_ = v;
  update();
  if (OnSetEndChange) OnSetEndChange(this, endPos_);
}

void TOrvoTrackBar::SetMax(int64_t v) {
  if (v == max_) return;
  max_ = v;
  update();
}

void TOrvoTrackBar::SetInt(int& field, int v) {
  if (field == v) return;
  field = v;
  update();
}

void TOrvoTrackBar::SetCutVisible(bool v) {
  if (cutVisible_ == v) return;
  cutVisible_ = v;
  update();
}

void TOrvoTrackBar::SetUseColorBg(bool v) {
  if (useColorBg_ == v) return;
  useColorBg_ = v;
  update();
}

void TOrvoTrackBar::SetColorBG(uint32_t color) {
  colorBG_ = color;
  update();
}

int TOrvoTrackBar::Margin() const {
  if (!pictures_[picStart].isNull() && cutVisible_) return pictures_[picStart].width();
  // Half the thumb, so that it stays inside the widget at both ends. Halves go to even: a width of
  // 13 gives 6, a width of 15 gives 8.
  return static_cast<int>(RoundEven(pictures_[picTrack].width() / 2.0));
}

// Keeps the divisors in X() and ValueAt() above zero; check it before calling either.
bool TOrvoTrackBar::Usable() const { return max_ > 0 && width() > 2 * Margin(); }

// With width 220, margin 10 and max_ 1000, the value 250 lies 50 pixels into the 200-pixel track.
// The margin is not included.
int64_t TOrvoTrackBar::X(int64_t v) const {
  const int l = width() - 2 * Margin();
  return RoundEven(l * (static_cast<double>(v) / static_cast<double>(max_)));
}

// The inverse of X(), with the margin taken off first: in that same bar, x = 60 gives 250. Nothing
// is clamped here, so x = 0 gives -50 and the setters bring it back into range.
int64_t TOrvoTrackBar::ValueAt(int x) const {
  const int m = Margin();
  return RoundEven(static_cast<double>(max_) * (static_cast<double>(x - m) / static_cast<double>(width() - 2 * m)));
}

QRect TOrvoTrackBar::BoundsOf(Picture which) const {
  const int m = Margin(), w = width();
  auto size = [this](Picture p) { return pictures_[p].size(); };
  auto box = [](int64_t l, int64_t t, int64_t r, int64_t b) {
    // QRect takes its corner points as inclusive, hence the -1: left 10 and right 30 give a width
    // of 20.
    return QRect(QPoint(static_cast<int>(l), static_cast<int>(t)), QPoint(static_cast<int>(r) - 1, static_cast<int>(b) - 1));
  };
  switch (which) {
    case picBG: return box(0, 0, w, size(picBG).height());
    case picClipBG: return box(m, spaceBG_, w - m, spaceBG_ + size(picClipBG).height());
    case picTrack: {
      const int64_t left = m + X(position_) - RoundEven(size(picTrack).width() / 2.0);
      return box(left, spaceTrack_, left + size(picTrack).width(), spaceTrack_ + size(picTrack).height());
    }
    case picStart: {
      // No margin is added: with the marks visible it equals this picture's width, so the start
      // mark ends exactly where the range begins, just as the end mark begins where it ends.
      const int64_t left = X(startPos_);
      return box(left, spaceStart_, left + size(picStart).width(), spaceStart_ + size(picStart).height());
    }
    case picEnd: {
      const int64_t left = m + X(endPos_);
      return box(left, spaceStart_, left + size(picEnd).width(), spaceStart_ + size(picEnd).height());
    }
    case picClip:
      if (cutVisible_) return box(m + X(startPos_), clipSpace_, m + X(endPos_), clipSpace_ + clipHeight_);
      return box(m, clipSpace_, m + X(position_), clipSpace_ + clipHeight_);
  }
  return {};
}

void TOrvoTrackBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (useColorBg_) p.fillRect(rect(), kit::ColorRefToQColor(colorBG_));
  if (!Usable()) return;
  auto draw = [&](Picture which) {
    const QRect r = BoundsOf(which);
    if (!pictures_[which].isNull() && r.width() > 0 && r.height() > 0) p.drawPixmap(r, pictures_[which]);
  };
  draw(picBG);
  draw(picClipBG);
  draw(picClip);
  if (cutVisible_) {
    draw(picStart);
    draw(picEnd);
  }
  // Last, so the thumb lies on top; the press handler tests it first for the same reason.
  draw(picTrack);
}

void TOrvoTrackBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  if (!Usable()) return;
  dragging_ = true;
  target_ = Target::None;
  const QPoint pt = e->position().toPoint();
  auto hits = [&](Picture p) { return !pictures_[p].isNull() && Hit(BoundsOf(p), pt); };
  if (hits(picTrack)) {
    target_ = Target::Thumb;
  } else if (hits(picStart)) {
    target_ = Target::Start;
  } else if (hits(picEnd)) {
    target_ = Target::End;
  } else if (hits(picBG)) {
    target_ = Target::Background;
    SetPosition(ValueAt(pt.x()));
  }
}

void TOrvoTrackBar::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_ || !Usable()) return;
  // The coordinate travels as a signed 16-bit value, as the window message did.
  const int64_t v = ValueAt(static_cast<int16_t>(e->position().toPoint().x()));
  switch (target_) {
    case Target::Thumb: SetPosition(v); break;
    // The thumb follows a dragged mark. OnSetStartChange comes before OnTrackChange here, while
    // the end mark reports in the opposite order.
    case Target::Start: SetStartPos(v); SetPosition(v); break;
    case Target::End: SetPosition(v); SetEndPos(v); break;
    default: break;
  }
}

void TOrvoTrackBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  dragging_ = false;
  target_ = Target::None;
}
