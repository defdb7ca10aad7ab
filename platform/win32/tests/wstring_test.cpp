/*
 * Checks UTF-8 conversion both ways, bounded copying and case-blind comparison.
 */
#include <gtest/gtest.h>

#include "win32/wstring.h"

TEST(WString, Utf8RoundTripsIncludingSurrogatePairs) {
  const std::u16string s = u"Caf\u00e9 \u65e5\u672c \U0001F600/x";
  EXPECT_EQ(win32::ToUtf8(s), "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80/x");
  EXPECT_EQ(win32::FromUtf8(win32::ToUtf8(s)), s);
  EXPECT_EQ(win32::ToUtf8(static_cast<const WCHAR*>(nullptr)), "");
  // Broken input never reads past the end and yields replacement characters.
  EXPECT_EQ(win32::FromUtf8("a\xe6\x97"), u"a\uFFFD\uFFFD");
}

TEST(WString, CopyTruncatesAndTerminates) {
  WCHAR buf[4];
  // Four units hold three characters and the NUL, which the result leaves out.
  EXPECT_EQ(win32::StrCopy(buf, 4, u"abcdef"), 3u);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(win32::StrCompareNoCase(u"Record Setting", u"record setting"), 0);
}
