#pragma once
// The country table (TV standard per country) and the DVD menu language
// table, as exported data read through static members and their DM twins.
#include <cstdint>

#include "win32/wintypes.h"

struct tagTVStandard {
  const WCHAR* name;
  int32_t standard;  // DVDStandard
};

struct tagDVDLanguage {
  const WCHAR* name;
  const WCHAR* code;    // two upper-case letters
  const WCHAR* family;  // upper case; empty for the few rows without one
};

class QV_API CTVStandard {
 public:
  CTVStandard() = default;
  virtual ~CTVStandard();

  static int QV_STDCALL GetCountriesCount();
  // A row outside the table gives null, or -1 for the standard.
  static const WCHAR* QV_STDCALL GetCountriesName(int row);
  static int QV_STDCALL GetCountriesStandard(int row);

  static const tagTVStandard m_TVStandard[214];
};

class QV_API CDVDLanguage {
 public:
  CDVDLanguage() = default;
  virtual ~CDVDLanguage();

  static int QV_STDCALL GetDVDLauguageCount();
  static const WCHAR* QV_STDCALL GetDVDLanguageName(int row);
  static const WCHAR* QV_STDCALL GetDVDLanguageCodec(int row);
  static const WCHAR* QV_STDCALL GetDVDLanguageFamily(int row);
  // First row whose code equals code, ignoring case; -1 when none.
  static int QV_STDCALL IndexOfLanguageCodec(const WCHAR* code);

  static const tagDVDLanguage m_DVDLanguage[136];
};
