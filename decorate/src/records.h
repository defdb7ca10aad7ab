#pragma once
// Checked little-endian fields of the decoration records. Reads check the
// bytes left first, so a cut-off or impossible record is refused before
// anything is taken from it.
#include <cstdint>
#include <string>

#include "OrvoTypes.h"
#include "QVMemoryStream.h"

namespace decorate {

// UTF-16 tags with their NUL. A tag that does not match (or is cut off)
// steps the stream back over what was read.
bool WriteTag(CQVMemoryStream* s, std::u16string_view tag);
bool ReadTag(CQVMemoryStream* s, std::u16string_view tag);

bool WriteU32(CQVMemoryStream* s, uint32_t v);
bool ReadU32(CQVMemoryStream* s, uint32_t& v);
bool ReadI32(CQVMemoryStream* s, int32_t& v);

// x, y, width, height as four doubles.
bool WriteRect(CQVMemoryStream* s, const OrvoClipRect& r);
bool ReadRect(CQVMemoryStream* s, OrvoClipRect& r);
// Finite, and no field beyond 100 frames (10000 %) either way.
bool RectIsSound(const OrvoClipRect& r);
constexpr double kMaxRectFraction = 100.0;

// A name as uint32 byte length (characters + 1) x 2 and the UTF-16 text
// with its NUL. Reading refuses an odd length, one below 2 or above 520
// bytes, or one running past the record; the last unit read is forced to
// NUL.
constexpr uint32_t kMaxNameBytes = 520;
bool WriteName(CQVMemoryStream* s, const char16_t* name);
bool ReadName(CQVMemoryStream* s, std::u16string& name);

}  // namespace decorate
