// Shared pieces of the clip edit dialogs.
#include "ClipDialogs.h"

#include <QApplication>
#include <QPixmap>

#include "QVPlayerEx.h"
#include "kit/Folders.h"
#include "kit/PXConst.h"
#include "kit/SkinMetrics.h"

// Whole division drops the fraction, so 1.9 seconds shows as 1.
QString TimeText(int64_t t) { return SecondsToTimeText(t / kUnitsPerSecond); }

// The form arrives as a window handle, not a widget pointer. The 64 bit value is split into its
// high half in WPARAM and low half in LPARAM, so it fits even where these are 32 bits wide;
// PostedValue joins them again. Other codes are dropped.
void QV_STDCALL PostPlayerEvent(unsigned code, int64_t value, void* form) {
  UINT msg = 0;
  switch (code) {
    case PlayerEventPosition:
      msg = kMsgPlayerPosition;
      break;
    case PlayerEventEnd:
      msg = kMsgPlayerEnd;
      break;
    case PlayerEventCrop:
      msg = kMsgPlayerCrop;
      break;
    case PlayerEventWatermark:
      msg = kMsgPlayerWatermark;
      break;
    default:
      return;
  }
  // Only posts: this runs on the player's thread.
  PostMessageW(static_cast<HWND>(form), msg, WPARAM(uint32_t(uint64_t(value) >> 32)),
               LPARAM(uint32_t(uint64_t(value) & 0xFFFFFFFFu)));
}

int64_t PostedValue(WPARAM wParam, LPARAM lParam) {
  // Narrowing to 32 unsigned bits first stops a sign-extended low half from overwriting the high
  // half. A value of -1 travels as two halves of 0xFFFFFFFF and comes back as -1.
  return int64_t(uint64_t(uint32_t(wParam)) << 32 | uint64_t(uint32_t(lParam)));
}

// State 0 is playing and 1 paused, as ConnectPlayPause sets them; 2 is stopped, where only play
// remains enabled.
void EnablePlayButtons(int state, QWidget* play, QWidget* pause, QWidget* stop) {
  play->setEnabled(state != 0);
  pause->setEnabled(state == 0);
  stop->setEnabled(state != 2);
}

// The player is fetched anew on each click, so the dialog may replace it after connecting.
// Whatever the two functions capture must live as long as the buttons can be clicked.
void ConnectPlayPause(QAbstractButton* play, QAbstractButton* pause, std::function<void*()> player,
                      std::function<void(int)> setState) {
  QObject::connect(play, &QAbstractButton::clicked, [player, setState] {
    OrvoPlay(player());
    setState(0);
  });
  QObject::connect(pause, &QAbstractButton::clicked, [player, setState] {
    OrvoPause(player());
    setState(1);
  });
}

void FollowPlayerPosition(TSkinForm* form, TOrvoTrackBar* bar, QLabel* label, int& loading) {
  // The handler keeps loading by reference, along with the bar and label pointers, so all three
  // must outlive it.
  form->OnMessage(kMsgPlayerPosition, [bar, label, &loading](WPARAM w, LPARAM l) {
    const int64_t t = PostedValue(w, l);
    {
      // The inner braces limit the guard to the bar's move; it is released before the label is
      // written.
      LoadGuard g(loading);
      bar->SetPosition(BarFromTime(t));
    }
    label->setText(TimeText(t));
    return LRESULT(0);
  });
}

void SkinClipBar(TOrvoTrackBar* bar, bool markers) {
  // The groove picture is as tall as the thumb; the range and the markers
  // are centred on the same middle.
  bar->LoadPicture(TOrvoTrackBar::picTrack, "ClipThumb.bmp");
  bar->LoadPicture(TOrvoTrackBar::picBG, "ClipGroove.bmp");
  bar->SetColorBG(0x00E8E8E8);
  bar->SetCutVisible(markers);
  if (markers) {
    bar->LoadPicture(TOrvoTrackBar::picStart, "ClipStart.bmp");
    bar->LoadPicture(TOrvoTrackBar::picEnd, "ClipEnd.bmp");
    bar->LoadPicture(TOrvoTrackBar::picClip, "ClipRange.bmp");
    // Read only after the thumb picture has been loaded above, since the offsets below derive from
    // its height. A thumb of 22 with a start marker of 12 gives a space of 5.
    const int thumb = bar->PictureOf(TOrvoTrackBar::picTrack).height();
    bar->SetClipSpace((thumb - kit::kGrooveBand) / 2);
    bar->SetClipHeight(kit::kGrooveBand);
    bar->SetSpaceStart((thumb - bar->PictureOf(TOrvoTrackBar::picStart).height()) / 2);
  }
}

TPictureButton* MakeButton(QWidget* parent, const QString& name, const QString& skin, int x, int y,
                           const QString& caption) {
  auto* b = new TPictureButton(parent, name);
  b->LoadSkin(skin);
  if (!caption.isEmpty()) b->SetCaption(caption);
  // The button takes the size of its skin picture, so the skin is loaded first; without a picture
  // it falls back to 80 by 26.
  const QSize s = b->PictureUp().isNull() ? QSize(80, 26) : b->PictureUp().size();
  b->setGeometry(x, y, s.width(), s.height());
  return b;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setGeometry(x, y, w, h);
  return l;
}

TitleBar MakeTitleBar(TSkinForm* form, const QString& caption, int width) {
  TitleBar t{};
  t.imgTitle = MakeLabel(form, "imgTitle", QString(), 0, 0, width, 30);
  t.imgTitle->setPixmap(QPixmap(GetSkinFile("ClipTitle.bmp")));
  t.imgTitle->setScaledContents(true);
  t.imgDS = MakeLabel(form, "ImgDS", QString(), 6, 4, 22, 22);
  t.imgDS->setPixmap(QPixmap(GetSkinFile("ClipIconDS.bmp")));
  // Shares its place with imgDS and starts hidden, so just one of the two icons shows.
  t.imgDVD = MakeLabel(form, "ImgDVD", QString(), 6, 4, 22, 22);
  t.imgDVD->setPixmap(QPixmap(GetSkinFile("ClipIconDVD.bmp")));
  t.imgDVD->hide();
  // Ends at width - 66, which keeps the caption clear of the minimise button at width - 50.
  t.lblTitle = MakeLabel(form, "lblTitle", caption, 34, 6, width - 100, 18);
  t.lblTitle->setStyleSheet("color: white; font-weight: bold;");
  t.btnMin = MakeButton(form, "btnMin", "ClipMinimize", width - 50, 5);
  t.btnClose = MakeButton(form, "btnClose", "ClipClose", width - 26, 5);
  // The icons and caption cover parts of the title picture, so each is registered for dragging
  // too.
  for (QWidget* w : {static_cast<QWidget*>(t.imgTitle), static_cast<QWidget*>(t.lblTitle),
                     static_cast<QWidget*>(t.imgDS), static_cast<QWidget*>(t.imgDVD)})
    form->AddDragHandle(w);
  QObject::connect(t.btnMin, &QAbstractButton::clicked, [form] {
    // Minimises the top-level window that holds the form, which may be the form itself.
    if (QWidget* top = form->window()) top->showMinimized();
  });
  QObject::connect(t.btnClose, &QAbstractButton::clicked, [form] { form->close(); });
  return t;
}
