/*
 * Turns numbers, UTF-16 texts and byte blocks into little-endian stream bytes and back, whatever
 * the machine's own byte order. Numbers pass through WriteLE and ReadLE, signed and floating ones
 * as unsigned bits of the same width. A typed read that fails leaves the caller's value as it was,
 * but only ReadTag also steps the stream back.
 */
#include "RecordIO.h"

#include <cstring>

namespace medialib {

namespace {
template <typename T>
bool WriteLE(CQVMemoryStream* s, T v) {
  unsigned char b[sizeof(T)];
  // Lowest byte first: a 16-bit 0x1234 is written as 34 12.
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(uint64_t(v) >> (8 * i));
  return s->Write(b, sizeof(T));
}

template <typename T>
bool ReadLE(CQVMemoryStream* s, T& v) {
  unsigned char b[sizeof(T)];
  if (!ReadExact(s, b, sizeof(T))) return false;
  uint64_t u = 0;
  for (size_t i = 0; i < sizeof(T); ++i) u |= uint64_t(b[i]) << (8 * i);
  v = static_cast<T>(u);
  return true;
}
}  // namespace

bool ReadExact(CQVMemoryStream* s, void* dst, int n) {
  if (n < 0 || Remaining(s) < n) return false;
  if (n == 0) return true;
  int got = 0;
  // A read that succeeds but delivers fewer bytes than asked counts as a failure too.
  return s->Read(dst, n, &got) && got == n;
}

bool WriteU16(CQVMemoryStream* s, uint16_t v) { return WriteLE(s, v); }
bool WriteU32(CQVMemoryStream* s, uint32_t v) { return WriteLE(s, v); }
bool WriteI64(CQVMemoryStream* s, int64_t v) { return WriteLE(s, uint64_t(v)); }
bool WriteF64(CQVMemoryStream* s, double v) {
  uint64_t u;
  // Copies the bit pattern, so every double, NaN included, keeps its exact bits.
  std::memcpy(&u, &v, sizeof u);
  return WriteLE(s, u);
}
bool ReadU16(CQVMemoryStream* s, uint16_t& v) { return ReadLE(s, v); }
bool ReadU32(CQVMemoryStream* s, uint32_t& v) { return ReadLE(s, v); }
bool ReadI32(CQVMemoryStream* s, int32_t& v) {
  uint32_t u;
  if (!ReadLE(s, u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}
bool ReadI64(CQVMemoryStream* s, int64_t& v) {
  uint64_t u;
  if (!ReadLE(s, u)) return false;
  v = static_cast<int64_t>(u);
  return true;
}
bool ReadF64(CQVMemoryStream* s, double& v) {
  uint64_t u;
  if (!ReadLE(s, u)) return false;
  std::memcpy(&v, &u, sizeof v);
  return true;
}

bool WriteTag(CQVMemoryStream* s, std::u16string_view tag) {
  for (char16_t c : tag)
    if (!WriteLE(s, uint16_t(c))) return false;
  return WriteLE(s, uint16_t(0));
}

bool ReadTag(CQVMemoryStream* s, std::u16string_view tag) {
  const int start = s->Tell();
  bool ok = true;
  // Runs one step past the tag to check the NUL as well, so the tag "AB" does not match a stored
  // "ABC".
  for (size_t i = 0; i <= tag.size() && ok; ++i) {
    uint16_t c = 0;
    ok = ReadLE(s, c) && c == (i < tag.size() ? uint16_t(tag[i]) : 0);
  }
  if (!ok) s->Seek(start, QVSeekBegin);
  return ok;
}

bool WriteText(CQVMemoryStream* s, const std::u16string* text) {
  // No text is a length of 0, while an empty text is a length of 2 and a lone NUL, so ReadText can
  // tell them apart.
  if (!text) return WriteU32(s, 0);
  if (!WriteU32(s, static_cast<uint32_t>((text->size() + 1) * 2))) return false;
  return WriteTag(s, *text);
}

bool ReadText(CQVMemoryStream* s, std::u16string& text, bool& present, int maxChars) {
  uint32_t bytes = 0;
  if (!ReadU32(s, bytes)) return false;
  if (bytes == 0) {
    text.clear();
    present = false;
    return true;
  }
  // Checked before the string is allocated. With maxChars 3 the limit is (3 + 1) x 2 = 8 bytes.
  if (bytes % 2 || bytes > uint32_t(maxChars + 1) * 2 || int64_t(bytes) > Remaining(s)) return false;
  std::u16string t(bytes / 2, u'\0');
  for (auto& c : t) {
    uint16_t u = 0;
    if (!ReadLE(s, u)) return false;
    c = char16_t(u);
  }
  // The one NUL must be the last unit; a missing or an embedded one refuses the text.
  if (t.back() != u'\0') return false;
  t.pop_back();
  if (t.find(u'\0') != std::u16string::npos) return false;
  text = std::move(t);
  present = true;
  return true;
}

bool WriteBlock(CQVMemoryStream* s, const std::vector<unsigned char>& bytes) {
  if (!WriteU32(s, static_cast<uint32_t>(bytes.size()))) return false;
  return bytes.empty() || s->Write(bytes.data(), static_cast<int>(bytes.size()));
}

bool ReadBlock(CQVMemoryStream* s, std::vector<unsigned char>& bytes) {
  int32_t n = 0;
  // A negative count is refused before the cast to size_t would make it huge.
  if (!ReadI32(s, n) || n < 0 || n > Remaining(s)) return false;
  std::vector<unsigned char> b(static_cast<size_t>(n));
  if (!ReadExact(s, b.data(), n)) return false;
  bytes = std::move(b);
  return true;
}

}  // namespace medialib
