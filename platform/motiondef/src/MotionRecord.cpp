// Record fields of the motion and style libraries.
#include "MotionRecord.h"

#include <cstring>

namespace motiondef {

namespace {
// Little-endian bytes of an unsigned value, and back.
template <typename U>
void Encode(U v, unsigned char* b) {
  // Shifting the value, not copying its memory, makes the stored order the same on every machine:
  // 0x01020304 is stored as 04 03 02 01.
  for (size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}
template <typename U>
U Decode(const unsigned char* b) {
  // Each byte is widened to U before the shift, so the upper bytes of a 64-bit value are not lost.
  U v = 0;
  for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(b[i]) << (8 * i);
  return v;
}
}  // namespace

// Failure is sticky: once ok_ is false nothing more is written, so a long chain of calls needs one
// check at its end. A short write counts as failure, while n of zero or less changes nothing,
// which lets an empty block pass.
RecordWriter& RecordWriter::Bytes(const void* data, int n) {
  int put = 0;
  if (ok_ && n > 0) ok_ = s_->Write(data, n, &put) && put == n;
  return *this;
}

RecordWriter& RecordWriter::U32(uint32_t v) {
  unsigned char b[4];
  Encode(v, b);
  return Bytes(b, 4);
}

RecordWriter& RecordWriter::I64(int64_t v) {
  unsigned char b[8];
  Encode(static_cast<uint64_t>(v), b);
  return Bytes(b, 8);
}

// The bit pattern is stored, not a rounded text form, so a value reads back exactly.
RecordWriter& RecordWriter::F64(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  return I64(static_cast<int64_t>(u));
}

// No length is written, just the units and a zero unit, so the reader has to know which tag it
// expects.
RecordWriter& RecordWriter::Tag(std::u16string_view tag) {
  for (char16_t c : tag) {
    unsigned char b[2];
    Encode(static_cast<uint16_t>(c), b);
    Bytes(b, 2);
  }
  const unsigned char nul[2] = {0, 0};
  return Bytes(nul, 2);
}

// The count is in UTF-16 units, not bytes; the reader doubles it to get the byte length.
RecordWriter& RecordWriter::Text(std::u16string_view text) {
  U32(static_cast<uint32_t>(text.size()));
  for (char16_t c : text) {
    unsigned char b[2];
    Encode(static_cast<uint16_t>(c), b);
    Bytes(b, 2);
  }
  return *this;
}

RecordWriter& RecordWriter::Block(const std::vector<unsigned char>& bytes) {
  U32(static_cast<uint32_t>(bytes.size()));
  return Bytes(bytes.data(), static_cast<int>(bytes.size()));
}

// The number of changes is not stored, because the reader takes it as one fewer than the states. A
// motion that broke this rule would shift every field after it.
RecordWriter& RecordWriter::Motion(const ObjectMotion& m) {
  U32(static_cast<uint32_t>(m.synchronous)).U32(static_cast<uint32_t>(m.states.size()));
  for (const MotionState& s : m.states) F64(s.x).F64(s.y).F64(s.zoom).F64(s.rotate);
  for (const MotionChange& c : m.changes) {
    U32(uint32_t(c.pathStyle)).U32(uint32_t(c.zoomStyle)).U32(uint32_t(c.rotateStyle)).U32(uint32_t(c.effectStyle));
    U32(uint32_t(c.pathType)).U32(static_cast<uint32_t>(c.controlPoints.size()));
    for (const OrvoPoint& p : c.controlPoints) F64(p.x).F64(p.y);
  }
  return *this;
}

RecordWriter& RecordWriter::Context(const CMotionContext& context) {
  U32(static_cast<uint32_t>(context.size()));
  for (const ObjectMotion& m : context) Motion(m);
  return *this;
}

// The remaining length is checked first, so a field that would run past the end fails without a
// partial read.
RecordReader& RecordReader::Bytes(void* data, int n) {
  if (!ok_ || n <= 0) return *this;
  int got = 0;
  ok_ = Left() >= n && s_->Read(data, n, &got) && got == n;
  return *this;
}

// On failure v keeps its old value, which is why callers set their variables before reading.
RecordReader& RecordReader::U32(uint32_t& v) {
  unsigned char b[4] = {};
  if (Bytes(b, 4).ok_) v = Decode<uint32_t>(b);
  return *this;
}

RecordReader& RecordReader::I64(int64_t& v) {
  unsigned char b[8] = {};
  if (Bytes(b, 8).ok_) v = static_cast<int64_t>(Decode<uint64_t>(b));
  return *this;
}

RecordReader& RecordReader::F64(double& v) {
  int64_t u = 0;
  if (I64(u).ok_) std::memcpy(&v, &u, 8);
  return *this;
}

RecordReader& RecordReader::Tag(std::u16string_view tag) {
  if (!ok_) return *this;
  // The start is remembered so that a mismatch puts the stream back before the tag. The reader
  // itself stays failed, and later reads through it do nothing.
  const int start = s_->Tell();
  const int n = static_cast<int>(tag.size() + 1) * 2;
  std::vector<unsigned char> b(static_cast<size_t>(n));
  Bytes(b.data(), n);
  for (size_t i = 0; ok_ && i <= tag.size(); ++i)
    ok_ = Decode<uint16_t>(&b[i * 2]) == (i < tag.size() ? tag[i] : 0);
  if (!ok_) s_->Seek(start, QVSeekBegin);
  return *this;
}

RecordReader& RecordReader::Text(std::u16string& text, uint32_t maxUnits) {
  uint32_t n = 0;
  U32(n);
  // The count is checked against both the limit and the bytes left before memory is taken for it.
  // The product is made in 64 bits so that a huge count cannot wrap to a small one.
  if (ok_ && (n > maxUnits || uint64_t(n) * 2 > uint64_t(Left()))) ok_ = false;
  if (!ok_) return *this;
  std::vector<unsigned char> b(size_t(n) * 2);
  Bytes(b.data(), static_cast<int>(b.size()));
  text.resize(n);
  for (uint32_t i = 0; ok_ && i < n; ++i) text[i] = static_cast<char16_t>(Decode<uint16_t>(&b[i * 2]));
  return *this;
}

RecordReader& RecordReader::Block(std::vector<unsigned char>& bytes, uint32_t maxBytes) {
  uint32_t n = 0;
  U32(n);
  if (ok_ && (n > maxBytes || int64_t(n) > Left())) ok_ = false;
  if (!ok_) return *this;
  bytes.resize(n);
  return Bytes(bytes.data(), static_cast<int>(n));
}

// Everything is read into a local motion and moved to m at the end, so a failure halfway leaves
// the caller's motion as it was. At least two states are required, and five states imply four
// changes.
RecordReader& RecordReader::Motion(ObjectMotion& m) {
  uint32_t sync = 0, count = 0;
  U32(sync).U32(count);
  if (ok_ && (count < 2 || count > kMaxMotionStates)) ok_ = false;
  if (!ok_) return *this;
  ObjectMotion r;
  r.synchronous = static_cast<int>(sync);
  r.states.assign(count, MotionState{});
  r.changes.assign(count - 1, MotionChange{});
  for (MotionState& s : r.states) F64(s.x).F64(s.y).F64(s.zoom).F64(s.rotate);
  for (MotionChange& c : r.changes) {
    // In the order Motion writes them: four styles, the path type, then the number of control
    // points, which is checked before the points are allocated.
    uint32_t v[6] = {};
    for (uint32_t& x : v) U32(x);
    if (ok_ && v[5] > kMaxControlPoints) ok_ = false;
    if (!ok_) return *this;
    c.pathStyle = int(v[0]);
    c.zoomStyle = int(v[1]);
    c.rotateStyle = int(v[2]);
    c.effectStyle = int(v[3]);
    c.pathType = int(v[4]);
    c.controlPoints.assign(v[5], OrvoPoint{0, 0});
    for (OrvoPoint& p : c.controlPoints) F64(p.x).F64(p.y);
  }
  if (ok_ && !r.IsWellFormed()) ok_ = false;
  if (ok_) m = std::move(r);
  return *this;
}

RecordReader& RecordReader::Context(CMotionContext& context) {
  uint32_t n = 0;
  U32(n);
  if (ok_ && (n < 1 || n > kMaxMotionObjects)) ok_ = false;
  // After a failed count the list is empty, so the loop does nothing. If one object fails, the
  // remaining calls return at once and context stays untouched.
  CMotionContext r(ok_ ? n : 0);
  for (ObjectMotion& m : r) Motion(m);
  if (ok_) context = std::move(r);
  return *this;
}

}  // namespace motiondef
