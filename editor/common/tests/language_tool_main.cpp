// A table tool as the programs have one: builds the kit's sample form and
// writes its texts into bin/Language/kit_check.blf at build time.
#include <QLabel>

#include "kit/MultiLanguage.h"
#include "kit/PictureButton.h"
#include "kit/SkinForm.h"

namespace {
QWidget* MakeSample() {
  auto* form = new TSkinForm(nullptr, "frmKitSample");
  form->setWindowTitle("Kit sample");
  auto* ok = new TPictureButton(form, "btnOK");
  ok->SetCaption("OK");
  ok->setToolTip("Close the window");
  auto* frame = new TKitFrame(form, "FraInner");
  auto* note = new QLabel("Note", frame);
  note->setObjectName("lblNote");
  return form;
}
}  // namespace

int main(int argc, char** argv) { return kit::LanguageTableMain(argc, argv, {&MakeSample, &MakeSample}); }
