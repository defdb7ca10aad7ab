// The busy window.
#include "LoadProcess.h"

#include <QPixmap>

#include "kit/Folders.h"

TfrmLoadProcess::TfrmLoadProcess(QWidget* owner) : TSkinForm(owner, "frmLoadProcess") {
  setWindowTitle("Processing...");
  resize(360, 110);
  setStyleSheet("TfrmLoadProcess, QWidget#frmLoadProcess { background: #f1f1f1; }");
  imgTitle = new QLabel(this);
  imgTitle->setObjectName("imgTitle");
  imgTitle->setGeometry(0, 0, 360, 30);
  imgTitle->setPixmap(QPixmap(GetSkinFile("DWTitle.bmp")));
  imgTitle->setScaledContents(true);
  lblTitle = new QLabel("Loading...", this);
  lblTitle->setObjectName("lblTitle");
  lblTitle->setGeometry(12, 6, 300, 18);
  lblTitle->setStyleSheet("color: white; font-weight: bold;");
  AddDragHandle(imgTitle);
  AddDragHandle(lblTitle);
  lblProcessCaption = new QLabel("  Wait...", this);
  lblProcessCaption->setObjectName("lblProcessCaption");
  lblProcessCaption->setGeometry(12, 40, 336, 20);
  pbLoad = new QProgressBar(this);
  pbLoad->setObjectName("pbLoad");
  pbLoad->setGeometry(12, 70, 336, 20);
  pbLoad->setRange(0, 100);
  pbLoad->setValue(0);
  // The caption comes from text_ and only the percent travels in the message; a value of 150 is
  // shown as 100.
  OnMessage(kMsgLoadPercent, [this](WPARAM, LPARAM l) {
    // Elide long paths so the label keeps its size.
    const QString text = text_.Get();
    // Cutting in the middle keeps both the start of the path and the file name readable.
    lblProcessCaption->setText(
        lblProcessCaption->fontMetrics().elidedText(text, Qt::ElideMiddle, lblProcessCaption->width()));
    pbLoad->setValue(std::clamp(int(l), 0, 100));
    return LRESULT(0);
  });
  OnMessage(kMsgLoadClose, [this](WPARAM, LPARAM) {
    SetModalResult(mrOk);
    return LRESULT(0);
  });
}

void TfrmLoadProcess::FormShow() {
  // A window that is shown again starts from an empty bar.
  pbLoad->setValue(0);
  if (parentWidget()) {
    const QRect o = parentWidget()->window()->geometry();
    // Puts the centre of this window on the centre of the owner's window. An 800 by 600 owner at
    // (100, 100) has its centre at (499, 399); less (179, 54), this window goes to (320, 345).
    // Without an owner the position is left alone.
    move(o.center() - rect().center());
  }
}
