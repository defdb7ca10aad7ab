/*
 * Puts up a fixed 360 by 180 window with three text labels over a stretched picture, built once in
 * the constructor, after which ShowStep changes one label and can force it onto the screen while
 * its caller is still busy.
 */
#include "Flash.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "kit/Folders.h"

TfrmFlash::TfrmFlash(QWidget* owner) : TSkinForm(owner, "frmFlash") {
  setWindowTitle("Startup");
  setFixedSize(360, 180);
  ImgFlash = new QLabel(this);
  ImgFlash->setObjectName("ImgFlash");
  ImgFlash->setGeometry(0, 0, 360, 180);
  ImgFlash->setScaledContents(true);
  ImgFlash->setPixmap(kit::LoadSkinPicture("Flash.bmp"));
  lblProduct = new QLabel("Pavonex", this);
  lblProduct->setObjectName("lblProduct");
  lblProduct->setGeometry(16, 36, 330, 48);
  lblProduct->setStyleSheet("color: white; background: transparent; font-family: Arial; font-size: 28pt; font-weight: bold;");
  labelStartInfo = new QLabel("Initializing the interface...", this);
  labelStartInfo->setObjectName("labelStartInfo");
  labelStartInfo->setGeometry(16, 130, 330, 18);
  labelStartInfo->setStyleSheet("color: white; background: transparent; font-family: Arial;");
  lblCopyright = new QLabel("Slideshows from your photos, videos and music", this);
  lblCopyright->setObjectName("lblCopyright");
  lblCopyright->setGeometry(16, 156, 330, 16);
  lblCopyright->setStyleSheet("color: #dfe6ee; background: transparent; font-family: Arial; font-size: 7pt;");
  // Half the window's size, 180 by 90, comes off the screen's centre to give the top left corner.
  // With no primary screen the window is not moved.
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - QPoint(180, 90));
  SetRoundRegion(this, width(), height());
}

void TfrmFlash::ShowStep(const QString& text, bool repaint) {
  labelStartInfo->setText(text);
  if (!repaint) return;
  labelStartInfo->repaint();
  // Lets paint events through but keeps key and mouse input queued, so no click can start a
  // command halfway through the start-up.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
