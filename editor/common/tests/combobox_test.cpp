// The two-column pop-up list and the focus panel.
#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWheelEvent>
#include <vector>

#include "kit/ComboBox.h"
#include "kit/FocusPanel.h"
#include "kit/TestSupport.h"
#include "kit_fixture.h"

namespace {

// Follows Qt's convention: a move names no button, and the held buttons on a release no longer
// include the one let go. The event is delivered before this returns, so a test can check its
// effect on the next line.
void Mouse(QWidget* w, QEvent::Type type, int x, int y) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), button,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

QByteArray IconPng(QColor c) {
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(c);
  p.setPen(c.darker());
  p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
  // The painter must let go of the image before it is saved.
  p.end();
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

struct Selection {
  // The values start at -1, which no test entry uses, and calls tells a repeated report from a
  // single one.
  QString title;
  int id = -1, category = -1, calls = 0;
};

class ComboTest : public KitTest {
 protected:
  // categories x items, ids 100 * category + item.
  void Fill(int categories, int items) {
    for (int c = 0; c < categories; ++c) {
      TComboxStrList* cat = list.AddCategory();
      cat->Caption = QString("Device %1").arg(c);
      // Category ids count from 1 while rows count from 0: row 2 has id 3, and its second item has
      // id 201.
      cat->CategoryID = c + 1;
      cat->IconData = reinterpret_cast<const uint8_t*>(icon.constData());
      cat->IconSize = static_cast<int>(icon.size());
      for (int i = 0; i < items; ++i)
        cat->AddItem(QString("Format %1.%2").arg(c).arg(i), "A longer description of the format that wraps onto a second line",
                     100 * c + i, static_cast<int>(icon.size()), reinterpret_cast<const uint8_t*>(icon.constData()));
    }
    list.OnSelectItem = [this](TOrvoComBobox*, const QString& t, int id, int cat) {
      sel.title = t;
      sel.id = id;
      sel.category = cat;
      ++sel.calls;
    };
  }
  // Positions are taken relative to this, so the placement checks do not depend on the size of the
  // screen or on its panels.
  QRect Area() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

  // The order of these members matters, as they are destroyed in reverse. The icon bytes outlive
  // the list that was given raw pointers to them, and the list goes before its parent form, which
  // would otherwise try to delete it as a child.
  QByteArray icon = IconPng(QColor(0x3a, 0x7b, 0xd5));
  QWidget form;
  TOrvoComBobox list{&form, "cbProfile"};
  Selection sel;
};

}  // namespace

TEST(ComboxStrList, IdsStayInsideTheirTable) {
  TComboxStrList cat;
  // Ids start at 1 so that the 0 returned for a bad index cannot be mistaken for an entry. The
  // table takes 256 items, and the refused one leaves the count unchanged.
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(cat.AddItem("t", "d", i + 1, 0, nullptr));
  EXPECT_FALSE(cat.AddItem("one too many", "d", 999, 0, nullptr));
  EXPECT_EQ(cat.Count(), 256);
  EXPECT_EQ(cat.GetItemID(0), 1);
  EXPECT_EQ(cat.GetItemID(255), 256);
  EXPECT_EQ(cat.GetItemID(256), 0);
  EXPECT_EQ(cat.GetItemID(-1), 0);
}

TEST_F(ComboTest, DescriptionsBreakBetweenWordsAndEndInDotsWhenCut) {
  // The widths below are measured in the list's own font, so the cases hold whatever font is
  // installed.
  const QFontMetrics fm(list.font());
  const QString text = "H.265 in Matroska: HD video in about half the size of H.264";
  const QString dots = QStringLiteral("\u2026");
  struct Case {
    const char* what;
    int width, maxLines;
    bool cut;  // the text does not all fit
  } cases[] = {
      {"one wide line", fm.horizontalAdvance(text) + 4, 2, false},
      {"two lines at a width that splits the codec name", fm.horizontalAdvance(text.left(text.size() - 3)), 2, false},
      {"narrow, cut on its last line", fm.horizontalAdvance("H.265 in Matroska:"), 2, true},
      {"narrower than one word", fm.horizontalAdvance("H.2"), 3, true},
  };
  const QStringList words = text.split(' ');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QStringList lines = TOrvoComBobox::DescriptionLines(text, fm, c.width, c.maxLines);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_LE(lines.size(), c.maxLines);
    for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), c.width) << line.toStdString();
    EXPECT_EQ(lines.last().endsWith(dots), c.cut);
    if (c.cut) continue;
    // Whole words only, every one of them, in order.
    EXPECT_EQ(lines.join(' ').split(' '), words);
  }
  // Words that fit are never cut even when the text is: the dots follow a whole word.
  const QStringList cut = TOrvoComBobox::DescriptionLines(text, fm, fm.horizontalAdvance("H.265 in Matroska:"), 2);
  for (const QString& line : cut) {
    QString plain = line;
    plain.remove(dots);
    // The list holds whole words, so a shortened one such as "abou" is not found.
    for (const QString& word : plain.split(' ', Qt::SkipEmptyParts)) EXPECT_TRUE(words.contains(word)) << word.toStdString();
  }
}

TEST_F(ComboTest, RowsAndPlacement) {
  Fill(1, 10);
  EXPECT_EQ(list.size(), QSize(500, 180));
  EXPECT_FALSE(list.isVisible());
  // Category rows are 30 pixels high and item rows 55, so a height of 180 holds six of the first
  // and three whole ones of the second.
  EXPECT_EQ(list.CategoryRows(), 6);
  EXPECT_EQ(list.ItemRows(), 3);

  list.AutoHeight = true;
  list.DropDown(Area().left() + 10, Area().top() + 10, 20, &form);
  // Ten entries would need 550 pixels; the height stops at 400. The three left below need 3 * 55 =
  // 165.
  EXPECT_EQ(list.height(), 400);
  EXPECT_EQ(list.pos(), QPoint(Area().left() + 10, Area().top() + 10));
  list.hide();
  // Titles and descriptions are parallel lists, so both are shortened alike.
  list.Category(0)->Titles = list.Category(0)->Titles.mid(0, 3);
  list.Category(0)->Descriptions = list.Category(0)->Descriptions.mid(0, 3);
  list.DropDown(Area().left() + 10, Area().top() + 10, 20, &form);
  EXPECT_EQ(list.height(), 165);
  list.hide();

  // Near the bottom it opens above its 20-pixel button; near the right edge
  // it moves left to fit.
  const int x = Area().left() + Area().width() - 100, y = Area().top() + Area().height() - 50;
  list.DropDown(x, y, 20, &form);
  // At this corner 100 pixels remain to the right for a width of 500, and 50 below for a height of
  // 165. The list ends where the button starts, 20 pixels above y.
  EXPECT_EQ(list.pos(), QPoint(Area().left() + Area().width() - 500, y - 165 - 20));
}

TEST_F(ComboTest, PointingPicksTheCategoryAndClickingPicksTheEntry) {
  Fill(3, 5);
  list.DropDown(0, 0, 20, &form);
  Mouse(&list, QEvent::MouseMove, 50, 60);  // category row 2
  EXPECT_EQ(list.SelectedCategoryRow(), 2);
  EXPECT_EQ(list.FirstItem(), 0);
  Mouse(&list, QEvent::MouseMove, 300, 120);  // item row 2
  EXPECT_EQ(list.SelectedItemRow(), 2);
  // Clicks in the category column do nothing.
  Mouse(&list, QEvent::MouseButtonPress, 50, 60);
  EXPECT_EQ(sel.calls, 0);
  EXPECT_TRUE(list.isVisible());
  // y = 70 falls in item row 1, from 55 to 110, and the category is still the one last pointed at.
  // The handler gets its CategoryID, 3, while ChosenCategory() gives its index, 2.
  Mouse(&list, QEvent::MouseButtonPress, 300, 70);
  EXPECT_EQ(sel.calls, 1);
  EXPECT_EQ(sel.title, "Format 2.1");
  EXPECT_EQ(sel.id, 201);
  EXPECT_EQ(sel.category, 3);
  EXPECT_EQ(list.ChosenCategory(), 2);
  EXPECT_EQ(list.ChosenItem(), 1);
  EXPECT_FALSE(list.isVisible());

  // The wheel over the items scrolls them one at a time.
  list.DropDown(0, 0, 20, &form);
  // Moves the pointer over the items first; the -120 below is one notch downwards.
  Mouse(&list, QEvent::MouseMove, 300, 120);
  QWheelEvent wheel(QPointF(300, 120), list.mapToGlobal(QPointF(300, 120)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&list, &wheel);
  EXPECT_EQ(list.FirstItem(), 1);
  // Escape closes it without a choice.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&list, &esc);
  EXPECT_FALSE(list.isVisible());
  // Still the one call from the earlier click.
  EXPECT_EQ(sel.calls, 1);
}

TEST_F(ComboTest, OneColumnAndShortCategories) {
  Fill(2, 2);
  // A width of 0 removes the category column, so x = 100 now falls on the items. The two of them
  // end at 110, which leaves y = 130 on empty space.
  list.SetTypeWidth(0);
  list.DropDown(0, 0, 20, &form);
  // Below the last entry: nothing, and the list stays open.
  Mouse(&list, QEvent::MouseButtonPress, 100, 130);
  EXPECT_EQ(sel.calls, 0);
  EXPECT_TRUE(list.isVisible());
  Mouse(&list, QEvent::MouseButtonPress, 100, 20);
  EXPECT_EQ(sel.title, "Format 0.0");
  EXPECT_EQ(sel.category, 1);
}

TEST_F(ComboTest, HoveringTheDownArrowScrollsTheCategoriesUntilTheLastShows) {
  // Twelve categories with six rows in view, so the first visible one can go no further than 12 -
  // 6 = 6.
  Fill(12, 4);
  list.DropDown(0, 0, 20, &form);
  ui_.Pump();
  kit::testing::SaveGrab(&list, "kit-popup-list");
  // The category down arrow lies along the bottom of the left column.
  Mouse(&list, QEvent::MouseMove, 100, 175);
  EXPECT_EQ(list.Direction(), TOrvoComBobox::sdCategoriesDown);
  EXPECT_TRUE(list.ScrollTimer().isActive());
  EXPECT_EQ(list.ScrollTimer().interval(), 300);
  // Each tick is one category; the run ends with the twelfth in view.
  std::vector<int> firsts{list.FirstCategory()};
  ASSERT_TRUE(ui_.PumpUntil(
      [&] {
        // Each new value is recorded once, so a step of two categories would leave a gap in the
        // sequence.
        if (list.FirstCategory() != firsts.back()) firsts.push_back(list.FirstCategory());
        return list.FirstCategory() == 6;
      },
      20000));
  EXPECT_EQ(firsts, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  // One more step at the end must change nothing.
  list.ScrollStep();
  EXPECT_EQ(list.FirstCategory(), 6);
  Mouse(&list, QEvent::MouseMove, 300, 60);
  EXPECT_FALSE(list.ScrollTimer().isActive());
  kit::testing::SaveGrab(&list, "kit-popup-list-scrolled");
}

namespace {
// Global because a window procedure is a plain function pointer and cannot capture a local.
std::vector<WPARAM> g_keys;
LRESULT RecordKeys(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_KEYDOWN) g_keys.push_back(w);
  return DefWindowProcW(hwnd, msg, w, l);
}
}  // namespace

TEST_F(KitTest, FocusPanelTakesTheClickAndHandsArrowsToItsWindow) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &RecordKeys;
  wc.lpszClassName = u"KitFocusInner";
  RegisterClassW(&wc);
  QWidget form;
  form.resize(300, 200);
  auto* before = new QPushButton("Before", &form);
  before->setGeometry(0, 0, 100, 30);
  auto* panel = new TFocusPanel(&form, "pnlTimeline");
  panel->setGeometry(0, 40, 300, 120);
  auto* after = new QPushButton("After", &form);
  after->setGeometry(0, 165, 100, 30);
  HWND inner = CreateWindowExW(0, u"KitFocusInner", u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 120,
                               win32::WidgetWindow(panel), nullptr, nullptr, nullptr);
  ASSERT_NE(inner, nullptr);
  form.show();
  ui_.Pump();
  // Focus starts elsewhere, so only the click can bring it to the panel.
  before->setFocus();
  Mouse(panel, QEvent::MouseButtonPress, 10, 10);
  Mouse(panel, QEvent::MouseButtonRelease, 10, 10);
  EXPECT_EQ(QApplication::focusWidget(), panel);

  // Drops whatever arrived while the form was being set up.
  g_keys.clear();
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Sent to whichever widget has focus at that moment: if Down moved the focus to a button,
    // Right would go there and be missing from g_keys.
    QApplication::sendEvent(QApplication::focusWidget(), &press);
  }
  EXPECT_EQ(QApplication::focusWidget(), panel);
  EXPECT_EQ(g_keys, (std::vector<WPARAM>{VK_DOWN, VK_RIGHT}));
  // Qt does not own this window, so it is destroyed by hand while its parent panel still exists.
  DestroyWindow(inner);
}
