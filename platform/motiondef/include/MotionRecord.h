#pragma once
// Little-endian record fields for the motion and style libraries. Reader and
// writer keep a sticky ok flag: after the first failure every further field
// fails too, so a record is checked once at its end. A reader never takes a
// length from the record without checking that many bytes are left.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "MotionClipObject.h"
#include "QVMemoryStream.h"

namespace motiondef {

class QV_API RecordWriter {
 public:
  explicit RecordWriter(CQVMemoryStream* stream) : s_(stream), ok_(stream != nullptr) {}
  RecordWriter& U32(uint32_t v);
  RecordWriter& I64(int64_t v);
  RecordWriter& F64(double v);
  // UTF-16 text with its NUL, as every record tag of the system.
  RecordWriter& Tag(std::u16string_view tag);
  // uint32 unit count, then the units.
  RecordWriter& Text(std::u16string_view text);
  // uint32 byte count, then the bytes.
  RecordWriter& Block(const std::vector<unsigned char>& bytes);
  RecordWriter& Motion(const ObjectMotion& motion);
  RecordWriter& Context(const CMotionContext& context);
  bool ok() const { return ok_; }

 private:
  RecordWriter& Bytes(const void* data, int n);
  CQVMemoryStream* s_;
  bool ok_;
};

class QV_API RecordReader {
 public:
  explicit RecordReader(CQVMemoryStream* stream) : s_(stream), ok_(stream != nullptr) {}
  RecordReader& U32(uint32_t& v);
  RecordReader& I64(int64_t& v);
  RecordReader& F64(double& v);
  // Fails (without moving on) unless the tag is next.
  RecordReader& Tag(std::u16string_view tag);
  RecordReader& Text(std::u16string& text, uint32_t maxUnits);
  RecordReader& Block(std::vector<unsigned char>& bytes, uint32_t maxBytes);
  // Fails for a motion that is not well formed.
  RecordReader& Motion(ObjectMotion& motion);
  RecordReader& Context(CMotionContext& context);
  bool ok() const { return ok_; }
  int Left() const { return s_ ? s_->GetLength() - s_->Tell() : 0; }

 private:
  RecordReader& Bytes(void* data, int n);
  CQVMemoryStream* s_;
  bool ok_;
};

// Motions and contexts that records and templates may hold.
constexpr uint32_t kMaxMotionStates = 64;
constexpr uint32_t kMaxControlPoints = 64;
constexpr uint32_t kMaxMotionObjects = 16;

}  // namespace motiondef
