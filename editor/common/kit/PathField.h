#pragma once
// Path fields: a file or folder name set by the program is shown from its
// start (the drive and the first folders), not scrolled to its end the way
// a line edit leaves its cursor after a new text.
#include <QLineEdit>

namespace kit {

// Keeps every text the program sets into edit shown from its first
// character; what the user types keeps its cursor.
void ShowPathFromStart(QLineEdit* edit);

}  // namespace kit
