/*
 * Reads and writes the basic fields of decoration records: tags, integers, doubles, rectangles and
 * names. Fixed-size reads go through ReadExact, which measures the bytes left first. Only ReadTag
 * rewinds after a failure; the other readers may leave the stream partway, so the caller has to
 * restore the position.
 */
#include "records.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace decorate {
namespace {

int Remaining(CQVMemoryStream* s) { return s->GetLength() - s->Tell(); }

bool ReadExact(CQVMemoryStream* s, void* dst, int n) {
  if (n < 0 || Remaining(s) < n) return false;
  int got = 0;
  return n == 0 || (s->Read(dst, n, &got) && got == n);
}

bool WriteF64(CQVMemoryStream* s, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  unsigned char b[8];
  // Shifting instead of copying the memory fixes the byte order, lowest byte first, on any
  // machine; ReadF64 builds the number from the top byte down.
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(bits >> (8 * i));
  return s->Write(b, 8);
}

bool ReadF64(CQVMemoryStream* s, double& v) {
  unsigned char b[8];
  if (!ReadExact(s, b, 8)) return false;
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
  std::memcpy(&v, &bits, 8);
  return true;
}

}  // namespace

bool WriteTag(CQVMemoryStream* s, std::u16string_view tag) {
  for (char16_t c : tag)
    if (!s->WriteWord(static_cast<short>(c))) return false;
  return s->WriteWord(0);
}

bool ReadTag(CQVMemoryStream* s, std::u16string_view tag) {
  const int n = static_cast<int>(tag.size() + 1) * 2;
  std::vector<unsigned char> bytes(n);
  int got = 0;
  // May read fewer than n bytes near the end; got then differs from n, which counts as a mismatch.
  if (Remaining(s) > 0) s->Read(bytes.data(), n, &got);
  bool same = got == n;
  for (size_t i = 0; same && i <= tag.size(); ++i) {
    const char16_t c = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    // The NUL is compared too, so a stored tag that merely begins with the wanted text does not
    // match.
    same = c == (i < tag.size() ? tag[i] : u'\0');
  }
  if (!same) s->Seek(-got, QVSeekCurrent);
  return same;
}

bool WriteU32(CQVMemoryStream* s, uint32_t v) { return s->WriteDword(static_cast<int>(v)); }

bool ReadU32(CQVMemoryStream* s, uint32_t& v) {
  unsigned char b[4];
  if (!ReadExact(s, b, 4)) return false;
  v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  return true;
}

bool ReadI32(CQVMemoryStream* s, int32_t& v) {
  uint32_t u;
  if (!ReadU32(s, u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}

bool WriteRect(CQVMemoryStream* s, const OrvoClipRect& r) {
  return WriteF64(s, r.x) && WriteF64(s, r.y) && WriteF64(s, r.width) && WriteF64(s, r.height);
}

bool ReadRect(CQVMemoryStream* s, OrvoClipRect& r) {
  return ReadF64(s, r.x) && ReadF64(s, r.y) && ReadF64(s, r.width) && ReadF64(s, r.height);
}

bool RectIsSound(const OrvoClipRect& r) {
  // Infinity and NaN are caught by isfinite; the NaN would otherwise pass, as its comparison with
  // the limit is false.
  for (double v : {r.x, r.y, r.width, r.height})
    if (!std::isfinite(v) || std::fabs(v) > kMaxRectFraction) return false;
  return true;
}

bool WriteName(CQVMemoryStream* s, const char16_t* name) {
  // A null name is written like an empty one: length 2 and a single NUL. "ab" gives length 6.
  const std::u16string_view text = name ? name : u"";
  if (!WriteU32(s, static_cast<uint32_t>((text.size() + 1) * 2))) return false;
  return WriteTag(s, text);
}

bool ReadName(CQVMemoryStream* s, std::u16string& name) {
  uint32_t bytes = 0;
  // The length is checked before the buffer is allocated, so a damaged count cannot ask for a huge
  // one. 520 bytes hold 259 characters and the NUL.
  if (!ReadU32(s, bytes) || bytes < 2 || bytes % 2 != 0 || bytes > kMaxNameBytes ||
      bytes > static_cast<uint32_t>(Remaining(s)))
    return false;
  std::vector<unsigned char> raw(bytes);
  if (!ReadExact(s, raw.data(), static_cast<int>(bytes))) return false;
  std::u16string text(bytes / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
  text.back() = u'\0';
  name.assign(text.c_str());  // up to the first NUL
  return true;
}

}  // namespace decorate
