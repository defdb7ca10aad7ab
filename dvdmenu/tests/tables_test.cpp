/*
 * Checks the country and language tables through their classes and through the DM functions that
 * give out the same rows. Rows are addressed by position, so totals and some fixed rows are
 * pinned: a row inserted or moved would shift the numbers behind it. Outside a table, names and
 * codes come back null, while a standard or a failed code lookup comes back as -1.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "DVDTables.h"
#include "QVDVDMenu.h"
#include "win32/wstring.h"

namespace {

// Null becomes visible text instead of a crash. It is also not empty, so the rows without a
// language family must return an empty string, not null.
std::string U8(const WCHAR* s) { return s ? win32::ToUtf8(s) : "(null)"; }

TEST(Tables, CountryStandards) {
  ASSERT_EQ(CTVStandard::GetCountriesCount(), 214);
  int counts[3] = {};
  for (int row = 0; row < 214; ++row) {
    const int standard = CTVStandard::GetCountriesStandard(row);
    ASSERT_TRUE(standard >= 0 && standard <= 2) << row;
    ++counts[standard];
    EXPECT_EQ(DMGetCountriesNorm(row), standard);
    // Compares addresses, not text: both calls must hand out the same string.
    EXPECT_EQ(DMGetCountriesName(row), CTVStandard::GetCountriesName(row));
  }
  EXPECT_EQ(counts[0], 117);
  EXPECT_EQ(counts[1], 57);
  EXPECT_EQ(counts[2], 40);
  EXPECT_EQ(U8(CTVStandard::GetCountriesName(199)), "United Kingdom");
  EXPECT_EQ(CTVStandard::GetCountriesStandard(199), 1);
  EXPECT_EQ(CTVStandard::GetCountriesStandard(200), 0);
  EXPECT_EQ(CTVStandard::GetCountriesStandard(134), 0);
  EXPECT_EQ(CTVStandard::GetCountriesStandard(197), 1);
  EXPECT_EQ(U8(CTVStandard::GetCountriesName(213)), "Zimbabwe");
  EXPECT_EQ(CTVStandard::GetCountriesName(214), nullptr);
  EXPECT_EQ(CTVStandard::GetCountriesName(-1), nullptr);
  EXPECT_EQ(CTVStandard::GetCountriesStandard(214), -1);
}

TEST(Tables, Languages) {
  ASSERT_EQ(CDVDLanguage::GetDVDLauguageCount(), 136);
  ASSERT_EQ(DMGetDVDLanguageCount(), 136);
  std::set<std::string> codes;
  for (int row = 0; row < 136; ++row) {
    const std::string code = U8(CDVDLanguage::GetDVDLanguageCodec(row));
    ASSERT_EQ(code.size(), 2u) << row;
    EXPECT_TRUE(std::isupper(code[0]) && std::isupper(code[1])) << code;
    codes.insert(code);
    // The lookup must lead back to the same row, which a repeated code would prevent.
    EXPECT_EQ(CDVDLanguage::IndexOfLanguageCodec(CDVDLanguage::GetDVDLanguageCodec(row)), row);
    const bool familyless = row == 16 || row == 78 || row == 79;
    EXPECT_EQ(U8(DMGetDVDLanguageFamily(row)).empty(), familyless) << row;
  }
  EXPECT_EQ(codes.size(), 136u);
  EXPECT_EQ(U8(DMGetDVDLanguageName(93)), "Samoan");
  EXPECT_EQ(U8(DMGetDVDLanguageCodec(93)), "SM");
  EXPECT_EQ(U8(DMGetDVDLanguageFamily(93)), "OCEANIC/INDONESIAN");
  EXPECT_EQ(U8(DMGetDVDLanguageName(13)), "Bengali;Bangla");
  // IW, IN and JI are the older ISO 639 codes for Hebrew, Indonesian and Yiddish; changing them to
  // HE, ID and YI breaks lookups by these codes.
  for (auto [row, code] : {std::pair{45, "IW"}, {49, "IN"}, {133, "JI"}, {77, "MO"}, {98, "SH"}, {29, "EN"}})
    EXPECT_EQ(U8(DMGetDVDLanguageCodec(row)), code);
  const struct {
    const char16_t* code;
    int row;
  } lookups[] = {{u"en", 29}, {u"SM", 93}, {u"sm", 93}, {u"XX", -1}, {u"", -1}, {u"ENG", -1}};
  for (const auto& l : lookups) EXPECT_EQ(CDVDLanguage::IndexOfLanguageCodec(l.code), l.row);
  EXPECT_EQ(CDVDLanguage::IndexOfLanguageCodec(nullptr), -1);
  EXPECT_EQ(DMGetDVDLanguageName(136), nullptr);
  EXPECT_EQ(DMGetDVDLanguageCodec(-1), nullptr);
}

}  // namespace
