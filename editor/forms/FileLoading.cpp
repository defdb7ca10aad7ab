/*
 * Keeps a modal progress box in step with a load that may run on another thread. Percent and close
 * requests arrive as posted messages, while the text waits in a guarded string until a percent
 * message or the show copies it to the label. Arm comes before the load starts, and ShowLoading
 * then waits for its close.
 */
#include "FileLoading.h"

#include "About.h"
#include "ClipDialogs.h"
#include "kit/Folders.h"

TfrmFileLoading::TfrmFileLoading(QWidget* owner) : TSkinForm(owner, "frmFileLoading") {
  setFixedSize(479, 132);
  setObjectName("frmFileLoading");
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("QWidget#frmFileLoading { background: #f1f1f1; }");
  MakeBoxTitle(this, imgTitle, lblTitle, "Loading...");
  lblProgress = MakeLabel(this, "lblProgress", "Current Loading Progress:", 24, 48, 430, 18);
  pbFileLoad = new QProgressBar(this);
  pbFileLoad->setObjectName("pbFileLoad");
  pbFileLoad->setGeometry(24, 76, 431, 20);
  pbFileLoad->setRange(0, 100);
  pbFileLoad->setTextVisible(false);
  SetRoundRegion(this, width(), height());

  OnMessage(kMsgLoadingPercent, [this](WPARAM w, LPARAM) {
    pbFileLoad->setValue(static_cast<int>(w & 0xFFFF));
    const QString text = text_.Get();
    if (!text.isEmpty()) lblProgress->setText(text);
    return LRESULT(0);
  });
  OnMessage(kMsgLoadingClose, [this](WPARAM, LPARAM) {
    // Test and reset are one step, so a second close finds the window disarmed and does nothing.
    if (armed_.exchange(false)) SetModalResult(mrOk);
    return LRESULT(0);
  });
}

void TfrmFileLoading::Arm() {
  // Clears the result of the previous wait, which would otherwise still stand.
  SetModalResult(mrNone);
  armed_ = true;
}

int TfrmFileLoading::ShowLoading(const QString& text) {
  SetText(text);
  pbFileLoad->setValue(0);
  lblProgress->setText(text);
  if (QWidget* owner = parentWidget()) {
    const QRect o = owner->frameGeometry();
    move(o.center() - QPoint(width() / 2, height() / 2));
  }
  // ShowModal returns at once when the close came before the show.
  const int result = ShowModal();
  armed_ = false;
  return result;
}

void TfrmFileLoading::FormShow() {
  pbFileLoad->setValue(0);
  const QString text = text_.Get();
  if (!text.isEmpty()) lblProgress->setText(text);
}
