#pragma once
// INI files ("profile strings"). Section and key names compare without
// regard to ASCII letter case and are written as given ("[Record Setting]",
// "Default PXS Open Dir=..."); values are kept raw (only the blanks around
// them are dropped on reading). Files are UTF-8 without a byte order mark;
// numbers are written and read in the C locale.
//
// Every call opens the file, reads or writes, and closes it. A rewrite goes
// through a temporary file and a rename and keeps every other line byte for
// byte. A missing or damaged file reads as missing keys (lines that are
// neither a section nor a key are skipped); a file that exists but cannot be
// read is never replaced by a write. Each line holds one name or value: a
// section, key or value with a line break (CR or LF) is refused by every
// write (FALSE, the file untouched), so no text written can add a key or a
// section. Writes hold the file's StoreLock (resources.h) from the read
// to the rename, so writes of two programs to one file are never lost.
#include <string>
#include <string_view>
#include <vector>

#include "win32/wintypes.h"

// The value of key in section, or def (null: "") when either is missing.
// Copies at most size - 1 units and a NUL; returns the units copied. A null
// key lists the section's keys, a null section the file's sections, each
// NUL-terminated, the list ending in a second NUL.
QV_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size,
                                      LPCWSTR file);
// The value read as a decimal integer (leading blanks and sign allowed,
// reading stops at the first non-digit; no digits reads as 0), or def when
// the key is missing.
QV_API UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int def, LPCWSTR file);
// Sets the value (null value: deletes the key; null key: deletes the
// section). Makes the file when missing. FALSE when it cannot be written.
QV_API BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);

namespace win32 {

// False for a text the writes refuse as a name or value (it holds CR or
// LF); callers that store names from outside (file paths) skip those.
QV_API bool ProfileTextStorable(std::u16string_view text);

// The same operations on one file, named once (UTF-8 path).
class QV_API IniFile {
 public:
  explicit IniFile(std::string path);
  const std::string& FileName() const { return path_; }

  std::u16string ReadString(std::u16string_view section, std::u16string_view key, std::u16string_view def) const;
  int ReadInteger(std::u16string_view section, std::u16string_view key, int def) const;
  bool ReadBool(std::u16string_view section, std::u16string_view key, bool def) const;  // "0" false, other numbers true
  bool WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  bool WriteInteger(std::u16string_view section, std::u16string_view key, int value);
  bool WriteBool(std::u16string_view section, std::u16string_view key, bool value);  // "1" / "0"

  bool SectionExists(std::u16string_view section) const;
  bool ValueExists(std::u16string_view section, std::u16string_view key) const;
  std::vector<std::u16string> ReadSection(std::u16string_view section) const;  // its keys, in file order
  std::vector<std::u16string> ReadSections() const;
  bool DeleteKey(std::u16string_view section, std::u16string_view key);
  bool EraseSection(std::u16string_view section);

 private:
  std::string path_;
};

}  // namespace win32
