/*
 * Shows a modal list of countries and turns the chosen row into a TV standard for a DVD document.
 * ChooseStandardByCountry runs the form, reads the selection after it closes with OK, and stores
 * the standard through DMSetDVDStandard. The list is refilled from the library in FormShow, and
 * list rows double as library indexes, so it must not be sorted or filtered.
 */
#include "Countries.h"

#include "About.h"
#include "ClipDialogs.h"
#include "QVDVDMenu.h"
#include "kit/Prompts.h"

namespace {
// A position in the library's table, not a lookup by name: rows added before it would shift the
// preselected entry.
constexpr int kUnitedStatesRow = 201;
}

TfrmCountries::TfrmCountries(QWidget* owner) : TSkinForm(owner, "frmCountries") {
  setFixedSize(300, 400);
  setStyleSheet("QWidget#frmCountries { background: #f1f1f1; }");
  setAttribute(Qt::WA_StyledBackground);
  MakeBoxTitle(this, imgTitle, lblTitle, "Countries and territories");
  setWindowTitle("Countries and territories");
  RzBmpButton2 = MakeButton(this, "RzBmpButton2", "AboutClose", width() - 26, 5);
  lbCountries = new QListWidget(this);
  lbCountries->setObjectName("lbCountries");
  lbCountries->setGeometry(12, 40, width() - 24, height() - 92);
  btnOK = MakeButton(this, "btnOK", "AboutButton", width() - 92, height() - 40, "OK");
  connect(RzBmpButton2, &QAbstractButton::clicked, this, [this] {
    SetModalResult(mrCancel);
    close();
  });
  connect(btnOK, &QAbstractButton::clicked, this, [this] { Confirm(); });
  connect(lbCountries, &QListWidget::itemDoubleClicked, this, [this] { Confirm(); });
  SetRoundRegion(this, width(), height());
}

void TfrmCountries::FormShow() {
  lbCountries->clear();
  const int n = DMGetCountriesCount();
  for (int i = 0; i < n; ++i) {
    const WCHAR* name = DMGetCountriesName(i);
    // A missing name still gets an empty row; skipping it would shift the later rows away from
    // their library indexes.
    lbCountries->addItem(name ? QString::fromUtf16(name) : QString());
  }
  if (kUnitedStatesRow < n) {
    lbCountries->setCurrentRow(kUnitedStatesRow);
    lbCountries->scrollToItem(lbCountries->currentItem(), QAbstractItemView::PositionAtCenter);
  }
  if (QWidget* owner = parentWidget()) move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TfrmCountries::Confirm() {
  if (lbCountries->selectedItems().isEmpty()) {
    kit::MessageBox(this, "Please select a country or territory.", "Information", MB_OK | MB_ICONINFORMATION);
    return;
  }
  SetModalResult(mrOk);
}

int TfrmCountries::SelectedStandard() const {
  const QList<QListWidgetItem*> selected = lbCountries->selectedItems();
  if (selected.isEmpty()) return -1;
  // Names are unique today; the first row with the text keeps the choice
  // stable should a later table repeat one.
  const QString text = selected.front()->text();
  for (int i = 0; i < lbCountries->count(); ++i)
    if (lbCountries->item(i)->text() == text) return DMGetCountriesNorm(i);
  return -1;
}

QString ChooseStandardByCountry(QWidget* owner, CDVDDocument* document) {
  TfrmCountries form(owner);
  // The form lives on this stack frame, so its list can still be read after the dialog has closed.
  // Any result but OK leaves the document untouched.
  if (form.ShowModal() != mrOk) return QString();
  const int standard = form.SelectedStandard();
  if (standard < 0) return QString();
  DMSetDVDStandard(standard, document);
  // Any value other than NTSC or PAL is named SECAM.
  return standard == DVDStandardNTSC ? "NTSC" : standard == DVDStandardPAL ? "PAL" : "SECAM";
}
