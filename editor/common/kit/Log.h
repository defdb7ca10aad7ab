#pragma once
// The programs' log lines: WriteLog adds the level prefix and hands the line
// to the logging layer, which writes into kit::LogFolder().
#include <QString>

enum TLogLevel { llInfo = 0, llWarning = 1, llError = 2 };

// level 0 "Info: ", 1 "Warning: ", 2 "Error: ", anything else "Info: ".
void WriteLog(const QString& text, int level = llInfo);

namespace kit {
// Opens the log in kit::LogFolder(); false when it cannot be opened.
bool OpenLog();
void CloseLog();
}  // namespace kit
