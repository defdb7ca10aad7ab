#pragma once
// The growable little-endian byte stream in which every record of the system
// is serialised. One read/write position; no header of its own.
#include <cstdint>

#include "win32/wintypes.h"

class IStream;

enum QVSeekType { QVSeekBegin = 0, QVSeekCurrent = 1, QVSeekEnd = 2 };

class QV_API CQVMemoryStream {
 public:
  CQVMemoryStream();
  // Reads the whole file; a file that cannot be opened, is not a regular
  // file or is larger than 1 GiB gives the empty default stream.
  explicit CQVMemoryStream(const WCHAR* path);
  // Copies length bytes; null or length <= 0 gives the empty default stream.
  CQVMemoryStream(const unsigned char* bytes, int length);
  virtual ~CQVMemoryStream();

  CQVMemoryStream(const CQVMemoryStream&) = delete;
  CQVMemoryStream& operator=(const CQVMemoryStream&) = delete;

  // Short reads succeed with the smaller count; false only when nothing is left.
  bool Read(void* dst, int n, int* got = nullptr);
  bool ReadByte(unsigned char& b);
  bool ReadWord(short& v);
  bool ReadDword(int& v);

  bool Write(const void* src, int n, int* put = nullptr);
  bool WriteByte(unsigned char b);
  bool WriteWord(short v);
  bool WriteDword(int v);

  int Seek(int offset, QVSeekType origin);
  int Tell() const { return position_; }
  int GetLength() const { return size_; }
  int GetCapacity() const { return capacity_; }
  void* GetData() const { return buffer_; }

  // Writes the whole content through a temporary file and a rename: a failed
  // save leaves an existing file as it was and returns false.
  bool SaveToFile(const WCHAR* path) const;
  // A new memory-backed stream holding the whole content, its seek pointer
  // at the end; the caller releases it.
  bool GetIStream(IStream** out) const;

 private:
  bool Grow(int newCapacity);

  unsigned char* buffer_ = nullptr;
  int capacity_ = 0;
  int position_ = 0;
  int size_ = 0;
};

QV_EXTERN_C QV_API void QV_STDCALL BKFreeMemoryStream(CQVMemoryStream* s);
