/*
 * Implements a popup list with categories in a left column and the selected category's items on
 * the right. DropDown places and shows it; moving the mouse selects rows, or starts a timer that
 * scrolls while the pointer is on an arrow. A left press on an item closes the popup and then
 * reports the choice. Selected rows are counted from the top of the visible part, so the real
 * index is the row plus firstCategory_ or firstItem_.
 */
#include "kit/ComboBox.h"

#include "kit/Bindings.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <cmath>

namespace {

// Halves go to the even neighbour. Callers subtract 0.5 first to turn a pixel into a row: with
// 25-pixel rows y = 26 gives 0.54, row 1, while y = 25 gives exactly 0.5 and stays in row 0.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The list's own small pictures, drawn once.
QPixmap Triangle(int w, int h, int pointing /*0 right, 1 down, 2 up*/) {
  QPixmap p(w, h);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(0x50, 0x50, 0x50));
  QPolygonF t;
  if (pointing == 0) t << QPointF(0, 0) << QPointF(w, h / 2.0) << QPointF(0, h);
  if (pointing == 1) t << QPointF(0, 0) << QPointF(w, 0) << QPointF(w / 2.0, h);
  if (pointing == 2) t << QPointF(0, h) << QPointF(w, h) << QPointF(w / 2.0, 0);
  g.drawPolygon(t);
  return p;
}

QPixmap ArrowBackground() {
  QPixmap p(40, 12);
  QPainter g(&p);
  QLinearGradient grad(0, 0, 0, 12);
  grad.setColorAt(0, QColor(0xF4, 0xF4, 0xF4));
  grad.setColorAt(1, QColor(0xD0, 0xD4, 0xDA));
  g.fillRect(p.rect(), grad);
  g.setPen(QColor(0xA0, 0xA4, 0xAA));
  g.drawRect(0, 0, 39, 11);
  return p;
}

// An icon from its file when that exists, else from its PNG bytes.
QPixmap Icon(const QString& path, const uint8_t* data, int size) {
  QPixmap p;
  // A file that exists but cannot be decoded also falls through to the bytes. If those fail too
  // the result is a null pixmap, which the painting code tests for.
  if (!path.isEmpty() && QFileInfo(path).isFile() && p.load(path)) return p;
  if (data && size > 0) p.loadFromData(data, static_cast<uint>(size), "PNG");
  return p;
}

// Icons larger than their slot are scaled down to it: the rows and the text
// beside them are laid out for small icons.
QPixmap Fitted(const QPixmap& icon, int w, int h) {
  // Small icons are returned as they are, never enlarged.
  if (icon.isNull() || (icon.width() <= w && icon.height() <= h)) return icon;
  return icon.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// Appends one entry to each of four parallel lists, so that one index finds the ID, title,
// description and icon. They must grow together.
bool TComboxStrList::AddItem(const QString& title, const QString& description, int id, int iconSize,
                             const uint8_t* iconData) {
  // Checked before anything is stored, because ids_ has a fixed number of slots.
  if (Count() >= kMaxItems) return false;
  ids_[Count()] = id;
  Titles << title;
  Descriptions << description;
  Icons.push_back({QString(), iconData, iconSize});
  return true;
}

int TComboxStrList::GetItemID(int index) const { return index >= 0 && index < kMaxItems ? ids_[index] : 0; }

TOrvoComBobox::TOrvoComBobox(QWidget* parent, const QString& name) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setObjectName(name);
  resize(500, 180);
  // Without tracking, move events would arrive only while a button is held, and selection by
  // hovering would not work.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  hide();
  timer_.setInterval(300);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { ScrollStep(); });
  rightTriangle_ = Triangle(6, 9, 0);
  downTriangle_ = Triangle(9, 5, 1);
  upTriangle_ = Triangle(9, 5, 2);
  bgTriangle_ = ArrowBackground();
}

TOrvoComBobox::~TOrvoComBobox() = default;

// The list keeps ownership. The returned pointer stays valid as more categories are added, since
// each one is its own heap object.
TComboxStrList* TOrvoComBobox::AddCategory() {
  categories_.push_back(std::make_unique<TComboxStrList>());
  update();
  return categories_.back().get();
}

TComboxStrList* TOrvoComBobox::Category(int i) const {
  return i >= 0 && i < CategoryCount() ? categories_[static_cast<size_t>(i)].get() : nullptr;
}

// Null when there is no category at the selected row, for instance in an empty list; callers check
// for it.
TComboxStrList* TOrvoComBobox::SelectedCategory() const { return Category(firstCategory_ + selCategoryRow_); }

void TOrvoComBobox::SetTypeWidth(int w) {
  typeWidth_ = w;
  update();
}

int TOrvoComBobox::CategoryRows() const { return RoundEven((height() - 12) / 25.0 - 0.5); }
int TOrvoComBobox::ItemRows() const { return RoundEven((height() - 12) / 50.0 - 0.5); }

// Takes a point in screen coordinates and opens the list below it, or above the button when there
// is too little room.
void TOrvoComBobox::DropDown(int x, int y, int buttonHeight, QWidget* parentForm) {
  // Changing the parent resets the window flags, so they are given again to keep this a popup.
  if (parentForm && parentWidget() != parentForm) setParent(parentForm, Qt::Popup | Qt::FramelessWindowHint);
  if (AutoHeight) {
    const int items = categories_.empty() ? 0 : categories_.front()->Count();
    // The 15 extra pixels make the row count come out right: 3 items give 165, and (165 - 12) / 50
    // - 0.5 = 2.56 rounds to 3. From 8 items on the 400 cap applies, which shows 7 rows and leaves
    // the rest to scrolling. Only the first category is counted.
    resize(width(), std::min(50 * items + 15, 400));
  }
  QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
  // Computed as one past the last pixel, because QRect's own bottom() and right() are one less.
  const int bottom = area.top() + area.height(), right = area.left() + area.width();
  // With the screen ending at 1080, y = 1000, height 180 and a 24-pixel button, 180 does not fit
  // in 80, so the top goes to 796.
  const int top = height() < bottom - y ? y : y - height() - buttonHeight;
  int left = std::max(x, area.left());
  // Applied after the left limit and so wins over it: x = 1600 with width 500 on a 1920-pixel
  // screen moves to 1420.
  if (width() >= right - x) left = right - width();
  move(left, top);
  show();
  raise();
  activateWindow();
  setFocus();
}

// The corner points are inclusive. The same boxes serve for drawing and for hit testing in
// mouseMoveEvent.
QRect TOrvoComBobox::ArrowBox(Arrow a) const {
  const int h = downTriangle_.height(), hb = bgTriangle_.height(), w = width(), H = height();
  switch (a) {
    case CategoriesDown: return QRect(QPoint(2, H - 1 - h), QPoint(typeWidth_ - 2, H - 2));
    case CategoriesUp: return QRect(QPoint(2, 2), QPoint(typeWidth_ - 2, h + 1));
    case ItemsDown: return QRect(QPoint(typeWidth_ + 2, H - 1 - h), QPoint(w - 3, H - 2));
    default: return QRect(QPoint(typeWidth_ + 2, 2), QPoint(w - 3, hb + 1));
  }
}

// An arrow shows only when there is something more to scroll to in its direction; the category
// arrows also need a visible category column.
bool TOrvoComBobox::ArrowShown(Arrow a) const {
  const TComboxStrList* cat = SelectedCategory();
  switch (a) {
    case CategoriesDown: return typeWidth_ > 0 && firstCategory_ + CategoryRows() < CategoryCount();
    case CategoriesUp: return typeWidth_ > 0 && firstCategory_ > 0;
    case ItemsDown: return cat && firstItem_ + ItemRows() < cat->Count();
    default: return cat && firstItem_ > 0;
  }
}

void TOrvoComBobox::DrawArrow(QPainter& p, Arrow a) const {
  const QRect box = ArrowBox(a);
  const int top = box.top() - 1, bh = bgTriangle_.height();
  // The background in three slices: the ends kept, the middle stretched.
  p.drawPixmap(QRect(box.left(), top, 10, bh), bgTriangle_, QRect(0, 0, 10, bh));
  p.drawPixmap(QRect(box.left() + 10, top, std::max(0, box.width() - 20), bh), bgTriangle_,
               QRect(10, 0, bgTriangle_.width() - 20, bh));
  p.drawPixmap(QRect(box.left() + box.width() - 10, top, 10, bh), bgTriangle_,
               QRect(bgTriangle_.width() - 10, 0, 10, bh));
  const QPixmap& tri = (a == CategoriesDown || a == ItemsDown) ? downTriangle_ : upTriangle_;
  const int cx = RoundEven(box.left() + box.width() / 2.0) - RoundEven(tri.width() / 2.0);
  const int cy = RoundEven(box.top() + box.height() / 2.0) - RoundEven(tri.height() / 2.0);
  p.drawPixmap(cx, cy, tri);
}

void TOrvoComBobox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  // The frame is inset by half the pen so that a thick line is not clipped at the widget's edge: a
  // 3-pixel pen draws from 1 to w - 2.
  const int pw = std::max(1, Pen.width()), a = pw / 2;
  p.setPen(Pen);
  p.setBrush(Brush);
  p.drawRect(QRect(QPoint(a, a), QPoint(w - pw + a, h - pw + a)));
  p.drawLine(typeWidth_, a, typeWidth_, h - pw + a);

  const int catRows = CategoryRows(), itemRows = ItemRows();
  QFont normal = font();
  if (typeWidth_ > 0) {
    for (int i = 0; i < catRows && firstCategory_ + i < CategoryCount(); ++i) {
      const TComboxStrList* cat = Category(firstCategory_ + i);
      const bool selected = i == selCategoryRow_;
      if (selected)
        p.fillRect(QRect(QPoint(20, 25 * i + 3), QPoint(typeWidth_ - 19, 25 * i + 27)),
                   kit::ColorRefToQColor(kCategorySelectionColor));
      const int y = 25 * i + 6;
      const QPixmap icon = Fitted(Icon(cat->IconFile, cat->IconData, cat->IconSize), 18, 18);
      if (!icon.isNull()) p.drawPixmap(2, y, icon);
      p.setPen(selected ? Qt::white : Qt::black);
      p.setFont(normal);
      p.drawText(QRect(22, y, typeWidth_ - 44, 18), Qt::AlignLeft | Qt::AlignTop, cat->Caption);
      p.drawPixmap(typeWidth_ - 20, y + 4, rightTriangle_);
    }
  }
  if (const TComboxStrList* cat = SelectedCategory()) {
    QFont title = normal;
    title.setBold(true);
    title.setUnderline(true);
    // A font sized in pixels has no positive point size and keeps its size.
    if (title.pointSize() > 0) title.setPointSize(title.pointSize() + 2);
    for (int i = 0; i < itemRows && firstItem_ + i < cat->Count(); ++i) {
      const int k = firstItem_ + i;
      const bool selected = i == selItemRow_;
      if (selected)
        p.fillRect(QRect(QPoint(typeWidth_ + 39, 50 * i + 3), QPoint(w - 7, 50 * i + 52)),
                   kit::ColorRefToQColor(kItemSelectionColor));
      const auto& src = cat->Icons[static_cast<size_t>(k)];
      const QPixmap icon = Fitted(Icon(src.path, src.data, src.size), 36, 40);
      if (!icon.isNull()) p.drawPixmap(typeWidth_ + 2, 50 * i + 9, icon);
      p.setPen(selected ? Qt::white : Qt::black);
      p.setFont(title);
      p.drawText(QRect(typeWidth_ + 41, 50 * i + 6, w - typeWidth_ - 47, 18), Qt::AlignLeft | Qt::AlignTop,
                 cat->Titles[k]);
      p.setFont(normal);
      const QRect box(QPoint(typeWidth_ + 41, 50 * i + 23), QPoint(w - 7, 50 * i + 52));
      const QFontMetrics metrics(normal);
      // The box is 30 pixels high, so a line spacing of 14 allows 2 lines; at least one is always
      // requested.
      const QStringList lines =
          DescriptionLines(cat->Descriptions[k], metrics, box.width(), std::max(1, box.height() / metrics.lineSpacing()));
      for (int l = 0; l < lines.size(); ++l)
        p.drawText(QRect(box.left(), box.top() + l * metrics.lineSpacing(), box.width(), metrics.lineSpacing()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines[l]);
    }
  }
  for (int arrow = 0; arrow < ArrowCount; ++arrow) {
    // Arrows come last because they lie over the rows.
    arrowShown_[arrow] = ArrowShown(static_cast<Arrow>(arrow));
    if (arrowShown_[arrow]) DrawArrow(p, static_cast<Arrow>(arrow));
  }
}

// Fills each line with as many whole words as fit, and marks text left over after maxLines with
// dots on the last line.
QStringList TOrvoComBobox::DescriptionLines(const QString& text, const QFontMetrics& metrics, int width,
                                            int maxLines) {
  // Qt's own wrapping also breaks inside words ("H.264" after its point);
  // descriptions name codecs and sizes, so they break at spaces only.
  const QStringList words = text.simplified().split(' ', Qt::SkipEmptyParts);
  const QString dots = QStringLiteral("\u2026");
  QStringList lines;
  for (qsizetype n = 0; n < words.size() && lines.size() < maxLines;) {
    QString line;
    for (; n < words.size(); ++n) {
      const QString joined = line.isEmpty() ? words[n] : line + ' ' + words[n];
      // The word that does not fit is not consumed; n still points at it for the next line.
      if (metrics.horizontalAdvance(joined) > width) break;
      line = joined;
    }
    // The long word is consumed here, otherwise the outer loop would make no progress.
    if (line.isEmpty()) line = metrics.elidedText(words[n++], Qt::ElideRight, width);  // wider than a line
    if (lines.size() + 1 == maxLines && n < words.size() && !line.endsWith(dots)) {
      // Words are left over: the last line gives up whole words for the dots.
      while (line.contains(' ') && metrics.horizontalAdvance(line + dots) > width) line.truncate(line.lastIndexOf(' '));
      // The lone word fits by itself and would come back without dots, so the next word is
      // appended to give elidedText something to cut.
      line = metrics.horizontalAdvance(line + dots) > width
                 ? metrics.elidedText(line + ' ' + words[n], Qt::ElideRight, width)  // one word: cut inside it
                 : line + dots;
    }
    lines << line;
  }
  return lines;
}

// Moves the list one row in direction_, stopping at either end. Called by the timer and, for a
// single step, by wheelEvent.
void TOrvoComBobox::ScrollStep() {
  const TComboxStrList* cat = SelectedCategory();
  switch (direction_) {
    case sdCategoriesDown:
      if (firstCategory_ + CategoryRows() < CategoryCount()) ++firstCategory_;
      break;
    case sdCategoriesUp:
      if (firstCategory_ > 0) --firstCategory_;
      break;
    case sdItemsDown:
      if (cat && firstItem_ + ItemRows() < cat->Count()) ++firstItem_;
      break;
    case sdItemsUp:
      if (firstItem_ > 0) --firstItem_;
      break;
    case sdNone:
      timer_.stop();
      return;
  }
  update();
}

void TOrvoComBobox::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  lastPoint_ = pt;
  for (int arrow = 0; arrow < ArrowCount; ++arrow) {
    if (ArrowShown(static_cast<Arrow>(arrow)) && ArrowBox(static_cast<Arrow>(arrow)).contains(pt)) {
      direction_ = static_cast<ScrollDirection>(arrow);  // the arrows are listed in direction order
      // A running timer is left alone; restarting it on each small movement would keep putting off
      // the next step.
      if (!timer_.isActive()) timer_.start();
      return;
    }
  }
  direction_ = sdNone;
  timer_.stop();
  if (pt.x() >= 6 && pt.x() < typeWidth_ && pt.y() >= 6 && pt.y() < height()) {
    // With no categories this is -1, and the outer max brings the row back to 0.
    const int lastRow = std::min(CategoryRows(), CategoryCount() - firstCategory_) - 1;
    selCategoryRow_ = std::max(0, std::min(RoundEven(pt.y() / 25.0 - 0.5), lastRow));
    // Item positions belong to one category, so the item list returns to its top.
    firstItem_ = 0;
  } else {
    // Limited by the visible rows, not by the number of items, so it may name an empty row;
    // mousePressEvent checks the real count.
    selItemRow_ = std::max(0, std::min(RoundEven(pt.y() / 50.0 - 0.5), ItemRows() - 1));
  }
  update();
}

void TOrvoComBobox::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (e->button() != Qt::LeftButton) return;
  // An open popup also receives presses made outside it; those, and presses on the outermost
  // pixel, close it without a choice.
  if (!QRect(QPoint(1, 1), QPoint(width() - 2, height() - 2)).contains(pt)) {
    Close();
    return;
  }
  // Categories are selected by hovering, so a press in their column does nothing.
  if (pt.x() < typeWidth_ || pt.y() < 6) return;
  TComboxStrList* cat = SelectedCategory();
  if (!cat) return;
  // Taken from the press position: y = 120 gives 1.9, row 2, and with firstItem_ = 2 the item is
  // 4.
  const int k = RoundEven(pt.y() / 50.0 - 0.5) + firstItem_;
  if (k < 0 || k >= cat->Count()) return;
  chosenCategory_ = firstCategory_ + selCategoryRow_;
  chosenItem_ = k;
  // Hidden before the handler runs, so the handler does not work with the popup still open.
  Close();
  if (OnSelectItem) OnSelectItem(this, cat->Titles[k], cat->GetItemID(k), cat->CategoryID);
}

void TOrvoComBobox::wheelEvent(QWheelEvent* e) {
  if (!rect().contains(lastPoint_)) return;
  const bool down = e->angleDelta().y() <= 0;
  // The direction is borrowed for one step and put back, so a scroll in progress from an arrow
  // carries on.
  const ScrollDirection saved = direction_;
  if (lastPoint_.x() < typeWidth_)
    direction_ = down ? sdCategoriesDown : sdCategoriesUp;
  else
    direction_ = down ? sdItemsDown : sdItemsUp;
  ScrollStep();
  direction_ = saved;
}

void TOrvoComBobox::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) Close();
}

// Stops the timer too, so a hidden list does not keep scrolling.
void TOrvoComBobox::Close() {
  timer_.stop();
  direction_ = sdNone;
  hide();
}
