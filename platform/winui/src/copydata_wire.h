#pragma once
// The bytes of one WM_COPYDATA between programs, little-endian.
//   request: u32 magic "QVCD", u32 version 1, u64 tag, u32 size, u32 0,
//            then size bytes
//   answer:  u32 magic "QVCR", u32 0, i64 the receiver's result
// The receiver closes the connection without an answer when it refuses the
// message (another user, a bad header, a size above the cap, too slow).
#include <cstdint>
#include <cstring>

namespace winui::wire {

constexpr uint32_t kRequestMagic = 0x44435651;  // "QVCD"
constexpr uint32_t kAnswerMagic = 0x52435651;   // "QVCR"
constexpr uint32_t kVersion = 1;
constexpr size_t kRequestHeaderSize = 24;
constexpr size_t kAnswerSize = 16;

inline void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void Put64(unsigned char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline uint32_t Get32(const unsigned char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}
inline uint64_t Get64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

inline void PutRequestHeader(unsigned char* p, uint64_t tag, uint32_t size) {
  Put32(p, kRequestMagic);
  Put32(p + 4, kVersion);
  Put64(p + 8, tag);
  Put32(p + 16, size);
  Put32(p + 20, 0);
}

}  // namespace winui::wire
