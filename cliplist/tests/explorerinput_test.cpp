// The explorer window's input: hit testing, clicks with and without
// modifiers, dragging, the rubber band, the right button, double clicks,
// keys, the wheel and the scroll bar.
#include <QScrollBar>
#include <QWidget>

#include "explorer_fixture.h"

using namespace explorer_test;

namespace {

// Client point in the middle of item i's thumbnail in a 4-column mode-0 grid.
std::pair<int, int> Centre(int i) { return {(i % 4) * 136 + 68, (i / 4) * 131 + 53}; }

std::vector<std::pair<int, int64_t>> Selections(NoticeLog& log) {
  std::vector<std::pair<int, int64_t>> out;
  for (const auto& n : log.Take())
    if (n.code == ExplorerSelectionChanged) out.emplace_back(static_cast<int>(n.param), n.value);
  return out;
}

}  // namespace

TEST_F(ExplorerWindowTest, HitTestFindsItemsAndNothingBesideTheGrid) {
  BoxList& list = boxes;
  MakeBoxView(10);
  struct Case {
    int x, y, expected;
  };
  const Case cases[] = {
      {10, 10, 0}, {0, 0, 0},      {140, 10, 1}, {10, 140, 4},  {543, 10, 3},
      {560, 10, -1},  // right of the last column, not item 4 of the next row
      {599, 140, -1}, {10, 270, 8}, {300, 270, -1}, {-3, 10, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(view->HitTest(c.x, c.y), c.expected) << c.x << "," << c.y;

  ui.Mouse(Window(), WM_LBUTTONDOWN, 10, 10);
  ui.Mouse(Window(), WM_LBUTTONUP, 10, 10);
  EXPECT_EQ(list.Selected(), std::vector<int>{0});
  EXPECT_EQ(Selections(log), (std::vector<std::pair<int, int64_t>>{{1, 0}}));
}

TEST_F(ExplorerWindowTest, OneRowHitTestBelowTheRowIsNothing) {
  host = ui.Host(600, 300);  // two rows of 131 fit, a third does not
  tagExplorerInstanceInfo info{};
  info.oneRow = 1;
  MakeBoxView(3, info);
  EXPECT_EQ(view->GetRows(), 2);
  EXPECT_EQ(view->HitTest(10, 10), 0);
  EXPECT_EQ(view->HitTest(10, 140), -1);  // the second row holds nothing yet
  EXPECT_EQ(view->HitTest(10, 270), -1);  // below the last row
}

TEST_F(ExplorerWindowTest, ClicksWithShiftAndControl) {
  BoxList& list = boxes;
  MakeBoxView(8);
  auto click = [&](int i, WPARAM keys = 0) {
    auto [x, y] = Centre(i);
    ui.Click(Window(), x, y, keys);
    return list.Selected();
  };
  EXPECT_EQ(click(2), std::vector<int>{2});
  EXPECT_EQ(click(5, MK_SHIFT), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(click(0, MK_SHIFT), (std::vector<int>{0, 1, 2}));  // before the first: 0 up to the first
  EXPECT_EQ(click(6, MK_CONTROL), (std::vector<int>{0, 1, 2, 6}));
  log.Take();
  // Control on a selected item only arms a drag.
  EXPECT_EQ(click(6, MK_CONTROL), (std::vector<int>{0, 1, 2, 6}));
  EXPECT_TRUE(Selections(log).empty());
  // A plain click on a selected item keeps the selection (it may be dragged).
  EXPECT_EQ(click(1), (std::vector<int>{0, 1, 2, 6}));
  // A plain click elsewhere selects only that item, one notice per change.
  EXPECT_EQ(click(7), std::vector<int>{7});
  EXPECT_EQ(Selections(log), (std::vector<std::pair<int, int64_t>>{{0, 0}, {0, 1}, {0, 2}, {0, 6}, {1, 7}}));
  // In the margin between items: nothing is hit and the selection goes.
  ui.Click(Window(), 2, 2);
  EXPECT_TRUE(list.Selected().empty());
}

TEST_F(ExplorerWindowTest, SingleSelectionIgnoresModifiersAndTheBand) {
  BoxList& list = boxes;
  tagExplorerInstanceInfo info{};
  info.singleSelection = 1;
  MakeBoxView(6, info);
  auto [x1, y1] = Centre(1);
  auto [x4, y4] = Centre(4);
  ui.Click(Window(), x1, y1);
  ui.Click(Window(), x4, y4, MK_SHIFT);
  EXPECT_EQ(list.Selected(), std::vector<int>{4});
  ui.Mouse(Window(), WM_LBUTTONDOWN, 2, 2);
  ui.Mouse(Window(), WM_MOUSEMOVE, 400, 300, MK_LBUTTON);
  ui.Mouse(Window(), WM_LBUTTONUP, 400, 300);
  EXPECT_TRUE(list.Selected().empty());
}

TEST_F(ExplorerWindowTest, DraggingReordersTheSelection) {
  BoxList& list = boxes;
  MakeBoxView(5);  // A B C D E
  auto [ax, ay] = Centre(0);
  auto [dx, dy] = Centre(3);
  ui.Mouse(Window(), WM_LBUTTONDOWN, ax, ay);
  ui.Mouse(Window(), WM_MOUSEMOVE, dx, dy, MK_LBUTTON);
  EXPECT_TRUE(win32::IsCaretShown());
  POINT caret{};
  GetCaretPos(&caret);
  EXPECT_EQ(caret.x, 3 * 136 - 2);
  EXPECT_EQ(caret.y, 0);
  ui.Mouse(Window(), WM_LBUTTONUP, dx, dy);
  EXPECT_FALSE(win32::IsCaretShown());
  EXPECT_EQ(list.Ids(), (std::vector<unsigned>{1, 2, 0, 3, 4}));  // B C A D E

  // Pressed and released on the same item: nothing moves.
  auto [cx, cy] = Centre(2);
  ui.Mouse(Window(), WM_LBUTTONDOWN, cx, cy);
  ui.Mouse(Window(), WM_MOUSEMOVE, cx + 5, cy, MK_LBUTTON);
  ui.Mouse(Window(), WM_LBUTTONUP, cx + 5, cy);
  EXPECT_EQ(list.Ids(), (std::vector<unsigned>{1, 2, 0, 3, 4}));

  // Released past the last item: to the end.
  ui.Mouse(Window(), WM_LBUTTONDOWN, cx, cy);
  ui.Mouse(Window(), WM_LBUTTONUP, 400, 300);
  EXPECT_EQ(list.Ids(), (std::vector<unsigned>{1, 2, 3, 4, 0}));
}

TEST_F(ExplorerWindowTest, NoDragFlagKeepsTheOrder) {
  BoxList& list = boxes;
  tagExplorerInstanceInfo info{};
  info.noDrag = 1;
  MakeBoxView(5, info);
  auto [ax, ay] = Centre(0);
  auto [dx, dy] = Centre(3);
  ui.Mouse(Window(), WM_LBUTTONDOWN, ax, ay);
  ui.Mouse(Window(), WM_MOUSEMOVE, dx, dy, MK_LBUTTON);
  EXPECT_FALSE(win32::IsCaretShown());
  ui.Mouse(Window(), WM_LBUTTONUP, dx, dy);
  EXPECT_EQ(list.Ids(), (std::vector<unsigned>{0, 1, 2, 3, 4}));
}

TEST_F(ExplorerWindowTest, RubberBandSelectsWhatItTouches) {
  BoxList& list = boxes;
  MakeBoxView(12);
  ui.Mouse(Window(), WM_LBUTTONDOWN, 0, 0);
  ui.Mouse(Window(), WM_MOUSEMOVE, 300, 120, MK_LBUTTON);
  EXPECT_EQ(list.Selected(), (std::vector<int>{0, 1, 2}));
  // The band is drawn, dotted, while the button is held.
  auto bandDots = [&] {
    auto shot = ui.Grab(Window());
    int dots = 0;
    for (int y = 0; y < 120; ++y) dots += shot.At(0, y) == 0xFF316AC5u;
    return dots;
  };
  EXPECT_GT(bandDots(), 20);
  ui.Mouse(Window(), WM_MOUSEMOVE, 130, 300, MK_LBUTTON);
  EXPECT_EQ(list.Selected(), (std::vector<int>{0, 4, 8}));
  ui.Mouse(Window(), WM_LBUTTONUP, 130, 300);
  EXPECT_EQ(list.Selected(), (std::vector<int>{0, 4, 8}));
  EXPECT_EQ(bandDots(), 0);  // gone with the release
}

TEST_F(ExplorerWindowTest, RightButtonAndDoubleClickReportToTheHost) {
  BoxList& list = boxes;
  MakeBoxView(6);
  list.SetSelected(0, true);
  list.SetSelected(1, true);
  auto [x1, y1] = Centre(1);
  ui.Mouse(Window(), WM_RBUTTONDOWN, x1, y1);  // on a selected item: the selection stays
  EXPECT_EQ(list.Selected(), (std::vector<int>{0, 1}));
  auto notices = log.Take();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].code, ExplorerRightButton);
  EXPECT_EQ(notices[0].param, 1);
  EXPECT_EQ(notices[0].value, (int64_t(x1) << 32) | y1);

  ui.Mouse(Window(), WM_RBUTTONDOWN, 590, 380);  // empty space
  EXPECT_TRUE(list.Selected().empty());
  notices = log.Take();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().code, ExplorerRightButton);
  EXPECT_EQ(notices.back().param, -1);
  EXPECT_EQ(notices.back().value, (int64_t(590) << 32) | 380);

  auto [x4, y4] = Centre(4);
  ui.Mouse(Window(), WM_RBUTTONDOWN, x4, y4);
  EXPECT_EQ(list.Selected(), std::vector<int>{4});
  log.Take();
  ui.DoubleClick(Window(), x4, y4);
  ui.DoubleClick(Window(), 590, 380);
  std::vector<INT_PTR> clicks;
  for (const auto& n : log.Take())
    if (n.code == ExplorerDoubleClick) clicks.push_back(n.param);
  EXPECT_EQ(clicks, (std::vector<INT_PTR>{4, -1}));
}

TEST_F(ExplorerWindowTest, DeleteKeyDeletesTheSelectionWhenAllowed) {
  for (int allowed : {0, 1}) {
    BoxList list;
    list.AddBoxes(5);
    tagExplorerInstanceInfo info{};
    info.deleteKey = allowed;
    MakeView(&list, info);
    list.SetSelected(1, true);
    list.SetSelected(3, true);
    log.Take();
    ui.Key(Window(), VK_DELETE);
    ui.Key(Window(), VK_BACK);
    const std::vector<unsigned> kept = allowed ? std::vector<unsigned>{0, 2, 4} : std::vector<unsigned>{0, 1, 2, 3, 4};
    const std::vector<UINT> heard = allowed ? std::vector<UINT>{10002, 10002} : std::vector<UINT>{};
    EXPECT_EQ(list.Ids(), kept);
    EXPECT_EQ(log.Codes(), heard);
    view.reset();
  }
}

TEST_F(ExplorerWindowTest, ArrowKeysMoveTheSelection) {
  BoxList& list = boxes;
  MakeBoxView(10);  // rows 0-3, 4-7, 8-9
  auto key = [&](int vk, WPARAM mods = 0) {
    ui.Key(Window(), vk, mods);
    return list.Selected();
  };
  EXPECT_EQ(key(VK_RIGHT), std::vector<int>{0});  // nothing selected: the first
  EXPECT_EQ(key(VK_DOWN), std::vector<int>{4});
  EXPECT_EQ(key(VK_RIGHT), std::vector<int>{5});
  EXPECT_EQ(key(VK_UP), std::vector<int>{1});
  EXPECT_EQ(key(VK_UP), std::vector<int>{1});  // first row: no row above
  EXPECT_EQ(key(VK_DOWN, MK_SHIFT), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(key(VK_LEFT), std::vector<int>{0});
  log.Take();
  // Shift+Left at position 0 selects it again and still says so.
  EXPECT_EQ(key(VK_LEFT, MK_SHIFT), std::vector<int>{0});
  EXPECT_EQ(Selections(log), (std::vector<std::pair<int, int64_t>>{{1, 0}}));
  // Left and Right without Shift report every item.
  key(VK_RIGHT);
  EXPECT_EQ(Selections(log).size(), 10u);
  // Down from the last row changes nothing.
  list.SelectedAll(false);
  list.SetSelected(9, true);
  log.Take();
  EXPECT_EQ(key(VK_DOWN), std::vector<int>{9});
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(key(VK_RIGHT), std::vector<int>{9});  // already the last
}

TEST_F(ExplorerWindowTest, ArrowKeysScrollTheSelectionIntoView) {
  BoxList& list = boxes;
  MakeBoxView(20);
  list.SetSelected(15, true);
  ui.Key(Window(), VK_RIGHT);
  EXPECT_EQ(list.Selected(), std::vector<int>{16});
  EXPECT_EQ(view->GetScrollPosition(), 5 * 131 - 400);
  EXPECT_EQ(GetScrollPos(Window(), SB_VERT), 5 * 131 - 400);
}

TEST_F(ExplorerWindowTest, RightArrowOnAnEmptyOneRowExplorerDoesNothing) {
  tagExplorerInstanceInfo info{};
  info.oneRow = 1;
  MakeBoxView(0, info);
  ui.Key(Window(), VK_RIGHT);
  ui.Key(Window(), VK_LEFT, MK_SHIFT);
  EXPECT_EQ(view->GetScrollPosition(), 0);
  EXPECT_TRUE(log.Take().empty());
  auto shot = ui.Grab(Window());
  EXPECT_EQ(shot.At(5, 5), 0xFFFFFFFFu);
}

TEST_F(ExplorerWindowTest, WheelScrollsByWholeCellsWithOrWithoutModifiers) {
  MakeBoxView(20);  // extent 786, last position 387
  struct Case {
    int delta;
    WPARAM keys;
    int expected;
  };
  const Case cases[] = {
      {-120, 0, 131},          {-120, MK_CONTROL, 262}, {120, MK_SHIFT, 131}, {-240, 0, 387},
      {-60, 0, 387},  // less than a notch
      {360, MK_CONTROL | MK_SHIFT, 0},
  };
  for (const Case& c : cases) {
    ui.Wheel(Window(), 100, 100, c.delta, c.keys);
    EXPECT_EQ(view->GetScrollPosition(), c.expected) << c.delta << " " << c.keys;
    EXPECT_EQ(GetScrollPos(Window(), SB_VERT), c.expected);
  }
  // The grid moved: the top-left pixel now belongs to the next row's cells.
  ui.Wheel(Window(), 100, 100, -120);
  EXPECT_EQ(view->HitTest(10, 10), 4);
}

TEST_F(ExplorerWindowTest, ScrollBarRequestsMoveByPixelsPagesAndThumb) {
  MakeBoxView(100);
  ASSERT_TRUE(view->SetThumbnailSize(120, 3000));  // an extent past 16 bits
  const int last = view->GetExtent() - 400 + 1;
  ASSERT_GT(last, 70000);
  struct Case {
    int request;
    int expected;
  };
  const Case cases[] = {{SB_LINEDOWN, 1}, {SB_PAGEDOWN, 401}, {SB_LINEUP, 400}, {SB_PAGEUP, 0},
                        {SB_LINEUP, 0},   {SB_BOTTOM, 1},     {SB_TOP, 0},      {SB_ENDSCROLL, 0}};
  for (const Case& c : cases) {
    SendMessageW(Window(), WM_VSCROLL, MAKEWPARAM(c.request, 0), 0);
    EXPECT_EQ(view->GetScrollPosition(), c.expected) << c.request;
  }
  // Dragging the thumb past 65535: the bar's own 32-bit position counts.
  QScrollBar* bar = nullptr;
  for (auto* b : win32::WidgetOf(Window())->findChildren<QScrollBar*>())
    if (b->orientation() == Qt::Vertical) bar = b;
  ASSERT_NE(bar, nullptr);
  bar->setSliderDown(true);
  bar->setSliderPosition(70000);
  EXPECT_EQ(view->GetScrollPosition(), 70000);
  bar->setSliderDown(false);
  EXPECT_EQ(view->GetScrollPosition(), 70000);
  EXPECT_EQ(GetScrollPos(Window(), SB_VERT), 70000);
}
