/*
 * Converts between UTF-16 and UTF-8 and supplies the null-tolerant string helpers used with WCHAR
 * text. Both converters replace input they cannot decode with U+FFFD and carry on, so a conversion
 * yields text rather than an error. The pointer overloads turn null into an empty view or result
 * before the shared work.
 */
#include "win32/wstring.h"

#include <algorithm>

namespace win32 {

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Each half of a pair carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // lone surrogate
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string ToUtf8(const WCHAR* s) { return s ? ToUtf8(std::u16string_view(s)) : std::string(); }

std::u16string FromUtf8(std::string_view s) {
  std::u16string out;
  // One byte yields at most one UTF-16 unit, and four bytes yield two, so this reservation is
  // enough.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    uint32_t c = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b >> 5) == 0x6) {
      len = 2;
    } else if ((b >> 4) == 0xE) {
      len = 3;
    } else if ((b >> 3) == 0x1E) {
      len = 4;
    }
    if (len > 1) {
      if (i + len > s.size()) {
        // A sequence cut off by the end of input gives up one byte at a time, so a final E2 82
        // becomes two U+FFFD.
        len = 1;
      } else {
        c = b & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
          const auto t = static_cast<unsigned char>(s[i + k]);
          if ((t & 0xC0) != 0x80) {
            c = 0xFFFD;
            // Skip only the bytes that matched; the one that broke the sequence is read again as a
            // new start. E2 82 41 becomes U+FFFD and then A.
            len = k;
            break;
          }
          c = (c << 6) | (t & 0x3F);
        }
      }
    }
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
    }
    i += len;
  }
  return out;
}

size_t StrLen(const WCHAR* s) { return s ? std::char_traits<char16_t>::length(s) : 0; }

// cap counts the terminator, so at most cap - 1 units are copied and the result is always
// terminated unless dst is null or cap is 0. Returns the units copied, without the terminator.
size_t StrCopy(WCHAR* dst, size_t cap, std::u16string_view src) {
  if (!dst || cap == 0) return 0;
  const size_t n = std::min(cap - 1, src.size());
  std::copy_n(src.data(), n, dst);
  dst[n] = 0;
  return n;
}

size_t StrCopy(WCHAR* dst, size_t cap, const WCHAR* src) {
  return StrCopy(dst, cap, src ? std::u16string_view(src) : std::u16string_view());
}

int StrCompare(const WCHAR* a, const WCHAR* b) {
  const std::u16string_view x = a ? a : u"", y = b ? b : u"";
  const int c = x.compare(y);
  // compare promises only a sign, so it is reduced to -1, 0 or 1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Folds only A to Z, so accented letters still differ by case. When one string is a prefix of the
// other, the shorter sorts first.
int StrCompareNoCase(std::u16string_view a, std::u16string_view b) {
  auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = lower(a[i]), y = lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace win32
