// The disc preview page: the project played as a disc player plays it, a
// remote-control keypad, and a progress bar that follows the player and
// seeks when the user moves it.
#include "PreviewPage.h"

#include <QEvent>
#include <QLabel>
#include <QTime>
#include <algorithm>
#include <functional>

#include "MainForm.h"
#include "PreviewKeys.h"
#include "QVDVDMenu.h"
#include "Services.h"
#include "kit/Log.h"
#include "kit/Prompts.h"
#include "win32/window.h"

namespace {

constexpr int kMargin = 10;
constexpr int kKeyWidth = 60, kKeyHeight = 40;
constexpr int kControllerWidth = 3 * kKeyWidth + 40 + 2 * 20;
constexpr int kControllerHeight = 8 * kKeyHeight + 90 + 2 * 24;
constexpr int kBarHeight = 20, kTimeHeight = 18;

// Runs a function whenever the watched widget changes size.
class ResizeWatch : public QObject {
 public:
  ResizeWatch(QObject* watched, std::function<void()> f) : QObject(watched), f_(std::move(f)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) f_();
    return false;
  }

 private:
  std::function<void()> f_;
};

QString ClockText(int64_t ms) {
  const int64_t s = std::max<int64_t>(ms, 0) / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QChar('0'))
      .arg(s / 60 % 60, 2, 10, QChar('0'))
      .arg(s % 60, 2, 10, QChar('0'));
}

// The time text under the bar: where the bar is, of how long.
void ShowTime(TOrvoTrackBar* bar) {
  if (auto* time = bar->parentWidget()->findChild<QLabel*>("lblPreviewTime"))
    time->setText(ClockText(bar->Position()) + " / " + ClockText(bar->Max()));
}

}  // namespace

PreviewGeometry PreviewLayout(QSize page, QSize controller, int barHeight, int timeHeight, bool wide) {
  const int below = 4 + barHeight + timeHeight;
  const int room = page.width() - controller.width() - 20 - 2 * kMargin;
  int height = std::max(page.height() - 2 * kMargin - below, 8);
  int width = PreviewFrameWidth(height, wide);
  if (width > room && room > 8) {
    height = (room - 8) * (wide ? 9 : 3) / (wide ? 16 : 4) + 8;
    width = PreviewFrameWidth(height, wide);
  }
  PreviewGeometry g;
  const int left = (page.width() - width - controller.width() - 20) / 2;
  const int top = (page.height() - height - below) / 2;
  g.frame = QRect(left, top, width, height);
  g.picture = QRect(4, 4, width - 8, height - 8);
  g.bar = QRect(left, g.frame.bottom() + 1 + 4, width, barHeight);
  g.time = QRect(left, g.bar.bottom() + 1, width, timeHeight);
  g.controller =
      QRect(g.frame.right() + 1 + 20, (page.height() - controller.height()) / 2, controller.width(), controller.height());
  return g;
}

void TfrmDiscwright::BuildPreviewPage() {
  tsPreview->setAttribute(Qt::WA_StyledBackground, true);
  tsPreview->setStyleSheet("QWidget#tsPreview { background: #e9edf2; }");
  pnlPreviewFrame = new QWidget(tsPreview);
  pnlPreviewFrame->setObjectName("pnlPreviewFrame");
  pnlPreviewFrame->setAttribute(Qt::WA_StyledBackground, true);
  pnlPreviewFrame->setStyleSheet("QWidget#pnlPreviewFrame { background: #1f2b38; border-radius: 3px; }");
  pnlPreview = new QWidget(pnlPreviewFrame);
  pnlPreview->setObjectName("pnlPreview");
  pnlPreview->setAttribute(Qt::WA_StyledBackground, true);
  pnlPreview->setStyleSheet("QWidget#pnlPreview { background: black; }");

  tbProgress = new TOrvoTrackBar(tsPreview, "tbProgress");
  tbProgress->LoadPicture(TOrvoTrackBar::picTrack, "DWProgressThumb.bmp");
  tbProgress->LoadPicture(TOrvoTrackBar::picBG, "DWProgressGroove.bmp");
  tbProgress->SetColorBG(0x00F2EDE9);
  tbProgress->SetCutVisible(false);
  tbProgress->SetMax(1000);
  auto* time = new QLabel(tsPreview);
  time->setObjectName("lblPreviewTime");
  time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  time->setStyleSheet("color: #3d4b5a;");
  progress_ = std::make_unique<PreviewProgress>(tbProgress, [this](int64_t t) {
    if (player_) DMPlayerSeek(t, player_);
  });
  // The time text follows every move of the bar, the player's and the user's.
  tbProgress->OnTrackChange = [seek = tbProgress->OnTrackChange](TOrvoTrackBar* bar, int64_t ms) {
    ShowTime(bar);
    seek(bar, ms);
  };
  ShowTime(tbProgress);

  pnlController = new QWidget(tsPreview);
  pnlController->setObjectName("pnlController");
  pnlController->setAttribute(Qt::WA_StyledBackground, true);
  pnlController->setStyleSheet(
      "QWidget#pnlController { background: #2e3b49; border: 1px solid #1d2731; border-radius: 22px; }");
  pnlController->resize(kControllerWidth, kControllerHeight);
  auto key = [this](const QString& name, const QString& skin, const QString& tip) {
    auto* b = new TPictureButton(pnlController, name);
    b->LoadSkin(skin);
    b->setToolTip(tip);
    b->resize(kKeyWidth, kKeyHeight);
    return b;
  };
  for (int i = 0; i < 10; ++i) {
    btnDigit[i] = key(QStringLiteral("btn%1").arg(i), QStringLiteral("DWKey%1").arg(i), QString::number(i));
    connect(btnDigit[i], &QAbstractButton::clicked, this, [this, i] { PreviewDigit(i); });
  }
  btn10 = key("btn10", "DWKey10", "10");
  btnPlus10 = key("btnPlus10", "DWKeyPlus10", "+10");
  btnPlay = key("btnPlay", "DWKeyPlay", "Play");
  btnPause = key("btnPause", "DWKeyPause", "Pause");
  btnStop = key("btnStop", "DWKeyStop", "Stop");
  btnPageUp = key("btnPageUp", "DWKeyPageUp", "Previous menu page");
  btnPrevious = key("btnPrevious", "DWKeyPrevious", "Previous");
  btnOK = key("btnOK", "DWKeyOK", "OK");
  btnNext = key("btnNext", "DWKeyNext", "Next");
  btnPageDown = key("btnPageDown", "DWKeyPageDown", "Next menu page");
  LayoutKeypad();

  connect(btn10, &QAbstractButton::clicked, this, [this] { PreviewKeyTen(false); });
  connect(btnPlus10, &QAbstractButton::clicked, this, [this] { PreviewKeyTen(true); });
  connect(btnPlay, &QAbstractButton::clicked, this, [this] {
    DMPlayerPlay(player_);
    progress_->Reset();
  });
  connect(btnPause, &QAbstractButton::clicked, this, [this] { DMPlayerPause(player_); });
  connect(btnStop, &QAbstractButton::clicked, this, [this] {
    DMPlayerStop(player_);
    PreviewToMenu(menuPageIndex_);
  });
  connect(btnPrevious, &QAbstractButton::clicked, this, [this] { DMPlayerPreSelected(player_); });
  connect(btnNext, &QAbstractButton::clicked, this, [this] { DMPlayerNextSelected(player_); });
  connect(btnOK, &QAbstractButton::clicked, this, [this] {
    progress_->Reset();
    DMPlayerPlaySelected(player_);
    btnPageUp->setEnabled(DMPreMenuValidate(player_) != 0);
    btnPageDown->setEnabled(DMNextMenuValidate(player_) != 0);
  });
  connect(btnPageDown, &QAbstractButton::clicked, this, [this] {
    ++menuPageIndex_;
    btnPageDown->setEnabled(menuPageIndex_ < DMGetMenuCount(document_) - 1);
    btnPageUp->setEnabled(true);
    PreviewToMenu(menuPageIndex_);
  });
  connect(btnPageUp, &QAbstractButton::clicked, this, [this] {
    --menuPageIndex_;
    btnPageUp->setEnabled(menuPageIndex_ > 0);
    btnPageDown->setEnabled(true);
    PreviewToMenu(menuPageIndex_);
  });
  new ResizeWatch(tsPreview, [this] { LayoutPreview(); });
}

void TfrmDiscwright::LayoutKeypad() {
  for (const KeypadCell& c : KeypadLayout(pnlController->size(), btnDigit[1]->size()))
    if (auto* b = pnlController->findChild<TPictureButton*>(c.name)) b->setGeometry(c.rect);
}

void TfrmDiscwright::LayoutPreview() {
  // The disc's own aspect decides, so the frame is right even before the
  // menu page has been opened.
  const bool wide = DMGetDVDAspect(document_) != 2;
  const PreviewGeometry g = PreviewLayout(tsPreview->size(), pnlController->size(), kBarHeight, kTimeHeight, wide);
  pnlPreviewFrame->setGeometry(g.frame);
  pnlPreview->setGeometry(g.picture);
  tbProgress->setGeometry(g.bar);
  tsPreview->findChild<QLabel*>("lblPreviewTime")->setGeometry(g.time);
  pnlController->move(g.controller.topLeft());
}

void TfrmDiscwright::EnterPreviewPage() {
  LayoutPreview();
  // The player renders at its panel's size, so the panel is placed first.
  player_ = Services().createPlayer(win32::WidgetWindow(pnlPreview), document_);
  // Without a player the keys and the bar would do nothing: they go off
  // and the user is told; the other pages, and another try, stay at hand.
  pnlController->setEnabled(player_ != nullptr);
  tbProgress->setEnabled(player_ != nullptr);
  if (!player_) {
    WriteLog("The disc preview could not be started.", llWarning);
    kit::MessageBox(this, "Sorry. The disc preview could not be started.", "Warning", MB_OK | MB_ICONWARNING);
  }
  menuPageIndex_ = 0;
  keypadNumber_ = 0;
  keypad_.Reset();
  btn10->Tag = btnPlus10->Tag = 0;
  btnPageUp->setEnabled(false);
  btnPageDown->setEnabled(DMGetMenuCount(document_) >= 2);
  DMPlayerSeek(0, player_);
  DMPlayerPlay(player_);
  currentPage_ = 2;
}

void TfrmDiscwright::LeavePreviewPage() {
  if (!player_) return;
  DMPlayerStop(player_);
  DMDestroyDVDPlay(player_);
  player_ = nullptr;
  playLength_ = 0;
  progress_->Detach();
  progress_->Reset();
  ShowTime(tbProgress);
}

void TfrmDiscwright::PreviewDigit(int digit) {
  keypadNumber_ = keypad_.Digit(digit);
  btnPlus10->Tag = keypad_.Pending();
  // Title numbers count from 1 (on the page playing, or while a title
  // plays from the first title); one the player has no title for changes
  // nothing.
  DMPlayerPlayTitle(keypadNumber_ - 1, player_);
}

void TfrmDiscwright::PreviewKeyTen(bool plus) {
  if (plus) keypad_.PressPlusTen();
  else keypad_.PressTen();
  btn10->Tag = keypad_.TenTag();
  btnPlus10->Tag = keypad_.Pending();
}

void TfrmDiscwright::PreviewToMenu(int page) {
  DMPlayerPlayMenu(page, player_);
  progress_->Reset();
}

void TfrmDiscwright::PreviewStarted(int type, int64_t length) {
  playType_ = type;
  playLength_ = length;
  progress_->Started(length);
  ShowTime(tbProgress);
  const bool menu = playType_ == 1;
  // A title keyed while another played may belong to another page, and
  // the player returns to that page when it ends: the page keys count from
  // the page now playing.
  if (const int page = menu ? DMPlayerMenuIndex(player_) : -1; page >= 0) menuPageIndex_ = page;
  btnPageUp->setEnabled(menu && DMPreMenuValidate(player_) != 0);
  btnPageDown->setEnabled(menu && DMNextMenuValidate(player_) != 0);
  for (QWidget* w : {btnPrevious, btnNext, btnOK}) w->setEnabled(menu);
}
