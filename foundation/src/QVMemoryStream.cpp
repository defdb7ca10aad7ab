/*
 * Keeps a byte buffer from the shared heap with one position for reading and writing. Writes
 * overwrite from the position and lengthen the content once they pass its end, with Grow enlarging
 * the buffer as needed. Between calls 0 <= position_ <= size_ <= capacity_ holds, and the length
 * arithmetic in Read and Write relies on it. Words and dwords pass through byte arrays, so the
 * host's byte order does not matter.
 */
#include "QVMemoryStream.h"

#include <errno.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Basekit.h"
#include "qvlog.h"
#include "win32/istream.h"
#include "win32/regularfile.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace {
constexpr int kDefaultCapacity = 32;
// Far above any record, picture or icon the system reads whole; a larger
// file is refused rather than held in memory.
constexpr int64_t kMaxFileBytes = int64_t(1) << 30;
}

CQVMemoryStream::CQVMemoryStream() { Grow(kDefaultCapacity); }

CQVMemoryStream::CQVMemoryStream(const WCHAR* path) {
  const std::string name = win32::ToUtf8(path);
  std::vector<unsigned char> bytes;
  const bool read = !name.empty() && win32::ReadRegularFile(name, kMaxFileBytes, bytes);
  if (!read && !name.empty()) {
    // errno is looked at straight after the failed read, before another library call can change
    // it.
    if (errno == EINVAL)
      OrvoPrintfTextA("Not a regular file, not read: %s", name.c_str());
    else if (errno == EFBIG)
      OrvoPrintfTextA("File larger than %lld bytes, not read: %s", static_cast<long long>(kMaxFileBytes), name.c_str());
  }
  // The file limit of 1 GiB keeps this count within an int.
  const int n = static_cast<int>(bytes.size());
  if (!read || !Grow(n)) {
    Grow(kDefaultCapacity);
    return;
  }
  // An empty file is a valid read, but the vector's data pointer may then be null, so the copy is
  // skipped.
  if (n > 0) std::memcpy(buffer_, bytes.data(), bytes.size());
  size_ = n;
}

CQVMemoryStream::CQVMemoryStream(const unsigned char* bytes, int length) {
  if (bytes && length > 0 && Grow(length)) {
    std::memcpy(buffer_, bytes, static_cast<size_t>(length));
    size_ = length;
  } else {
    Grow(kDefaultCapacity);
  }
}

CQVMemoryStream::~CQVMemoryStream() { FreeLocalMemory(buffer_); }

// Never shrinks the buffer. On failure the old buffer and capacity stay in place, so the content
// survives.
bool CQVMemoryStream::Grow(int newCapacity) {
  if (newCapacity < capacity_) return true;
  // GetLocalMemory(0) may legitimately return null; keep one byte so that
  // an empty stream still owns a buffer.
  void* p = ReallocLocalMemory(buffer_, newCapacity > 0 ? newCapacity : 1);
  if (!p) return false;
  buffer_ = static_cast<unsigned char*>(p);
  capacity_ = newCapacity;
  return true;
}

bool CQVMemoryStream::Read(void* dst, int n, int* got) {
  if (!dst) return false;
  // Cuts the request to what is left; a request of zero or fewer bytes therefore returns false as
  // well.
  const int k = n < size_ - position_ ? n : size_ - position_;
  if (k <= 0) return false;
  std::memcpy(dst, buffer_ + position_, static_cast<size_t>(k));
  if (got) *got = k;
  position_ += k;
  return true;
}

bool CQVMemoryStream::ReadByte(unsigned char& b) { return Read(&b, 1); }

// Little-endian on every host: a short read fills the low bytes of the value
// and leaves the rest as it was.
bool CQVMemoryStream::ReadWord(short& v) {
  unsigned char b[2];
  int got = 0;
  if (!Read(b, 2, &got)) return false;
  auto u = static_cast<uint16_t>(v);
  // Replaces one byte of the old value per byte read: with v = 0x1234 and a single byte 0xAB left,
  // the result is 0x12AB.
  for (int i = 0; i < got; ++i) u = static_cast<uint16_t>((u & ~(0xFFu << (8 * i))) | (b[i] << (8 * i)));
  v = static_cast<short>(u);
  return true;
}

bool CQVMemoryStream::ReadDword(int& v) {
  unsigned char b[4];
  int got = 0;
  if (!Read(b, 4, &got)) return false;
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < got; ++i) u = (u & ~(0xFFu << (8 * i))) | (uint32_t(b[i]) << (8 * i));
  v = static_cast<int>(u);
  return true;
}

bool CQVMemoryStream::Write(const void* src, int n, int* put) {
  if (!src) return false;
  if (n < 0) return false;
  // The bytes between the position and the end, which can be overwritten without lengthening the
  // stream.
  const int room = size_ - position_;
  if (n > room) {
    const int64_t extra = int64_t(n) - room;
    if (size_ + extra > INT_MAX) return false;
    if (size_ + extra > capacity_) {
      // Growing by twice the capacity keeps repeated small writes from reallocating each time.
      // Appending 10 bytes to 30 in a buffer of 32 asks for 10 + 64 = 74. If that would pass
      // INT_MAX, exactly the needed size is requested instead.
      const int64_t wanted = extra + 2 * int64_t(capacity_);
      if (!Grow(static_cast<int>(wanted > INT_MAX ? size_ + extra : wanted))) return false;
    }
    // Raised only after Grow succeeded, so a failed write leaves size and position unchanged.
    size_ += static_cast<int>(extra);
  }
  if (n) std::memcpy(buffer_ + position_, src, static_cast<size_t>(n));
  position_ += n;
  if (put) *put = n;
  return true;
}

bool CQVMemoryStream::WriteByte(unsigned char b) {
  // Only a write at the very end lengthens the stream; anywhere else the byte is overwritten.
  if (position_ == size_) {
    if (size_ == capacity_) {
      // Doubling a zero capacity gives no room: start from one byte.
      const int64_t wanted = capacity_ ? 2 * int64_t(capacity_) : 1;
      if (wanted > INT_MAX || !Grow(static_cast<int>(wanted))) return false;
    }
    ++size_;
  }
  buffer_[position_++] = b;
  return true;
}

bool CQVMemoryStream::WriteWord(short v) {
  const auto u = static_cast<uint16_t>(v);
  const unsigned char b[2] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8)};
  return Write(b, 2);
}

bool CQVMemoryStream::WriteDword(int v) {
  const auto u = static_cast<uint32_t>(v);
  // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
  const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                              static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  return Write(b, 4);
}

int CQVMemoryStream::Seek(int offset, QVSeekType origin) {
  int64_t p;
  switch (origin) {
    case QVSeekBegin: p = offset; break;
    case QVSeekCurrent: p = int64_t(position_) + offset; break;
    // The offset counts backwards from the end: 4 on a stream of 10 bytes gives position 6.
    case QVSeekEnd: p = int64_t(size_) - offset; break;
    default: return position_;
  }
  // The target is computed in 64 bits and clamped to 0..size_, so a seek can neither overflow nor
  // leave a gap behind the content.
  position_ = static_cast<int>(p > size_ ? size_ : (p < 0 ? 0 : p));
  return position_;
}

bool CQVMemoryStream::SaveToFile(const WCHAR* path) const {
  const std::string name = win32::ToUtf8(path);
  if (name.empty()) return false;
  return win32::WriteFileAtomically(name, buffer_, static_cast<size_t>(size_));
}

bool CQVMemoryStream::GetIStream(IStream** out) const {
  if (!out) return false;
  *out = nullptr;
  IStream* s = nullptr;
  // TRUE makes the stream free its memory block with its last release.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &s))) return false;
  if (FAILED(s->Write(buffer_, static_cast<ULONG>(size_), nullptr))) {
    s->Release();
    return false;
  }
  *out = s;
  return true;
}

// Null is accepted, since delete ignores it.
void BKFreeMemoryStream(CQVMemoryStream* s) { delete s; }
