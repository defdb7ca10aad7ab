// The disc preview page: its layout, the player it makes and releases, the
// remote-control keys against the real player, and the player's notices on
// the progress bar.
#include <QApplication>
#include <QLabel>
#include <QThread>
#include <thread>

#include "DVDDocument.h"
#include "DVDPlayInstance.h"
#include "MenuDocument.h"
#include "PreviewPage.h"
#include "dw_fixture.h"

namespace {

class PreviewPageTest : public DiscwrightTest {
 protected:
  // A project of two short colour titles (the first 2 s, the second 3 s)
  // on one menu page, with the preview page shown.
  TfrmDiscwright* StartPreview(int aspect = 1) {
    TfrmDiscwright* f = Start();
    AddTitles(script_, {WriteShow("a.pxs", 2), WriteShow("b.pxs", 3)});
    DMSetDVDAspect(aspect, f->Document());
    EnterPreview(f);
    return f;
  }

  // The preview button once the titles' loaded notice has enabled it.
  void EnterPreview(TfrmDiscwright* f) {
    ASSERT_TRUE(ui_.PumpUntil([&] { return f->btnPreview->isEnabled(); }));
    f->btnPreview->click();
    ASSERT_NE(f->Player(), nullptr);
  }

  // The colour at the middle of the player's picture.
  static QColor Middle(TfrmDiscwright* f) {
    const QImage shot = f->pnlPreview->grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
  }

  // Whether the colour is one of a title's one-second colour clips.
  static bool OfTitle(QColor c, int seconds) {
    for (int i = 0; i < seconds; ++i) {
      const QColor clip = QColor::fromRgb(0x304080 + i * 0x402010);
      if (std::abs(c.red() - clip.red()) < 12 && std::abs(c.green() - clip.green()) < 12 &&
          std::abs(c.blue() - clip.blue()) < 12)
        return true;
    }
    return false;
  }

  // Holds the player on the frame at t, which it shows at once however
  // slowly the machine draws, until the picture passes the check; then
  // plays on from there.
  bool Still(TfrmDiscwright* f, int64_t t, const std::function<bool(QColor)>& ok) {
    DMPlayerStop(f->Player());
    DMPlayerSeek(t, f->Player());
    const bool shown = ui_.PumpUntil([&] { return ok(Middle(f)); });
    DMPlayerPlay(f->Player());
    return shown;
  }
  static bool NotBlack(QColor c) { return c != QColor(Qt::black); }

  void WaitForPlayType(TfrmDiscwright* f, int type) {
    ASSERT_TRUE(ui_.PumpUntil([&] { return f->PlayType() == type && f->PlayLength() > 0; }));
    ui_.Pump();
  }

  kit::PromptScript script_;
};

TEST(PreviewLayout, FrameFollowsTheAspectAndFitsBesideTheKeypad) {
  const QSize keypad(260, 458);
  struct Case {
    QSize page;
    bool wide;
    QRect frame;
  } cases[] = {
      // 360 pixels of frame height: 633 wide for 16:9, 477 for 4:3.
      {{1200, 422}, true, {143, 10, 633, 360}},
      {{1200, 422}, false, {221, 10, 477, 360}},
      // Too wide for the room left of the keypad: the height gives way.
      {{900, 578}, true, {10, 97, 600, 341}},
  };
  for (const Case& c : cases) {
    const PreviewGeometry g = PreviewLayout(c.page, keypad, 20, 18, c.wide);
    EXPECT_EQ(g.frame, c.frame) << c.page.width() << " " << c.wide;
    EXPECT_EQ(g.picture, QRect(4, 4, c.frame.width() - 8, c.frame.height() - 8));
    EXPECT_EQ(g.bar, QRect(c.frame.left(), c.frame.bottom() + 5, c.frame.width(), 20));
    EXPECT_EQ(g.time.top(), g.bar.bottom() + 1);
    EXPECT_EQ(g.controller.left(), c.frame.right() + 21);
    EXPECT_EQ(g.controller.top(), (c.page.height() - keypad.height()) / 2);
    EXPECT_LE(g.controller.right(), c.page.width());
  }
}

TEST_F(PreviewPageTest, PlaysTheMenuThenATitleThroughTheKeysAndReleasesThePlayerOnLeaving) {
  TfrmDiscwright* f = StartPreview();
  EXPECT_EQ(f->CurrentPage(), 2);
  EXPECT_EQ(f->pgcDiscwright->currentWidget(), f->tsPreview);
  // One menu page: no page keys.
  EXPECT_FALSE(f->btnPageUp->isEnabled());
  EXPECT_FALSE(f->btnPageDown->isEnabled());
  // The keypad sits in the controller as a grid of same-size keys.
  EXPECT_EQ(f->btnDigit[2]->geometry().left(), f->btnDigit[1]->geometry().right() + 21);
  EXPECT_EQ(f->btnOK->geometry().left(), f->btnPageDown->geometry().left());
  // The frame is 16:9 inside its border.
  EXPECT_EQ(f->pnlPreviewFrame->width(), (f->pnlPreviewFrame->height() - 8) * 16 / 9 + 8);

  // The menu page plays: its length on the bar, the menu keys on, frames shown.
  WaitForPlayType(f, 1);
  EXPECT_EQ(f->PlayLength(), 100000000);
  EXPECT_EQ(f->tbProgress->Max(), 10000);
  for (QWidget* w : {f->btnPrevious, f->btnNext, f->btnOK}) EXPECT_TRUE(w->isEnabled());
  ASSERT_TRUE(ui_.PumpUntil([&] { return f->tbProgress->Position() > 0; }));
  ASSERT_TRUE(Still(f, 0, NotBlack));
  kit::testing::SaveGrab(f, "discwright-preview-menu");
  EXPECT_EQ(CaptionFaults(f), "");
  EXPECT_EQ(kit::testing::SliderFaults(f->tbProgress), "");

  // Next moves the highlight to the second title; OK plays it.
  CMenuDocument* page = DMGetMenuDocumentFromDVD(0, f->Document());
  f->btnNext->click();
  EXPECT_EQ(page->GetSelectedIndex(), 1);
  f->btnPrevious->click();
  EXPECT_EQ(page->GetSelectedIndex(), 0);
  f->btnNext->click();
  f->btnOK->click();
  WaitForPlayType(f, 0);
  EXPECT_EQ(f->PlayLength(), 30000000);
  EXPECT_EQ(f->tbProgress->Max(), 3000);
  for (QWidget* w : {f->btnPrevious, f->btnNext, f->btnOK, f->btnPageUp, f->btnPageDown})
    EXPECT_FALSE(w->isEnabled());
  // The second title's colours fill the picture.
  ASSERT_TRUE(Still(f, 15000000, [](QColor c) { return OfTitle(c, 3); }));
  kit::testing::SaveGrab(f, "discwright-preview-title");
  EXPECT_EQ(CaptionFaults(f), "");
  EXPECT_EQ(f->findChild<QLabel*>("lblPreviewTime")->text().right(8), "00:00:03");

  // The title ends and its page plays again.
  WaitForPlayType(f, 1);
  for (QWidget* w : {f->btnPrevious, f->btnNext, f->btnOK}) EXPECT_TRUE(w->isEnabled());

  // Stop goes back to the page, which plays from its start.
  f->btnDigit[1]->click();
  WaitForPlayType(f, 0);
  f->btnStop->click();
  EXPECT_EQ(f->tbProgress->Position(), 0);
  WaitForPlayType(f, 1);

  // Leaving releases the player; what it left in the queue changes nothing.
  f->btnAddMoive->click();
  EXPECT_EQ(f->Player(), nullptr);
  EXPECT_EQ(f->CurrentPage(), 0);
  const int64_t max = f->tbProgress->Max();
  f->Post(kMsgPreviewStarted, 0, 50000000);
  f->Post(kMsgPreviewPosition, 0, 20000000);
  ui_.Pump();
  EXPECT_EQ(f->PlayLength(), 0);
  EXPECT_EQ(f->tbProgress->Max(), max);
  EXPECT_EQ(f->tbProgress->Position(), 0);
}

TEST_F(PreviewPageTest, NumberKeysPickTitlesOfThePageWithTheirOffsets) {
  TfrmDiscwright* f = StartPreview();
  WaitForPlayType(f, 1);
  struct Step {
    TPictureButton* key;
    int keypad;       // the title number keyed after the press
    int pending;      // the offset armed for the next digit
    int tenTag;       // the "10" key's own tag
    int playType;     // what plays afterwards
  } steps[] = {
      {f->btnDigit[0], 0, 0, 0, 1},          // title -1: nothing changes
      {f->btn10, 0, 0, 10, 1},        // the first press only arms the next
      {f->btn10, 0, 10, 0, 1},        // the second arms an offset of 10
      {f->btnDigit[1], 11, 0, 0, 1},         // title 11 is not on the page
      {f->btnPlus10, 11, 10, 0, 1},
      {f->btnPlus10, 11, 20, 0, 1},
      {f->btnDigit[2], 22, 0, 0, 1},
      {f->btnDigit[1], 1, 0, 0, 0},          // title 1 plays
  };
  for (const Step& s : steps) {
    s.key->click();
    ui_.Pump();
    EXPECT_EQ(f->KeypadNumber(), s.keypad) << s.key->objectName().toStdString();
    EXPECT_EQ(f->btnPlus10->Tag, s.pending);
    EXPECT_EQ(f->btn10->Tag, s.tenTag);
    EXPECT_EQ(f->PlayType(), s.playType);
  }
  WaitForPlayType(f, 0);
  EXPECT_EQ(f->PlayLength(), 20000000);  // the first title's 2 s
}

TEST_F(PreviewPageTest, PageKeysWalkTheMenuPagesAndNumbersCountOnThePagePlayed) {
  TfrmDiscwright* f = Start();
  QStringList shows;
  for (int i = 0; i < 5; ++i) shows << WriteShow("t" + std::to_string(i) + ".pxs");
  AddTitles(script_, shows);  // four frames a page: two pages
  ASSERT_EQ(DMGetMenuCount(f->Document()), 2);
  EnterPreview(f);
  CDVDDocument* doc = f->Document();
  EXPECT_FALSE(f->btnPageUp->isEnabled());
  EXPECT_TRUE(f->btnPageDown->isEnabled());
  WaitForPlayType(f, 1);

  f->btnPageDown->click();
  EXPECT_EQ(f->MenuPageIndex(), 1);
  EXPECT_EQ(doc->GetPlayIndex(), 1);
  EXPECT_TRUE(f->btnPageUp->isEnabled());
  EXPECT_FALSE(f->btnPageDown->isEnabled());
  // Key 1 plays the first frame of this page: the fifth title.
  f->btnDigit[1]->click();
  EXPECT_EQ(doc->GetPlayType(), DVDPlayTitle);
  EXPECT_EQ(doc->GetPlayIndex(), 4);
  WaitForPlayType(f, 0);
  EXPECT_FALSE(f->btnPageUp->isEnabled());
  // Stop returns to the page that was playing.
  f->btnStop->click();
  EXPECT_EQ(doc->GetPlayType(), DVDPlayMenu);
  EXPECT_EQ(doc->GetPlayIndex(), 1);
  WaitForPlayType(f, 1);
  EXPECT_TRUE(f->btnPageUp->isEnabled());
  EXPECT_FALSE(f->btnPageDown->isEnabled());

  f->btnPageUp->click();
  EXPECT_EQ(f->MenuPageIndex(), 0);
  EXPECT_EQ(doc->GetPlayIndex(), 0);
  EXPECT_FALSE(f->btnPageUp->isEnabled());
  EXPECT_TRUE(f->btnPageDown->isEnabled());

  // While a title plays, numbers count from the first title: keyed during
  // the fifth title (page 1), key 1 plays the first, which returns to page
  // 0 when it ends; the page keys follow the page it returned to.
  f->btnPageDown->click();
  f->btnDigit[1]->click();
  EXPECT_EQ(doc->GetPlayIndex(), 4);
  f->btnDigit[1]->click();
  EXPECT_EQ(doc->GetPlayIndex(), 0);
  ASSERT_TRUE(ui_.PumpUntil([&] { return doc->GetPlayType() == DVDPlayMenu; }));
  WaitForPlayType(f, 1);
  EXPECT_EQ(f->MenuPageIndex(), 0);
  EXPECT_FALSE(f->btnPageUp->isEnabled());
  EXPECT_TRUE(f->btnPageDown->isEnabled());
  f->btnPageDown->click();
  EXPECT_EQ(doc->GetPlayIndex(), 1);
}

TEST_F(PreviewPageTest, PlayerNoticesMoveTheBarOnTheGuiThreadAndTheUsersMoveSeeks) {
  TfrmDiscwright* f = StartPreview();
  WaitForPlayType(f, 1);
  // Every move of the bar, with the thread it was made on.
  std::vector<std::pair<int64_t, QThread*>> moves;
  const TOrvoTrackBar::TNotifyChangeEvent own = f->tbProgress->OnTrackChange;
  f->tbProgress->OnTrackChange = [&moves, own](TOrvoTrackBar* bar, int64_t ms) {
    moves.emplace_back(ms, QThread::currentThread());
    own(bar, ms);
  };
  struct Restore {
    TOrvoTrackBar* bar;
    TOrvoTrackBar::TNotifyChangeEvent own;
    ~Restore() { bar->OnTrackChange = own; }
  } restore{f->tbProgress, own};
  auto fromPlayer = [&](unsigned code, intptr_t param, int64_t value) {
    std::thread([&] { TfrmDiscwright::DocumentCallback(code, param, value, f); }).join();
  };
  auto sendPosition = [&](int64_t t) {
    SendMessageW(f->Handle(), kMsgPreviewPosition, WPARAM(uint64_t(t) >> 32), LPARAM(uint32_t(t)));
  };

  // A 60 s title starts, told from another thread: the menu keys go off.
  fromPlayer(1003, 0, 600000000);
  ASSERT_TRUE(ui_.PumpUntil([&] { return f->PlayLength() == 600000000; }));
  EXPECT_EQ(f->tbProgress->Max(), 60000);
  for (QWidget* w : {f->btnPrevious, f->btnNext, f->btnOK, f->btnPageUp, f->btnPageDown})
    EXPECT_FALSE(w->isEnabled());
  sendPosition(250000000);
  EXPECT_EQ(f->tbProgress->Position(), 25000);
  sendPosition(int64_t(7) << 32);  // past the end: clamped
  EXPECT_EQ(f->tbProgress->Position(), 60000);
  // A position from another thread moves the bar on the GUI thread.
  fromPlayer(1002, 0, 123000000);
  ASSERT_TRUE(ui_.PumpUntil([&] {
    return std::any_of(moves.begin(), moves.end(), [](const auto& m) { return m.first == 12300; });
  }));
  for (const auto& m : moves) EXPECT_EQ(m.second, qApp->thread());

  // The page plays on past 1.5 s and stops; the user drags back to 0.5 s
  // and it plays from there (the player's late notices all lie beyond).
  ASSERT_TRUE(ui_.PumpUntil([&] { return f->tbProgress->Position() >= 1500 && f->tbProgress->Position() < 10000; }));
  DMPlayerStop(f->Player());
  f->tbProgress->SetPosition(500);
  const size_t mark = moves.size();
  DMPlayerPlay(f->Player());
  auto landed = [&] {
    for (size_t i = mark; i < moves.size(); ++i)
      if (moves[i].first > 0 && moves[i].first < 1500) return int64_t(moves[i].first);
    return int64_t(-1);
  };
  ASSERT_TRUE(ui_.PumpUntil([&] { return landed() >= 0; }));
  EXPECT_GE(landed(), 500);
  EXPECT_LT(landed(), 1000);
}

TEST_F(PreviewPageTest, PositionsBeforeTheFirstStartAreIgnored) {
  TfrmDiscwright* f = Start();
  AddTitles(script_, {WriteShow("a.pxs")});
  EnterPreview(f);
  // The player's start notice is still queued: a position sent ahead of it
  // finds no length yet.
  SendMessageW(f->Handle(), kMsgPreviewPosition, 0, 5000000);
  EXPECT_EQ(f->tbProgress->Position(), 0);
  EXPECT_EQ(f->PlayLength(), 0);
}

TEST_F(PreviewPageTest, APlayerThatCannotBeMadeIsToldAndAnotherTryWorks) {
  TfrmDiscwright* f = Start();
  AddTitles(script_, {WriteShow("a.pxs")});
  const auto make = Services().createPlayer;
  Services().createPlayer = [](HWND__*, CDVDDocument*) -> CDVDPlayInstance* { return nullptr; };
  script_.SetGrabFolder(kit::testing::ContactSheetFolder() + "discwright-preview-no-player");
  ASSERT_TRUE(ui_.PumpUntil([&] { return f->btnPreview->isEnabled(); }));
  f->btnPreview->click();
  ui_.Pump();
  EXPECT_EQ(f->Player(), nullptr);
  EXPECT_EQ(f->pgcDiscwright->currentWidget(), f->tsPreview);
  ASSERT_EQ(Texts(script_), QStringList{"Sorry. The disc preview could not be started."});
  EXPECT_EQ(script_.Calls().back().caption, "Warning");
  EXPECT_EQ(script_.Calls().back().flags, MB_OK | MB_ICONWARNING);
  // Keys and bar that could do nothing are off.
  for (QWidget* w : {static_cast<QWidget*>(f->btnPlay), static_cast<QWidget*>(f->btnDigit[1]),
                     static_cast<QWidget*>(f->tbProgress)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  kit::testing::SaveGrab(f, "discwright-preview-no-player");

  // The page buttons still work, and Preview tries again.
  Services().createPlayer = make;
  f->btnPreview->click();
  ASSERT_NE(f->Player(), nullptr);
  EXPECT_TRUE(f->btnPlay->isEnabled());
  EXPECT_TRUE(f->tbProgress->isEnabled());
  WaitForPlayType(f, 1);
  EXPECT_EQ(Texts(script_).size(), 1);
  f->btnAddMoive->click();
  EXPECT_EQ(f->CurrentPage(), 0);
  EXPECT_EQ(f->Player(), nullptr);
}

TEST_F(PreviewPageTest, FourByThreeFrameAndTheLayoutFollowsThePage) {
  TfrmDiscwright* f = StartPreview(2);
  WaitForPlayType(f, 1);
  const QRect frame = f->pnlPreviewFrame->geometry();
  EXPECT_EQ(frame.width(), (frame.height() - 8) * 4 / 3 + 8);
  EXPECT_EQ(f->tbProgress->geometry(), QRect(frame.left(), frame.bottom() + 5, frame.width(), 20));
  EXPECT_EQ(f->pnlController->x(), frame.right() + 21);
  ASSERT_TRUE(Still(f, 0, NotBlack));
  kit::testing::SaveGrab(f, "discwright-preview-4x3");
  EXPECT_EQ(CaptionFaults(f), "");

  // A smaller page: the frame shrinks with it and keeps its aspect.
  f->tsPreview->resize(f->tsPreview->width() - 100, f->tsPreview->height() - 100);
  const QRect smaller = f->pnlPreviewFrame->geometry();
  EXPECT_LT(smaller.height(), frame.height());
  EXPECT_EQ(smaller.width(), (smaller.height() - 8) * 4 / 3 + 8);
  EXPECT_EQ(f->pnlPreview->size(), smaller.size() - QSize(8, 8));
}

}  // namespace
