#pragma once
// Field-by-field reading and writing of the menu records (texts, frames,
// store items) and a reader that never reads past the bytes it was given.
#include <cstdint>
#include <string_view>

#include "DVDMenuTypes.h"
#include "QVMemoryStream.h"

namespace dvdmenu {

// Reads whole fields only: a field that does not fit in the bytes left
// fails and leaves the position where it was.
class RecordReader {
 public:
  explicit RecordReader(CQVMemoryStream* s) : s_(s) {}
  int64_t Left() const { return s_ ? int64_t(s_->GetLength()) - s_->Tell() : 0; }
  // count records of size bytes each still fit.
  bool Fits(int64_t count, int64_t size) const { return count >= 0 && count * size <= Left(); }
  bool Bytes(void* dst, int n);
  bool I32(int32_t& v) { return Bytes(&v, 4); }
  bool U32(uint32_t& v) { return Bytes(&v, 4); }
  bool F64(double& v) { return Bytes(&v, 8); }
  bool Flag(bool& v);
  // The tag with its NUL; letter case ignored when asked.
  bool Tag(std::u16string_view text, bool ignoreCase);
  // A 260-unit path field taken as stored, its last unit forced to NUL.
  bool Path(WCHAR (&path)[260]);

 private:
  CQVMemoryStream* s_;
};

void WriteTag(CQVMemoryStream* s, std::u16string_view text);
void WriteI32(CQVMemoryStream* s, int32_t v);
void WriteF64(CQVMemoryStream* s, double v);
void WriteFlag(CQVMemoryStream* s, bool v);
void WritePath(CQVMemoryStream* s, const WCHAR (&path)[260]);
void WriteRect(CQVMemoryStream* s, const SpumuxButton& r);
bool ReadRect(RecordReader& r, SpumuxButton& rect);

constexpr int kMenuTextBytes = 1120;
void WriteMenuText(CQVMemoryStream* s, const MenuText& text);
bool ReadMenuText(RecordReader& r, MenuText& text);

// Copies a string into a 260-unit field, zero-filling after its NUL; false
// (field unchanged) for null or 260 characters or more.
bool SetPathField(WCHAR (&field)[260], const WCHAR* value);

}  // namespace dvdmenu
