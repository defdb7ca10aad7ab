#pragma once
// The menu text dialog: edits one text of a menu page.
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "DVDMenuTypes.h"
#include "kit/PictureButton.h"
#include "kit/SkinForm.h"
#include "kit/TrackBar.h"

// The standard colours (no system colours), each row's data its colour as
// 0x00BBGGRR; shared by the text dialog and the menu page's background.
void FillColorList(QComboBox* combo);

class TfrmMenuText : public TSkinForm {
 public:
  explicit TfrmMenuText(QWidget* owner);

  // The dialog from a record (an existing text) and back. Save zeroes the
  // whole record first; the caller sets the position.
  void Load(const MenuText& record);
  void Save(MenuText& record) const;

  // The colour list's colour (0x00BBGGRR); a colour not in the list is
  // added as its own row.
  uint32_t SelectedColor() const;
  void SelectColor(uint32_t color);

  // OK: refuses an empty text.
  void Confirm();

  QLabel* imgTitle;
  QLabel* lblTitle;
  TPictureButton* btnClose;
  QPlainTextEdit* mmCaption;
  QLabel *lblFont, *lblColor, *lblSize, *lblTransparent;
  QComboBox* cmbFont;
  QComboBox* cmbColor;
  QSpinBox* seFontSz;
  TOrvoTrackBar* tbTransparent;
  QCheckBox *chkBold, *chkItalic, *chkUnderline, *chkStrikeOut;
  TPictureButton* btnOK;
  TPictureButton* btnCancel;

 private:
  void ApplyPreview();
};
