#include "kit/PathField.h"

namespace kit {

void ShowPathFromStart(QLineEdit* edit) {
  // A new text, or the same one set again, puts the cursor at its end; the
  // user's own cursor is in a field with the focus or an edited text
  // (setText clears the modified flag, typing sets it).
  auto show = [edit] {
    if (!edit->hasFocus() && !edit->isModified() && edit->cursorPosition() != 0) edit->setCursorPosition(0);
  };
  QObject::connect(edit, &QLineEdit::cursorPositionChanged, edit, show);
  show();
}

}  // namespace kit
