#pragma once
// The country dialog: turns a country or territory into its TV standard.
#include <QLabel>
#include <QListWidget>

#include "kit/PictureButton.h"
#include "kit/SkinForm.h"

class CDVDDocument;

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

// The burn page's help button: asks for a country and, on OK, stores its
// standard in the document. The standard's name ("NTSC", "PAL", "SECAM")
// for the page's list; empty when the user cancelled.
QString ChooseStandardByCountry(QWidget* owner, CDVDDocument* document);
