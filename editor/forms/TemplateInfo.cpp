// The template information dialog.
#include "TemplateInfo.h"

#include <QFileInfo>

#include "kit/PathField.h"
#include "kit/Prompts.h"

TfrmTemplateInfo::TfrmTemplateInfo(QWidget* owner) : TSkinForm(owner, "frmTemplateInfo") {
  setWindowTitle("Template Information");
  resize(360, 150);
  setStyleSheet("TfrmTemplateInfo { background: #e8e8e8; }");
  setAutoFillBackground(true);
  title = MakeTitleBar(this, "Template  Information", 360);
  title.btnMin->hide();
  lblTemplateName = MakeLabel(this, "lblTemplateName", "Name:", 16, 48, 70);
  edtTemplateName = new QLineEdit(this);
  edtTemplateName->setObjectName("edtTemplateName");
  edtTemplateName->setGeometry(90, 46, 250, 22);
  lblIconFile = MakeLabel(this, "lblIconFile", "Icon File:", 16, 82, 70);
  beIconFile = new QLineEdit(this);
  beIconFile->setObjectName("beIconFile");
  kit::ShowPathFromStart(beIconFile);
  beIconFile->setGeometry(90, 80, 218, 22);
  btnIconFile = MakeButton(this, "btnIconFile", "ClipButton", 314, 78, "...");
  btnIconFile->setGeometry(312, 80, 28, 22);
  btnOK = MakeButton(this, "btnOK", "ClipButton", 260, 114, "OK");
  connect(btnIconFile, &QAbstractButton::clicked, this, [this] { ChooseIcon(); });
  connect(btnOK, &QAbstractButton::clicked, this, [this] { Confirm(); });
}

// Puts a default name for the mode into the field, replacing any earlier text. Confirm later tests
// the enabled state set here instead of Mode, so the two methods must agree on it.
void TfrmTemplateInfo::FormShow() {
  const bool motion = Mode == ModeMotion;
  edtTemplateName->setText(motion ? "Motion Name" : "Text Effect");
  lblIconFile->setEnabled(motion);
  beIconFile->setEnabled(motion);
  btnIconFile->setEnabled(motion);
}

void TfrmTemplateInfo::ChooseIcon() {
  QStringList paths;
  // The dialog opens beside the icon already entered; with an empty field the start folder is
  // empty too.
  const QString folder = beIconFile->text().isEmpty() ? QString() : QFileInfo(beIconFile->text()).absolutePath();
  if (kit::OpenFileDialog(this, "Icon File", "PNG Image(*.png)|*.png", folder, false, paths) && !paths.isEmpty())
    beIconFile->setText(paths.first());
}

// Checks the entries in order, and only SetModalResult ends the dialog. Each plain return leaves
// it open so that the user can correct the entry.
void TfrmTemplateInfo::Confirm() {
  if (edtTemplateName->text().isEmpty()) {
    kit::MessageBox(this, "The name of the effect cannot be left blank.", "Information", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // A disabled icon field means a text effect, for which the name is all that is needed.
  if (!beIconFile->isEnabled()) {
    SetModalResult(mrOk);
    return;
  }
  const QString icon = beIconFile->text();
  auto askDefault = [this] {
    return kit::MessageBox(this, "The file does not exist. Do you want use the default icon?", "Question",
                           MB_YESNO | MB_ICONQUESTION) == IDYES;
  };
  // Answering Yes accepts the dialog with the field still empty; No returns to it so that a file
  // can be chosen.
  if (icon.isEmpty()) {
    if (askDefault()) SetModalResult(mrOk);
    return;
  }
  // The ending is compared with case: "a.png" passes and "a.PNG" does not. It is tested before
  // existence, so a missing "a.jpg" gets this message and not the question about the default icon.
  if (!icon.endsWith(".png", Qt::CaseSensitive)) {
    kit::MessageBox(this, "Only images of PNG can be used as icons.", "Information", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // isFile is also false for a folder, so a directory named "x.png" is treated like a missing
  // file.
  if (!QFileInfo(icon).isFile()) {
    // A path naming no file gets the question its text speaks of; the
    // default icon then means no icon file at all.
    if (askDefault()) {
      // Cleared before the dialog ends, so that GetIconFile returns the same empty string as for a
      // field left blank.
      beIconFile->clear();
      SetModalResult(mrOk);
    }
    return;
  }
  SetModalResult(mrOk);
}
