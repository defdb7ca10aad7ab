#pragma once
// Field I/O of the timeline's records, little-endian through the memory
// stream's own dword and byte operations. Every read checks the bytes left
// first, so a record cut short fails without reading past its end.
#include <cstdint>
#include <string_view>

#include "QVMemoryStream.h"

namespace timeline {

inline int BytesLeft(CQVMemoryStream* s) { return s->GetLength() - s->Tell(); }

bool ReadBytes(CQVMemoryStream* s, void* dst, int n);
bool ReadI32(CQVMemoryStream* s, int32_t& v);
bool ReadU32(CQVMemoryStream* s, uint32_t& v);
bool ReadI64(CQVMemoryStream* s, int64_t& v);
bool WriteI32(CQVMemoryStream* s, int32_t v);
bool WriteI64(CQVMemoryStream* s, int64_t v);

// A tag: UTF-16 units with their NUL, compared exactly (letter case
// included). A mismatch or a short read leaves the stream where it was.
bool ReadTag(CQVMemoryStream* s, std::u16string_view tag);
bool WriteTag(CQVMemoryStream* s, std::u16string_view tag);

}  // namespace timeline
