#include "kit/PathField.h"

namespace kit {

void ShowPathFromStart(QLineEdit* edit) {
  // setText clears the modified flag, typing sets it.
  auto show = [edit] {
    if (!edit->isModified()) edit->setCursorPosition(0);
  };
  QObject::connect(edit, &QLineEdit::textChanged, edit, show);
  show();
}

}  // namespace kit
