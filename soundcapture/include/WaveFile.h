#pragma once
// A RIFF WAVE file: written as "RIFF"/"WAVE" with a "fmt " chunk, a "fact"
// chunk and a "data" chunk; read from a file or served from a memory block.
//
// Writing goes to a temporary file beside the target, which replaces the
// target only when Close has completed every chunk, so an interrupted or
// failed recording never takes the place of a file that was there.
#include <cstdint>
#include <string>
#include <vector>

#include "dsound/dsound.h"
#include "win32/wintypes.h"

constexpr DWORD WAVEFILE_READ = 1;
constexpr DWORD WAVEFILE_WRITE = 2;

class QV_API WaveFile {
 public:
  WaveFile() = default;
  // Closes the file: a file being written is completed.
  ~WaveFile();
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;

  // WAVEFILE_WRITE: creates the file in format (required); WAVEFILE_READ:
  // opens it and reads its format (format is ignored). False on failure.
  bool Open(const WCHAR* path, const WAVEFORMATEX* format, DWORD mode);
  // Serves reads from the caller's block, which must outlive the object.
  bool OpenFromMemory(const BYTE* data, DWORD size, const WAVEFORMATEX* format);

  // Bytes read from the data chunk, no further than it holds.
  DWORD Read(BYTE* buffer, DWORD size);
  // Appends to the data chunk; the number of bytes written, which is 0 when
  // the file refuses them. After a failed write the file takes nothing more,
  // so what it holds stays one unbroken stretch of sound.
  DWORD Write(DWORD size, const BYTE* data);
  // Completes and closes the file. For a written file, false when it could
  // not be completed; the target is then left as it was.
  bool Close();
  // Closes a file being written without completing it; the target is left
  // as it was.
  void Abandon();

  // Size of the data chunk: the bytes written, or the bytes to read.
  DWORD GetSize() const { return dataSize_; }
  const WAVEFORMATEX* GetFormat() const { return hasFormat_ ? &format_ : nullptr; }
  // A write was refused since the file was opened for writing.
  bool WriteFailed() const { return failed_; }
  // The path a written file becomes (UTF-8), kept after Close.
  const std::string& Target() const { return target_; }

 private:
  enum class Mode { Closed, Reading, Writing };

  bool WriteHeader();
  bool ReadHeader(const std::string& path);  // path for the log
  bool WriteAt(int64_t offset, const void* data, size_t size);

  Mode mode_ = Mode::Closed;
  int fd_ = -1;
  std::string target_;     // the file a written file becomes
  std::string temporary_;  // where it is written until then
  WAVEFORMATEX format_{};
  std::vector<BYTE> formatExtra_;
  bool hasFormat_ = false;
  int64_t riffSizeAt_ = 0;   // offsets of the sizes and value completed on close
  int64_t factValueAt_ = 0;
  int64_t dataSizeAt_ = 0;
  int64_t dataStart_ = 0;
  DWORD dataSize_ = 0;
  DWORD readPos_ = 0;
  bool failed_ = false;
  const BYTE* memory_ = nullptr;
};
