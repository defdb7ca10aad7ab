#pragma once
// Checked little-endian field I/O for the library's records. Every read
// checks the bytes left in the stream first, so a truncated record or an
// impossible length is refused before anything is allocated from it.
#include <cstdint>
#include <string>
#include <vector>

#include "QVMemoryStream.h"

namespace medialib {

inline int Remaining(CQVMemoryStream* s) { return s->GetLength() - s->Tell(); }

bool ReadExact(CQVMemoryStream* s, void* dst, int n);
bool WriteU16(CQVMemoryStream* s, uint16_t v);
bool WriteU32(CQVMemoryStream* s, uint32_t v);
bool WriteI64(CQVMemoryStream* s, int64_t v);
bool WriteF64(CQVMemoryStream* s, double v);
bool ReadU16(CQVMemoryStream* s, uint16_t& v);
bool ReadU32(CQVMemoryStream* s, uint32_t& v);
bool ReadI32(CQVMemoryStream* s, int32_t& v);
bool ReadI64(CQVMemoryStream* s, int64_t& v);
bool ReadF64(CQVMemoryStream* s, double& v);

// A tag is a UTF-16 text with its NUL. A mismatch steps the stream back to
// where the tag began.
bool WriteTag(CQVMemoryStream* s, std::u16string_view tag);
bool ReadTag(CQVMemoryStream* s, std::u16string_view tag);

// Optional text: uint32 byte length (characters + 1) x 2 with the NUL, or 0
// for none.
bool WriteText(CQVMemoryStream* s, const std::u16string* text);
bool ReadText(CQVMemoryStream* s, std::u16string& text, bool& present, int maxChars);

// int32 byte count, then the bytes.
bool WriteBlock(CQVMemoryStream* s, const std::vector<unsigned char>& bytes);
bool ReadBlock(CQVMemoryStream* s, std::vector<unsigned char>& bytes);

}  // namespace medialib
