#pragma once
// Asks for the name (and, for motion templates, the icon file) of a
// template about to be saved.
#include <QLabel>
#include <QLineEdit>

#include "ClipDialogs.h"

class TfrmTemplateInfo : public TSkinForm {
 public:
  enum { ModeMotion = 0, ModeTextEffect = 1 };
  explicit TfrmTemplateInfo(QWidget *owner);

  // Set before ShowModal.
  int Mode = ModeTextEffect;
  QString GetTemplateName() const { return edtTemplateName->text(); }
  QString GetIconFile() const { return beIconFile->text(); }

  TitleBar title;
  QLabel *lblTemplateName, *lblIconFile;
  QLineEdit *edtTemplateName, *beIconFile;
  TPictureButton *btnIconFile, *btnOK;

 protected:
  void FormShow() override;

 private:
  void ChooseIcon();
  void Confirm();
};
