#pragma once
// The two-column drop-down list behind the profile button: categories on
// the left (an output device or family with its icon), on the right the
// entries of the category under the pointer (icon, bold title, wrapped
// description). A pop-up that holds the mouse while shown and reports the
// clicked entry through OnSelectItem.
#include <QBrush>
#include <QFontMetrics>
#include <QPen>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One category and its items.
class TComboxStrList {
 public:
  static constexpr int kMaxItems = 256;

  QString Caption;
  QString IconFile;                   // used when that file exists
  const uint8_t* IconData = nullptr;  // PNG bytes, kept alive by the owner
  int IconSize = 0;
  int CategoryID = 0;

  struct IconSource {
    QString path;
    const uint8_t* data = nullptr;  // not copied
    int size = 0;
  };
  QStringList Titles;
  QStringList Descriptions;
  std::vector<IconSource> Icons;

  // Appends an item; false (nothing added) past kMaxItems items.
  bool AddItem(const QString& title, const QString& description, int id, int iconSize, const uint8_t* iconData);
  // The id of item index; 0 outside 0 .. kMaxItems - 1.
  int GetItemID(int index) const;
  int Count() const { return static_cast<int>(Titles.size()); }

 private:
  int ids_[kMaxItems] = {};
};

class TOrvoComBobox : public QWidget {
 public:
  // (sender, entry title, entry id, category id)
  using TSelectItemEvent = std::function<void(TOrvoComBobox*, const QString&, int, int)>;
  enum ScrollDirection { sdCategoriesDown = 0, sdCategoriesUp = 1, sdItemsDown = 2, sdItemsUp = 3, sdNone = 4 };
  static constexpr uint32_t kCategorySelectionColor = 6956042;  // 0x00BBGGRR
  static constexpr uint32_t kItemSelectionColor = 10841658;

  explicit TOrvoComBobox(QWidget* parent = nullptr, const QString& name = QString());
  ~TOrvoComBobox() override;

  // A new empty category, owned by the list; the owner fills it.
  TComboxStrList* AddCategory();
  int CategoryCount() const { return static_cast<int>(categories_.size()); }
  TComboxStrList* Category(int i) const;

  // Drops the list at screen point (x, y), normally under the button that
  // opened it; above the button when it would not fit below, moved left
  // when it would run off the right of the work area.
  void DropDown(int x, int y, int buttonHeight, QWidget* parentForm);

  QBrush Brush{Qt::white};
  QPen Pen{Qt::black};
  int TypeWidth() const { return typeWidth_; }
  void SetTypeWidth(int w);  // 0: one column, the first category's items
  void SetLeftWidth(int w) { typeWidth_ = w; }  // the same, without repainting
  bool AutoHeight = false;
  void StyleChanged() { update(); }

  TSelectItemEvent OnSelectItem;

  // State, for the owner and tests.
  int CategoryRows() const;  // category rows that fit
  int ItemRows() const;      // item rows that fit
  int SelectedCategoryRow() const { return selCategoryRow_; }
  int SelectedItemRow() const { return selItemRow_; }
  int FirstCategory() const { return firstCategory_; }
  int FirstItem() const { return firstItem_; }
  int ChosenCategory() const { return chosenCategory_; }
  int ChosenItem() const { return chosenItem_; }
  ScrollDirection Direction() const { return direction_; }
  const QTimer& ScrollTimer() const { return timer_; }
  // One step of the auto-scroll (what each timer tick does).
  void ScrollStep();

  // An entry's description as drawn: lines that break only between words
  // and fit the width, at most maxLines of them; a word too long for a
  // line, or text past the last line, ends in an ellipsis.
  static QStringList DescriptionLines(const QString& text, const QFontMetrics& metrics, int width, int maxLines);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  enum Arrow { CategoriesDown, CategoriesUp, ItemsDown, ItemsUp, ArrowCount };
  TComboxStrList* SelectedCategory() const;
  QRect ArrowBox(Arrow a) const;
  bool ArrowShown(Arrow a) const;
  void DrawArrow(QPainter& p, Arrow a) const;
  void Close();

  std::vector<std::unique_ptr<TComboxStrList>> categories_;
  int typeWidth_ = 200;
  int selCategoryRow_ = 0, selItemRow_ = 0;
  int firstCategory_ = 0, firstItem_ = 0;
  int chosenCategory_ = -1, chosenItem_ = -1;
  bool arrowShown_[ArrowCount] = {};
  QTimer timer_;
  ScrollDirection direction_ = sdNone;
  QPoint lastPoint_{-1, -1};
  QPixmap rightTriangle_, downTriangle_, upTriangle_, bgTriangle_;
};
