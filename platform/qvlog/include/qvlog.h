#pragma once
// The logging layer: timestamped lines in the program's log folder.
// Libraries write narrow printf-style lines; the programs open and close
// the log and write wide lines. Thread-safe. Never log a secret.
#include <functional>
#include <string>

#include "win32/wintypes.h"

// printf-style, with %ls taking a UTF-16 string (WCHAR*) and %I64d/%I64u a
// 64-bit integer; %n is ignored.
QV_EXTERN_C QV_API void QV_STDCALL OrvoPrintfTextA(const char* format, ...);
// Opens logging into folder (created when missing); 1 on success.
QV_EXTERN_C QV_API int QV_STDCALL InitializeOrvoLog(const WCHAR* folder);
QV_EXTERN_C QV_API void QV_STDCALL OrvoLogTextW(const WCHAR* line);
QV_EXTERN_C QV_API void QV_STDCALL DeInitializeOrvoLog();

namespace qvlog {
// Sees every line as written (without the timestamp), for tests and for a
// program that shows its log; an empty function removes the sink.
QV_API void SetLineSink(std::function<void(const std::string&)> sink);
// Path of the open log file, empty when none is open.
QV_API std::string CurrentLogFile();

// Something the user must be told, not only the log (a damaged store set
// aside): logged (line breaks as blanks), and handed to the notice sink,
// through which a program shows it in a message box. Without a sink it is only logged. The sink
// may be called on any thread.
QV_API void TellUser(const std::string& text);
QV_API void SetNoticeSink(std::function<void(const std::string& text)> sink);
}  // namespace qvlog
