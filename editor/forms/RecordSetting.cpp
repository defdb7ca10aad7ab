/*
 * Carries the chosen capture device, format and save folder between the capture library, the
 * dialog's boxes and the configuration. Prepare fills the lists and restores the stored values;
 * after that each change by the user is written at once. OK therefore has nothing left to save,
 * and closing the dialog another way undoes nothing. The loading_ flag separates the two phases:
 * while it is set, the combo box handlers return before they touch the library or the
 * configuration.
 */
#include "RecordSetting.h"

#include <QDir>
#include <QFileInfo>

#include "About.h"
#include "ClipDialogs.h"
#include "EditorConfig.h"
#include "QVSoundCapture.h"
#include "kit/Folders.h"
#include "kit/PathField.h"
#include "kit/Prompts.h"

namespace {
// A null description becomes an empty string, so the entry is still added and the rows keep the
// library's numbering.
QString Wide(const WCHAR* s) { return s ? QString::fromUtf16(s) : QString(); }
}  // namespace

TfrmRecordSetting::TfrmRecordSetting(QWidget* owner) : TSkinForm(owner, "frmRecordSetting") {
  setFixedSize(337, 167);
  setObjectName("frmRecordSetting");
  setStyleSheet("QWidget#frmRecordSetting { background: #f1f1f1; }");
  setAttribute(Qt::WA_StyledBackground);
  setWindowTitle("Sound Capture Setting");
  MakeBoxTitle(this, imgTitle, lblTitle, "Sound Capture Setting");
  btnMinimize = MakeButton(this, "btnMinimize", "AboutMinimize", 337 - 50, 5);
  btnClose = MakeButton(this, "btnClose", "AboutClose", 337 - 26, 5);
  lblDevice = MakeLabel(this, "lblDevice", "Device:", 14, 44, 70);
  lblFormat = MakeLabel(this, "lblFormat", "Format:", 14, 74, 70);
  lblSavePath = MakeLabel(this, "lblSavePath", "Save Path:", 14, 104, 70);
  cmbDevice = new QComboBox(this);
  cmbDevice->setObjectName("cmbDevice");
  cmbDevice->setGeometry(90, 42, 232, 22);
  cmbFormat = new QComboBox(this);
  cmbFormat->setObjectName("cmbFormat");
  cmbFormat->setGeometry(90, 72, 232, 22);
  beSavePath = new QLineEdit(this);
  beSavePath->setObjectName("beSavePath");
  beSavePath->setReadOnly(true);
  kit::ShowPathFromStart(beSavePath);
  beSavePath->setGeometry(90, 102, 206, 22);
  btnBrowse = MakeButton(this, "btnBrowse", "RecordBrowse", 300, 102);
  btnOK = MakeButton(this, "btnOK", "AboutButton", 337 - 96, 167 - 34, "OK");

  connect(btnOK, &QAbstractButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(btnClose, &QAbstractButton::clicked, this, [this] { close(); });
  // Minimizes the top-level window that holds the owner, not just this dialog; without a parent
  // the dialog's own window is used.
  connect(btnMinimize, &QAbstractButton::clicked, this, [this] {
    if (QWidget* top = parentWidget() ? parentWidget()->window() : window()) top->showMinimized();
  });
  connect(btnBrowse, &QAbstractButton::clicked, this, [this] { ChooseFolder(); });
  // The row number goes to the library as the device index, so the rows must stay in the order
  // Prepare read them.
  connect(cmbDevice, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (loading_) return;
    QVSetSoundCaptureDevice(i);
    SaveSettings();
  });
  connect(cmbFormat, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (loading_) return;
    QVSetSoundCaptureDeviceCaps(i);
    SaveSettings();
  });
  SetRoundRegion(this, width(), height());
}

void TfrmRecordSetting::Prepare() {
  // Clearing, filling and selecting below can all emit currentIndexChanged. Without the flag these
  // passing indices would be sent to the library and saved over the stored choices before they are
  // read.
  loading_ = true;
  cmbDevice->clear();
  for (int i = 0, n = QVGetSoundCaptureDeviceCount(); i < n; ++i) cmbDevice->addItem(Wide(QVGetSoundCaptureDeviceDesc(i)));
  // The first entry is the default, or -1 for an empty list. ReadConfigInt below gets this value
  // as its fallback when no index is stored.
  cmbDevice->setCurrentIndex(cmbDevice->count() > 0 ? 0 : -1);
  cmbFormat->clear();
  for (int i = 0, n = QVGetSoundCaptureDeviceCapsCount(); i < n; ++i)
    cmbFormat->addItem(Wide(QVGetSoundCaptureDeviceCapsDes(i)));
  cmbFormat->setCurrentIndex(cmbFormat->count() > 0 ? 0 : -1);
  // Lists with nothing to choose say why and stay shut; the settings still
  // save, with nothing selected.
  cmbDevice->setPlaceholderText(cmbDevice->count() > 0 ? QString() : editor::kNoCaptureDevice);
  // The text appears only when a device exists but offers no formats; with no device at all, the
  // device box already gives the reason.
  cmbFormat->setPlaceholderText(cmbFormat->count() > 0 || cmbDevice->count() == 0 ? QString() : "No recording format");
  cmbDevice->setEnabled(cmbDevice->count() > 0);
  cmbFormat->setEnabled(cmbFormat->count() > 0);
  default_ = editor::DefaultRecordFolder();
  // Read before anything is written, because the answer decides at the end whether the defaults
  // have to be saved.
  const bool hadConfig = QFileInfo::exists(editor::ConfigPath());
  if (hadConfig) {
    folder_ = editor::ReadConfigString("Record Setting", "WavDirPath", "");
    // A stored folder that has since been removed gives way to the default. The stored path itself
    // stays as it is until the next save.
    if (folder_.isEmpty() || !QFileInfo(folder_).isDir()) folder_ = default_;
    // An index past the list selects nothing.
    const int device = editor::ReadConfigInt("Record Setting", "DeviceIndex", cmbDevice->currentIndex());
    // With two devices a stored 1 selects the second row, while 2 gives -1. The -1 saved when
    // nothing was selected also comes back as -1.
    cmbDevice->setCurrentIndex(device >= 0 && device < cmbDevice->count() ? device : -1);
    const int format = editor::ReadConfigInt("Record Setting", "FormatIndex", cmbFormat->currentIndex());
    cmbFormat->setCurrentIndex(format >= 0 && format < cmbFormat->count() ? format : -1);
  } else {
    folder_ = default_;
  }
  EnsureFolder(folder_);
  beSavePath->setText(folder_);
  loading_ = false;
  // Must come last: SaveSettings reads folder_ and both boxes, which hold their final values only
  // here.
  if (!hadConfig) SaveSettings();
}

// mkpath also creates missing parent folders. A failure only warns: the callers keep the folder as
// the current choice.
void TfrmRecordSetting::EnsureFolder(const QString& folder) {
  if (QFileInfo(folder).isDir() || QDir().mkpath(folder)) return;
  kit::MessageBox(this, QString("Failed to create a folder %1. You need to create it manually .").arg(folder),
                  "Information", MB_ICONWARNING);
}

bool TfrmRecordSetting::ChooseFolder() {
  QString chosen;
  if (!kit::FolderDialog(this, "Save Path", folder_, chosen) || chosen.isEmpty()) return false;
  // Adds the separator only where it is lacking: "D:/Voice" becomes "D:/Voice/", while a root such
  // as "D:/" already ends in one and is left alone.
  if (!chosen.endsWith('/')) chosen += '/';
  folder_ = chosen + "Pavonex/";
  EnsureFolder(folder_);
  beSavePath->setText(folder_);
  SaveSettings();
  return true;
}

// Writes all three values whichever one changed, taking the indices straight from the boxes; -1 is
// stored when nothing is selected.
void TfrmRecordSetting::SaveSettings() {
  editor::WriteConfigString("Record Setting", "WavDirPath", folder_);
  editor::WriteConfigInt("Record Setting", "DeviceIndex", cmbDevice->currentIndex());
  editor::WriteConfigInt("Record Setting", "FormatIndex", cmbFormat->currentIndex());
}
