/*
 * Moves raw bytes, fixed-width integers and UTF-16 tags between memory and the stream, a 64-bit
 * value travelling as two dwords, low half first. An integer read that fails leaves its output as
 * it was. Only ReadTag rewinds, so after another failed read the caller has to seek back itself.
 */
#include "RecordFields.h"

#include <vector>

namespace timeline {

bool ReadBytes(CQVMemoryStream* s, void* dst, int n) {
  // A negative n would pass the bytes-left test, so it is refused first.
  if (n < 0 || BytesLeft(s) < n) return false;
  int got = 0;
  return n == 0 || (s->Read(dst, n, &got) && got == n);
}

bool ReadI32(CQVMemoryStream* s, int32_t& v) {
  int value = 0;
  if (BytesLeft(s) < 4 || !s->ReadDword(value)) return false;
  v = value;
  return true;
}

bool ReadU32(CQVMemoryStream* s, uint32_t& v) {
  int32_t value = 0;
  if (!ReadI32(s, value)) return false;
  v = static_cast<uint32_t>(value);
  return true;
}

bool ReadI64(CQVMemoryStream* s, int64_t& v) {
  uint32_t low = 0, high = 0;
  // Asking for all eight bytes up front keeps a cut-short value from using up its low half.
  if (BytesLeft(s) < 8 || !ReadU32(s, low) || !ReadU32(s, high)) return false;
  v = static_cast<int64_t>((uint64_t(high) << 32) | low);
  return true;
}

bool WriteI32(CQVMemoryStream* s, int32_t v) { return s->WriteDword(v); }

bool WriteI64(CQVMemoryStream* s, int64_t v) {
  const uint64_t u = static_cast<uint64_t>(v);
  return s->WriteDword(static_cast<int32_t>(u & 0xFFFFFFFFu)) && s->WriteDword(static_cast<int32_t>(u >> 32));
}

bool ReadTag(CQVMemoryStream* s, std::u16string_view tag) {
  const int start = s->Tell();
  const int n = static_cast<int>(tag.size() + 1) * 2;
  std::vector<unsigned char> bytes(static_cast<size_t>(n));
  bool same = ReadBytes(s, bytes.data(), n);
  // The loop runs to tag.size() inclusive to compare the NUL too, so a longer stored tag with the
  // same beginning does not match.
  for (size_t i = 0; same && i <= tag.size(); ++i) {
    const char16_t unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    same = unit == (i < tag.size() ? tag[i] : u'\0');
  }
  if (!same) s->Seek(start, QVSeekBegin);
  return same;
}

bool WriteTag(CQVMemoryStream* s, std::u16string_view tag) {
  std::vector<unsigned char> bytes;
  bytes.reserve((tag.size() + 1) * 2);
  for (char16_t unit : tag) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  bytes.insert(bytes.end(), {0, 0});
  return s->Write(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace timeline
