#pragma once
// Names and labels the burner library makes: the new names of colliding
// image entries and the speed labels of a drive.
#include <ctime>
#include <string>
#include <vector>

#include "win32/wintypes.h"

namespace burner {

// An ISO 9660 name made unique with a counter: REPORT.TXT;1 and 1 give
// REPORT1.TXT;1; a name part longer than 8 is cut to 7.
QV_API std::string RenameIso9660(std::string name, int counter);
// A Joliet name made unique with the local time when: Holiday.jpg gives
// Holiday_Wed_Dec_16_06_44_05_2026_.jpg.
QV_API std::u16string RenameJoliet(std::u16string name, time_t when);

// The speed labels discovery found for burner index (write or read), in
// the order found; empty for an index outside the list.
QV_API std::vector<std::string> BurnerSpeedLabels(int index, bool write);

}  // namespace burner
