#pragma once
// The narration settings: capture device, capture format and the folder
// recordings are saved in, kept in "Record Setting" of PXConfig.dat.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "kit/PictureButton.h"
#include "kit/SkinForm.h"

class TfrmRecordSetting : public TSkinForm {
 public:
  explicit TfrmRecordSetting(QWidget* owner);

  // Fills the lists from the capture library and loads the stored choices
  // (writing them when the configuration file is missing). Call before the
  // show; the constructor itself touches no library or file.
  void Prepare();
  // The folder button: a chosen folder F becomes F/Pavonex/, made when
  // missing, and is saved. False when the dialog was cancelled.
  bool ChooseFolder();
  void SaveSettings();
  QString CurrentFolder() const { return folder_; }

  QLabel *imgTitle, *lblTitle, *lblDevice, *lblFormat, *lblSavePath;
  QComboBox *cmbDevice, *cmbFormat;
  QLineEdit* beSavePath;
  TPictureButton *btnBrowse, *btnOK, *btnClose, *btnMinimize;

 private:
  void EnsureFolder(const QString& folder);

  QString default_, folder_;
  bool loading_ = false;
};
