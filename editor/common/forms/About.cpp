/*
 * Builds the about box and the title strip that small boxes share. The constructor creates the
 * controls but leaves the product name and link empty. FormShow fills them each time, storing the
 * address in link_, which OpenLink later uses, so the link means nothing until the form has been
 * shown.
 */
#include "About.h"

#include "ClipDialogs.h"
#include "kit/Folders.h"
#include "kit/PXConst.h"

// Hands both labels back through the references. The text is created after the picture, so it lies
// on top and needs a drag handle of its own.
void MakeBoxTitle(TSkinForm* box, QLabel*& picture, QLabel*& label, const QString& caption) {
  picture = MakeLabel(box, "imgTitle", QString(), 0, 0, box->width(), 30);
  picture->setPixmap(kit::LoadSkinPicture("AboutTitle.bmp"));
  picture->setScaledContents(true);
  label = MakeLabel(box, "lblTitle", caption, 12, 6, box->width() - 90, 18);
  label->setStyleSheet("color: white; font-weight: bold;");
  box->AddDragHandle(picture);
  box->AddDragHandle(label);
}

namespace {
constexpr int kBannerPixels = 20, kSmallestBannerPixels = 14;
}  // namespace

TfrmAbout::TfrmAbout(QWidget* owner) : TSkinForm(owner, "frmAbout") {
  setFixedSize(440, 278);
  setObjectName("frmAbout");
  setStyleSheet("QWidget#frmAbout { background: #f1f1f1; }");
  // A QWidget subclass paints a style sheet background only with this attribute set.
  setAttribute(Qt::WA_StyledBackground);
  MakeBoxTitle(this, imgTitle, lblTitle, "About");
  btnClose = MakeButton(this, "btnClose", "AboutClose", 440 - 26, 5);
  Img = MakeLabel(this, "Img", QString(), 10, 38, 420, 90);
  Img->setPixmap(kit::LoadSkinPicture("AboutBanner.bmp"));
  Img->setScaledContents(true);
  // A child of the banner, so its position is relative to Img: 20 pixels stay free on each side of
  // 420.
  lblProduct = MakeLabel(Img, "lblProduct", QString(), 20, 0, 380, 90);
  lblProduct->setStyleSheet("color: white; background: transparent;");
  QFont banner = lblProduct->font();
  banner.setBold(true);
  banner.setPixelSize(kBannerPixels);
  lblProduct->setFont(banner);
  labelName = MakeLabel(this, "labelName", QString("Version: %1").arg(GetFileVersionText()), 24, 140, 392, 18);
  lblHomePage = MakeLabel(this, "lblHomePage", QString(), 24, 166, 392, 18);
  lblHomePage->setCursor(Qt::PointingHandCursor);
  lblCopyright = MakeLabel(this, "lblCopyright", "Made for turning photos, videos and music into shows.", 24, 192,
                           392, 18);
  btnOK = MakeButton(this, "btnOK", "AboutButton", 440 - 100, 278 - 40, "OK");
  connect(btnClose, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); close(); });
  connect(btnOK, &QAbstractButton::clicked, this, [this] { SetModalResult(mrOk); });
  lblHomePage->setTextFormat(Qt::RichText);
  connect(lblHomePage, &QLabel::linkActivated, this, [this] { OpenLink(); });
  SetRoundRegion(this, width(), height());
}

void TfrmAbout::FormShow() {
  link_ = GetLinkURL("Product");
  // The banner carries the name of the program that opened the box.
  const QString product = parentWidget() ? parentWidget()->window()->windowTitle() : QString();
  // A longer name takes a smaller type before it loses its end.
  QFont banner = lblProduct->font();
  // Starts again from the full size, so a short name shown after a long one is not left small.
  banner.setPixelSize(kBannerPixels);
  // Shrinks one pixel at a time and stops at 14; a name still too wide there is cut with an
  // ellipsis below.
  while (banner.pixelSize() > kSmallestBannerPixels &&
         QFontMetrics(banner).horizontalAdvance(product) > lblProduct->width())
    banner.setPixelSize(banner.pixelSize() - 1);
  lblProduct->setFont(banner);
  lblProduct->setText(lblProduct->fontMetrics().elidedText(product, Qt::ElideRight, lblProduct->width()));
  // Escaping keeps an ampersand or quote in the address from breaking the markup.
  lblHomePage->setText(QString("<a href=\"%1\">%1</a>").arg(link_.toHtmlEscaped()));
  if (QWidget* owner = parentWidget()) move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
}

bool TfrmAbout::OpenLink() { return kit::OpenOrTell(this, link_); }
