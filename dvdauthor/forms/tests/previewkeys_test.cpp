// The preview's arithmetic: frame width, keypad grid and entry, bar units
// and the menu editor's packed click.
#include <gtest/gtest.h>

#include <map>

#include "PreviewKeys.h"
#include "kit/TrackBar.h"
#include "win32/uiharness.h"

TEST(PreviewKeys, FrameWidthFollowsTheAspectAndTruncates) {
  EXPECT_EQ(PreviewFrameWidth(360, true), 633);
  EXPECT_EQ(PreviewFrameWidth(360, false), 477);
  EXPECT_EQ(PreviewFrameWidth(8, true), 8);
}

TEST(PreviewKeys, KeypadGridPlacesTwentyKeysInThreeColumns) {
  const auto cells = KeypadLayout(QSize(200, 400), QSize(40, 30));
  ASSERT_EQ(cells.size(), 20u);
  std::map<QString, QRect> at;
  for (const auto& c : cells) at[c.name] = c.rect;
  const int left = (200 - 120 - 40) / 2, top = (400 - 240 - 90) / 2;
  EXPECT_EQ(at["btn1"], QRect(left, top, 40, 30));
  EXPECT_EQ(at["btn3"].left(), left + 2 * 60);
  EXPECT_EQ(at["btnPlus10"].top(), top + 3 * 40);
  EXPECT_EQ(at["btnPageUp"], QRect(left + 60, top + 5 * 30 + 4 * 10 + 30, 40, 30));
  EXPECT_EQ(at["btnPageDown"].bottom() + 1, top + 8 * 30 + 90);
  EXPECT_EQ(at["btnOK"].left(), at["btnPageDown"].left());
}

TEST(PreviewKeys, TitleEntryArmsOffsetsAsTheKeysSay) {
  TitleKeypad keys;
  EXPECT_EQ(keys.Digit(0), 0);  // no title: the player is asked for title -1
  EXPECT_EQ(keys.Digit(1), 1);
  keys.PressPlusTen();
  EXPECT_EQ(keys.Digit(2), 12);
  EXPECT_EQ(keys.Digit(2), 2);  // the offset is spent
  keys.PressTen();
  EXPECT_EQ(keys.Pending(), 0);  // the first press only arms the next one
  keys.PressTen();
  EXPECT_EQ(keys.Pending(), 10);
  EXPECT_EQ(keys.Digit(5), 15);
  keys.PressTen();
  EXPECT_EQ(keys.Pending(), 0);
}

TEST(PreviewKeys, BarUnitsAndMenuClicks) {
  EXPECT_EQ(PlayTimeFromBar(2500), 25000000);
  EXPECT_EQ(BarFromPlayTime(25009999), 2500);
  struct Case {
    int64_t value;
    MenuClick want;
  } cases[] = {
      {(100 << 16) | 50, {100, 50, 0}},
      {(int64_t(3) << 32) | 0xFFFF0001u, {65535, 1, 3}},  // a large x stays out of the index
      {int64_t(-1) << 32, {0, 0, -1}},
  };
  for (const auto& c : cases) {
    const MenuClick got = DecodeMenuClick(c.value);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.index, c.want.index);
  }
}

TEST(PreviewKeys, ProgressFollowsThePlayerAndOnlyUserMovesSeek) {
  win32::testing::UiHarness ui;
  TOrvoTrackBar bar(nullptr, "tbProgress");
  bar.SetMax(1000);
  std::vector<int64_t> seeks;
  PreviewProgress progress(&bar, [&](int64_t t) { seeks.push_back(t); });

  progress.Position(30000000);  // before any start: ignored
  EXPECT_EQ(bar.Position(), 0);
  progress.Started(60000000);   // 6 s
  EXPECT_EQ(bar.Max(), 6000);
  progress.Position(25000000);
  EXPECT_EQ(bar.Position(), 2500);
  progress.Position(90000000);  // past the end: clamped
  EXPECT_EQ(bar.Position(), 6000);
  progress.Reset();
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_TRUE(seeks.empty());

  bar.SetPosition(2500);  // the user's move
  EXPECT_EQ(seeks, std::vector<int64_t>{25000000});

  progress.Detach();  // the player is gone; its last notices change nothing
  progress.Position(10000000);
  EXPECT_EQ(bar.Position(), 2500);
}
