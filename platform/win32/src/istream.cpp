/*
 * A growable byte stream in memory, in which Read, Write and Seek share one position.
 * CreateStreamOnHGlobal makes the object, and the Release that brings the count to zero deletes
 * it.
 */
#include "win32/istream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

ULONG IStream::AddRef() { return __atomic_add_fetch(&refs_, 1, __ATOMIC_ACQ_REL); }

ULONG IStream::Release() {
  const ULONG left = __atomic_sub_fetch(&refs_, 1, __ATOMIC_ACQ_REL);
  if (left == 0) delete this;
  return left;
}

HRESULT IStream::Read(void* dst, ULONG n, ULONG* got) {
  if (!dst && n) return E_POINTER;
  // A position past the end reads nothing. With 10 bytes, position 8 and n 5, k is 2 and the
  // result is S_FALSE.
  const size_t k = position_ < bytes_.size() ? std::min<size_t>(n, bytes_.size() - position_) : 0;
  if (k) std::memcpy(dst, bytes_.data() + position_, k);
  position_ += k;
  if (got) *got = static_cast<ULONG>(k);
  return k == n ? S_OK : S_FALSE;
}

HRESULT IStream::Write(const void* src, ULONG n, ULONG* put) {
  if (!src && n) return E_POINTER;
  try {
    // After a seek past the end the gap is filled with zeros. Growing comes before the copy, so
    // running out of memory leaves position and contents as they were.
    if (position_ + n > bytes_.size()) bytes_.resize(position_ + n);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (n) std::memcpy(bytes_.data() + position_, src, n);
  position_ += n;
  if (put) *put = n;
  return S_OK;
}

HRESULT IStream::Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) {
  LONGLONG base;
  switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position_); break;
    case STREAM_SEEK_END: base = static_cast<LONGLONG>(bytes_.size()); break;
    default: return E_INVALIDARG;
  }
  if (base + move < 0) return E_INVALIDARG;
  position_ = static_cast<size_t>(base + move);
  if (newPosition) *newPosition = position_;
  return S_OK;
}

// The position is not moved, even when the stream becomes shorter than it.
HRESULT IStream::SetSize(ULONGLONG size) {
  try {
    bytes_.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL, BOOL, IStream** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) IStream;
  return *out ? S_OK : E_OUTOFMEMORY;
}
