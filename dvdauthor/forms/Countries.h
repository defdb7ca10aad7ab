#pragma once
// The country dialog: turns a country or territory into its TV standard.
#include <QLabel>
#include <QListWidget>

#include "kit/PictureButton.h"
#include "kit/SkinForm.h"

class TfrmCountries : public TSkinForm {
 public:
  explicit TfrmCountries(QWidget* owner);

  // The standard (0 PAL, 1 NTSC, 2 SECAM) of the first row carrying the
  // selected text; -1 without a selection.
  int SelectedStandard() const;
  // OK and the list's double click: closes with OK when a row is selected.
  void Confirm();

  QLabel* imgTitle;
  QLabel* lblTitle;
  TPictureButton* RzBmpButton2;
  QListWidget* lbCountries;
  TPictureButton* btnOK;

 protected:
  void FormShow() override;
};
