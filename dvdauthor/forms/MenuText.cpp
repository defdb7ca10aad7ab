/*
 * Edits the caption, font, colour, opacity and style of one menu text, with the caption box itself
 * acting as the preview. Load copies a record into the controls and Save builds a record from
 * them; in between, the controls are the only state. Changes to font, size, colour or style run
 * ApplyPreview through their signals. Confirm accepts the dialog only when there is text, and
 * opacity is stored but not previewed.
 */
#include "MenuText.h"

#include <QFontDatabase>
#include <QPainter>
#include <cstring>

#include "About.h"
#include "ClipDialogs.h"
#include "kit/Bindings.h"
#include "kit/Prompts.h"

namespace {

// The standard colours, as the forms keep them (0x00BBGGRR).
const struct {
  const char* name;
  uint32_t color;
} kColors[] = {{"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000},   {"Olive", 0x008080},
               {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},    {"Gray", 0x808080},
               {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},    {"Yellow", 0x00FFFF},
               {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},   {"White", 0xFFFFFF}};

constexpr int kDefaultSize = 24;  // points: readable on a TV-sized page
constexpr int kCaptionMax = 511;
constexpr int kFaceMax = 31;

QIcon Swatch(uint32_t color) {
  QPixmap p(14, 14);
  p.fill(kit::ColorRefToQColor(color));
  // An outline, so that white and the light colours show on a white list.
  QPainter outline(&p);
  outline.setPen(QColor(0x80, 0x80, 0x80));
  // An outline drawn with a one pixel pen reaches one pixel beyond the given width and height, so
  // 13 is what keeps it inside the 14 pixel square.
  outline.drawRect(0, 0, p.width() - 1, p.height() - 1);
  return QIcon(p);
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  c->setGeometry(x, y, 110, 20);
  return c;
}

// Writes no terminator, so the target has to be zeroed beforehand, as Save does. The limit counts
// UTF-16 units: a face name is cut to 31, which leaves a zero in the 32 units Load looks at.
void CopyText(WCHAR* dst, const QString& text, int max) {
  const std::u16string s = text.left(max).toStdU16String();
  std::memcpy(dst, s.data(), s.size() * sizeof(WCHAR));
}

}  // namespace

TfrmMenuText::TfrmMenuText(QWidget* owner) : TSkinForm(owner, "frmMenuText") {
  setFixedSize(460, 360);
  setStyleSheet("QWidget#frmMenuText { background: #f1f1f1; }");
  setAttribute(Qt::WA_StyledBackground);
  MakeBoxTitle(this, imgTitle, lblTitle, "Menu Text Edit");
  setWindowTitle("Menu Text Edit");
  btnClose = MakeButton(this, "btnClose", "AboutClose", width() - 26, 5);

  mmCaption = new QPlainTextEdit("It is menu text.", this);
  mmCaption->setObjectName("mmCaption");
  mmCaption->setGeometry(12, 40, width() - 24, 120);

  lblFont = MakeLabel(this, "lblFont", "Font Name:", 12, 174, 90);
  cmbFont = new QComboBox(this);
  cmbFont->setObjectName("cmbFont");
  cmbFont->setGeometry(104, 172, 200, 24);
  cmbFont->addItems(QFontDatabase::families());
  // A list that is not editable can only select existing rows, so the default name is inserted
  // when the system lacks the font.
  if (cmbFont->findText("Arial") < 0) cmbFont->insertItem(0, "Arial");
  cmbFont->setCurrentText("Arial");

  lblSize = MakeLabel(this, "lblSize", "Font Size:", 316, 174, 70);
  seFontSz = new QSpinBox(this);
  seFontSz->setObjectName("seFontSz");
  seFontSz->setGeometry(386, 172, 60, 24);
  seFontSz->setRange(6, 200);
  seFontSz->setValue(kDefaultSize);

  lblColor = MakeLabel(this, "lblColor", "Font Color:", 12, 208, 90);
  cmbColor = new QComboBox(this);
  cmbColor->setObjectName("cmbColor");
  cmbColor->setGeometry(104, 206, 200, 24);
  FillColorList(cmbColor);
  SelectColor(0xFFFFFF);

  lblTransparent = MakeLabel(this, "lblTransparent", "Transparent:", 12, 242, 90);
  tbTransparent = new TOrvoTrackBar(this, "tbTransparent");
  tbTransparent->setGeometry(104, 240, 200, 24);
  SkinClipBar(tbTransparent, false);
  tbTransparent->SetMax(255);
  tbTransparent->SetPosition(255);

  chkBold = MakeCheck(this, "chkBold", "Bold", 12, 276);
  chkItalic = MakeCheck(this, "chkItalic", "Italic", 122, 276);
  chkUnderline = MakeCheck(this, "chkUnderline", "Underline", 232, 276);
  chkStrikeOut = MakeCheck(this, "chkStrikeOut", "Strike Out", 342, 276);

  btnOK = MakeButton(this, "btnOK", "AboutButton", width() - 184, height() - 40, "OK");
  btnCancel = MakeButton(this, "btnCancel", "AboutButton", width() - 92, height() - 40, "Cancel");
  // The signals are connected after the starting values are set, so ApplyPreview never runs on a
  // half-built form. That is why it is called once by hand at the end.
  connect(btnClose, &QAbstractButton::clicked, this, [this] {
    SetModalResult(mrCancel);
    close();
  });
  connect(btnCancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(btnOK, &QAbstractButton::clicked, this, [this] { Confirm(); });
  connect(cmbFont, &QComboBox::currentIndexChanged, this, [this] { ApplyPreview(); });
  connect(cmbColor, &QComboBox::currentIndexChanged, this, [this] { ApplyPreview(); });
  connect(seFontSz, &QSpinBox::valueChanged, this, [this] { ApplyPreview(); });
  for (QCheckBox* c : {chkBold, chkItalic, chkUnderline, chkStrikeOut})
    connect(c, &QCheckBox::toggled, this, [this] { ApplyPreview(); });
  ApplyPreview();
  SetRoundRegion(this, width(), height());
}

void FillColorList(QComboBox* combo) {
  // The row data is stored as uint32_t, the same type that SelectColor searches for and
  // SelectedColor reads back.
  for (const auto& c : kColors) combo->addItem(Swatch(c.color), c.name, QVariant::fromValue(c.color));
}

uint32_t TfrmMenuText::SelectedColor() const { return cmbColor->currentData().value<uint32_t>(); }

void TfrmMenuText::SelectColor(uint32_t color) {
  // Drops the top byte, which the rows do not carry: 0xFF0000FF becomes 0x0000FF and finds Red
  // instead of adding a second row.
  color &= 0xFFFFFF;
  int row = cmbColor->findData(QVariant::fromValue(color));
  if (row < 0) {
    // The label is in the usual red, green, blue order, the reverse of the stored value: 0x123456
    // is shown as #563412. A later call with the same colour finds this row again.
    cmbColor->addItem(Swatch(color), QString("#%1").arg(kit::ColorRefToQColor(color).name().mid(1).toUpper()),
                      QVariant::fromValue(color));
    row = cmbColor->count() - 1;
  }
  cmbColor->setCurrentIndex(row);
}

void TfrmMenuText::ApplyPreview() {
  QFont f(cmbFont->currentText());
  f.setPointSize(seFontSz->value());
  f.setBold(chkBold->isChecked());
  f.setItalic(chkItalic->isChecked());
  f.setUnderline(chkUnderline->isChecked());
  f.setStrikeOut(chkStrikeOut->isChecked());
  mmCaption->setFont(f);
  QPalette p = mmCaption->palette();
  // The lightness is the mean of the largest and smallest channel. White gives 255 and gets the
  // dark field, while Silver with 192 and Yellow with about 127 stay on white.
  const QColor c = kit::ColorRefToQColor(SelectedColor());
  p.setColor(QPalette::Text, c);
  // Light text stays readable on a dark field.
  p.setColor(QPalette::Base, c.lightness() > 200 ? QColor(0x40, 0x40, 0x40) : QColor(Qt::white));
  mmCaption->setPalette(p);
}

// Needs no preview call of its own: each control that really changes emits its signal, and the
// others already match the preview. The caption must end in a zero, since its length is found by
// searching for one.
void TfrmMenuText::Load(const MenuText& record) {
  mmCaption->setPlainText(QString::fromUtf16(record.caption, int(std::char_traits<char16_t>::length(
                                                                 reinterpret_cast<const char16_t*>(record.caption)))));
  const WCHAR* face = record.font.face;
  // The face name may fill its 32 units without a terminator, so the scan stops there at the
  // latest.
  int n = 0;
  while (n < 32 && face[n]) ++n;
  const QString name = QString::fromUtf16(face, n);
  // A font missing on this system gets its own row, so that loading and saving a record keeps its
  // font name.
  if (cmbFont->findText(name) < 0) cmbFont->addItem(name);
  cmbFont->setCurrentText(name);
  // The spin box limits the value to 6 to 200, so a record with size 300 is saved back with 200.
  seFontSz->setValue(record.font.size);
  uint8_t alpha = 255;
  const uint32_t color = ARGBToColor(record.font.color, alpha);
  SelectColor(color);
  tbTransparent->SetPosition(alpha);
  // Style bits: 1 bold, 2 italic, 4 underline, 8 strike out. A value of 5 checks Bold and
  // Underline, and Save puts the same bits together.
  chkBold->setChecked(record.font.style & 1);
  chkItalic->setChecked(record.font.style & 2);
  chkUnderline->setChecked(record.font.style & 4);
  chkStrikeOut->setChecked(record.font.style & 8);
}

void TfrmMenuText::Save(MenuText& record) const {
  // Clears the old contents and also supplies the terminators that CopyText leaves out, so it has
  // to come before the copies.
  std::memset(&record, 0, sizeof record);
  CopyText(record.caption, mmCaption->toPlainText(), kCaptionMax);
  CopyText(record.font.face, cmbFont->currentText(), kFaceMax);
  record.font.size = seFontSz->value();
  // The position is clamped before it is narrowed to a byte; otherwise 256 would wrap to 0 and
  // turn opaque text transparent.
  record.font.color = ColorAlphaToARGB(SelectedColor(), uint8_t(std::clamp<int64_t>(tbTransparent->Position(), 0, 255)));
  record.font.style = (chkBold->isChecked() ? 1 : 0) | (chkItalic->isChecked() ? 2 : 0) |
                      (chkUnderline->isChecked() ? 4 : 0) | (chkStrikeOut->isChecked() ? 8 : 0);
}

void TfrmMenuText::Confirm() {
  // Only a caption without any character is refused; spaces or a line break are accepted. The
  // dialog stays open because no modal result is set.
  if (mmCaption->toPlainText().isEmpty()) {
    kit::MessageBox(this, "The menu text cannot be left blank", "Information", MB_OK | MB_ICONINFORMATION);
    mmCaption->setFocus();
    return;
  }
  SetModalResult(mrOk);
}
