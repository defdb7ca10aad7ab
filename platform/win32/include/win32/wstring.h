#pragma once
// UTF-16 strings and their conversion to UTF-8 at the operating system
// boundary (file names, Qt strings, logs).
#include <string>
#include <string_view>

#include "win32/wintypes.h"

namespace win32 {

QV_API std::string ToUtf8(std::u16string_view s);
QV_API std::string ToUtf8(const WCHAR* s);  // null gives ""
QV_API std::u16string FromUtf8(std::string_view s);

// Length of a NUL-terminated UTF-16 string; null counts as 0.
QV_API size_t StrLen(const WCHAR* s);
// Copies at most cap - 1 units and always terminates (when cap > 0).
// Returns the number of units copied.
QV_API size_t StrCopy(WCHAR* dst, size_t cap, const WCHAR* src);
QV_API size_t StrCopy(WCHAR* dst, size_t cap, std::u16string_view src);
QV_API int StrCompare(const WCHAR* a, const WCHAR* b);
// Case-insensitive over ASCII letters, as section and key names need.
QV_API int StrCompareNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace win32
