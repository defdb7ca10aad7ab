#pragma once
// A memory-backed byte stream with the shape of the COM stream the image
// codecs read from and write to. Reference counted; Release at zero frees it.
#include <vector>

#include "win32/wintypes.h"

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

class QV_API IStream {
 public:
  IStream() = default;
  IStream(const IStream&) = delete;
  IStream& operator=(const IStream&) = delete;

  ULONG AddRef();
  ULONG Release();
  // Reads up to n bytes at the seek pointer; S_FALSE when fewer were read.
  HRESULT Read(void* dst, ULONG n, ULONG* got);
  HRESULT Write(const void* src, ULONG n, ULONG* put);
  HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition);
  HRESULT SetSize(ULONGLONG size);
  ULONGLONG Size() const { return bytes_.size(); }
  ULONGLONG Position() const { return position_; }
  // The whole content, whatever the seek pointer.
  const std::vector<BYTE>& Bytes() const { return bytes_; }

 private:
  ~IStream() = default;
  ULONG refs_ = 1;
  std::vector<BYTE> bytes_;
  size_t position_ = 0;
};

// A new empty stream with one reference (the memory block is owned by it).
QV_API HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** out);
