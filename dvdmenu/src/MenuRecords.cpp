/*
 * Moves the fixed-layout parts of menu records between memory and a CQVMemoryStream. Reads go
 * through RecordReader, which checks a field against the bytes left before it touches the stream,
 * while the Write functions put out the same fields in the same order with no marks between them.
 * A writer and its reader must therefore change together, or the fields that follow are read from
 * the wrong place.
 */
#include "MenuRecords.h"

#include <cstring>

#include "win32/wstring.h"

namespace dvdmenu {

namespace {
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
}  // namespace

bool RecordReader::Bytes(void* dst, int n) {
  if (!s_ || n < 0 || n > Left()) return false;
  if (n == 0) return true;
  int got = 0;
  return s_->Read(dst, n, &got) && got == n;
}

bool RecordReader::Flag(bool& v) {
  unsigned char b = 0;
  if (!Bytes(&b, 1)) return false;
  v = b != 0;
  return true;
}

bool RecordReader::Tag(std::u16string_view text, bool ignoreCase) {
  // The NUL counts as part of the tag: "Play List" has 9 characters, so n is 10 and 20 bytes must
  // be left.
  const int n = int(text.size()) + 1;
  if (n * 2 > Left()) return false;
  const int start = s_->Tell();
  bool same = true;
  for (int i = 0; i < n; ++i) {
    char16_t c = 0;
    Bytes(&c, 2);
    const char16_t want = i < n - 1 ? text[i] : u'\0';
    if (ignoreCase ? Upper(c) != Upper(want) : c != want) same = false;
  }
  if (!same) s_->Seek(start, QVSeekBegin);
  return same;
}

bool RecordReader::Path(WCHAR (&path)[260]) {
  WCHAR field[260];
  if (!Bytes(field, sizeof field)) return false;
  field[259] = 0;
  std::memcpy(path, field, sizeof field);
  return true;
}

void WriteTag(CQVMemoryStream* s, std::u16string_view text) {
  s->Write(text.data(), int(text.size() * 2));
  const char16_t nul = 0;
  s->Write(&nul, 2);
}

void WriteI32(CQVMemoryStream* s, int32_t v) { s->Write(&v, 4); }
void WriteF64(CQVMemoryStream* s, double v) { s->Write(&v, 8); }
void WriteFlag(CQVMemoryStream* s, bool v) { s->WriteByte(v ? 1 : 0); }
void WritePath(CQVMemoryStream* s, const WCHAR (&path)[260]) { s->Write(path, sizeof path); }

void WriteRect(CQVMemoryStream* s, const SpumuxButton& r) {
  WriteI32(s, r.x);
  WriteI32(s, r.y);
  WriteI32(s, r.width);
  WriteI32(s, r.height);
}

bool ReadRect(RecordReader& r, SpumuxButton& rect) {
  return r.I32(rect.x) && r.I32(rect.y) && r.I32(rect.width) && r.I32(rect.height);
}

void WriteMenuText(CQVMemoryStream* s, const MenuText& text) {
  s->Write(text.caption, sizeof text.caption);
  s->Write(text.font.face, sizeof text.font.face);
  WriteI32(s, text.font.size);
  WriteI32(s, int32_t(text.font.color));
  WriteI32(s, text.font.style);
  WriteI32(s, text.font.reserved);
  WriteF64(s, text.pos.x);
  WriteF64(s, text.pos.y);
}

bool ReadMenuText(RecordReader& r, MenuText& text) {
  // The whole 1120 bytes are checked at once: 512 and 32 two-byte units make 1024 + 64, four
  // integers 16 and two doubles 16. The reads below then stay within the stream without a test of
  // their own.
  if (!r.Fits(1, kMenuTextBytes)) return false;
  MenuText t{};
  r.Bytes(t.caption, sizeof t.caption);
  r.Bytes(t.font.face, sizeof t.font.face);
  r.I32(t.font.size);
  r.U32(t.font.color);
  r.I32(t.font.style);
  r.I32(t.font.reserved);
  r.F64(t.pos.x);
  r.F64(t.pos.y);
  t.caption[511] = 0;
  t.font.face[31] = 0;
  text = t;
  return true;
}

bool SetPathField(WCHAR (&field)[260], const WCHAR* value) {
  if (!value) return false;
  const size_t n = win32::StrLen(value);
  // 259 characters is the longest value that still leaves a unit for the NUL.
  if (n >= 260) return false;
  std::memset(field, 0, sizeof field);
  std::memcpy(field, value, n * 2);
  return true;
}

}  // namespace dvdmenu
