#pragma once
// Times (100-ns units) as texts and back. Accuracy 0 gives "hh:mm:ss",
// 1 "hh:mm:ss.t" (tenths), 2 "hh:mm:ss.mmm" (milliseconds); the time is cut
// to that unit. Characters 2 and 5 are ':' and 8 is '.', all others digits.
// Negative times show as 0; times beyond 99:59:59.999 as that.
#include <cstdint>

#include "win32/wintypes.h"

// Writes the text and its NUL into buffer (length characters of room);
// returns the characters written, 0 when it does not fit or for another
// accuracy.
QV_EXTERN_C QV_API int QV_STDCALL TimeToBCDString(int64_t time, WCHAR* buffer, int length, int accuracy);
// Reads a text of that form from the first length characters of text; -1
// when it is not one.
QV_EXTERN_C QV_API int64_t QV_STDCALL BCDStringToTime(const WCHAR* text, int length, int accuracy);
