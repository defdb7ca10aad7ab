// The RIFF WAVE file: chunk layout on writing, chunk search on reading.
#include "WaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "qvlog.h"
#include "win32/wstring.h"

namespace {

constexpr WORD kMaxWaveChannels = 64;

void PutWord(BYTE* at, WORD v) {
  at[0] = BYTE(v);
  at[1] = BYTE(v >> 8);
}

void PutDword(BYTE* at, DWORD v) {
  PutWord(at, WORD(v));
  PutWord(at + 2, WORD(v >> 16));
}

WORD GetWord(const BYTE* at) { return WORD(at[0] | at[1] << 8); }
DWORD GetDword(const BYTE* at) { return DWORD(GetWord(at)) | DWORD(GetWord(at + 2)) << 16; }

// The format as stored, field by field: 16 bytes for PCM, else the 18-byte
// record and its extra bytes.
std::vector<BYTE> FormatBytes(const WAVEFORMATEX& f, const std::vector<BYTE>& extra) {
  std::vector<BYTE> out(18);
  PutWord(&out[0], f.wFormatTag);
  PutWord(&out[2], f.nChannels);
  PutDword(&out[4], f.nSamplesPerSec);
  PutDword(&out[8], f.nAvgBytesPerSec);
  PutWord(&out[12], f.nBlockAlign);
  PutWord(&out[14], f.wBitsPerSample);
  if (f.wFormatTag == WAVE_FORMAT_PCM) {
    out.resize(16);
  } else {
    PutWord(&out[16], WORD(extra.size()));
    out.insert(out.end(), extra.begin(), extra.end());
  }
  return out;
}

// Moves all size bytes at offset through pread or pwrite, resuming after
// short transfers and interruptions.
template <typename Buffer, typename Transfer>
bool TransferAll(Transfer transfer, int fd, int64_t offset, Buffer* data, size_t size) {
  auto* p = reinterpret_cast<std::conditional_t<std::is_const_v<Buffer>, const BYTE*, BYTE*>>(data);
  while (size > 0) {
    const ssize_t n = transfer(fd, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    offset += n;
    size -= size_t(n);
  }
  return true;
}

bool ReadExact(int fd, int64_t offset, void* data, size_t size) { return TransferAll(pread, fd, offset, data, size); }

}  // namespace

WaveFile::~WaveFile() { Close(); }

bool WaveFile::Open(const WCHAR* path, const WAVEFORMATEX* format, DWORD mode) {
  Close();
  if (!path || !*path) return false;
  const std::string target = win32::ToUtf8(path);
  if (mode == WAVEFILE_READ) {
    fd_ = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    mode_ = Mode::Reading;
    if (ReadHeader(target)) return true;
    Close();
    return false;
  }
  if (mode != WAVEFILE_WRITE || !format) return false;
  format_ = *format;
  if (format_.wFormatTag == WAVE_FORMAT_PCM) format_.cbSize = 0;
  formatExtra_.clear();
  if (format_.cbSize > 0) {
    const BYTE* extra = reinterpret_cast<const BYTE*>(format) + sizeof(WAVEFORMATEX);
    formatExtra_.assign(extra, extra + format->cbSize);
  }
  hasFormat_ = true;
  // A name of our own beside the target, so the final rename stays within
  // one file system.
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporary_ = target + "." + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".part";
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temporary_.clear();
    hasFormat_ = false;
    return false;
  }
  target_ = target;
  mode_ = Mode::Writing;
  dataSize_ = 0;
  failed_ = false;
  if (WriteHeader()) return true;
  Abandon();
  return false;
}

bool WaveFile::OpenFromMemory(const BYTE* data, DWORD size, const WAVEFORMATEX* format) {
  Close();
  if (!data || !format) return false;
  memory_ = data;
  dataSize_ = size;
  readPos_ = 0;
  format_ = *format;
  hasFormat_ = true;
  mode_ = Mode::Reading;
  return true;
}

bool WaveFile::WriteHeader() {
  const std::vector<BYTE> fmt = FormatBytes(format_, formatExtra_);
  std::vector<BYTE> head(12);
  std::memcpy(head.data(), "RIFF\0\0\0\0WAVE", 12);
  auto chunk = [&head](const char* id, DWORD size) {
    const size_t at = head.size();
    head.resize(at + 8);
    std::memcpy(head.data() + at, id, 4);
    PutDword(head.data() + at + 4, size);
  };
  chunk("fmt ", DWORD(fmt.size()));
  head.insert(head.end(), fmt.begin(), fmt.end());
  if (fmt.size() % 2) head.push_back(0);
  chunk("fact", 4);
  factValueAt_ = int64_t(head.size());
  head.resize(head.size() + 4);
  PutDword(head.data() + factValueAt_, 0xFFFFFFFFu);  // until the file is complete
  chunk("data", 0);
  riffSizeAt_ = 4;
  dataSizeAt_ = int64_t(head.size()) - 4;
  dataStart_ = int64_t(head.size());
  return WriteAt(0, head.data(), head.size());
}

bool WaveFile::ReadHeader(const std::string& path) {
  BYTE riff[12];
  if (!ReadExact(fd_, 0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return false;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return false;
  const int64_t end = std::min<int64_t>(st.st_size, 8 + int64_t(GetDword(riff + 4)));
  // Finds a chunk among the RIFF chunk's children: its data offset and size.
  auto find = [&](const char* id, int64_t& at, DWORD& size) {
    for (int64_t pos = 12; pos + 8 <= end;) {
      BYTE head[8];
      if (!ReadExact(fd_, pos, head, 8)) return false;
      size = GetDword(head + 4);
      if (std::memcmp(head, id, 4) == 0) {
        at = pos + 8;
        return true;
      }
      pos += 8 + int64_t(size) + (size & 1);
    }
    return false;
  };
  int64_t at = 0;
  DWORD size = 0;
  if (!find("fmt ", at, size) || size < 16) return false;
  BYTE fmt[18] = {};
  if (!ReadExact(fd_, at, fmt, 16)) return false;
  format_.wFormatTag = GetWord(fmt);
  format_.nChannels = GetWord(fmt + 2);
  format_.nSamplesPerSec = GetDword(fmt + 4);
  format_.nAvgBytesPerSec = GetDword(fmt + 8);
  format_.nBlockAlign = GetWord(fmt + 12);
  format_.wBitsPerSample = GetWord(fmt + 14);
  format_.cbSize = 0;
  formatExtra_.clear();
  // A format without channels, samples or (for PCM) bits plays nothing; a
  // channel count past a surround layout is not sound we can mix.
  if (format_.nChannels == 0 || format_.nChannels > kMaxWaveChannels || format_.nSamplesPerSec == 0 ||
      (format_.wFormatTag == WAVE_FORMAT_PCM && format_.wBitsPerSample == 0)) {
    OrvoPrintfTextA("Refused Wave File(%s): %u channels, %u Hz, %u bits", path.c_str(), unsigned(format_.nChannels),
                    unsigned(format_.nSamplesPerSec), unsigned(format_.wBitsPerSample));
    return false;
  }
  if (format_.wFormatTag != WAVE_FORMAT_PCM && size >= 18) {
    if (!ReadExact(fd_, at + 16, fmt + 16, 2)) return false;
    format_.cbSize = GetWord(fmt + 16);
    if (DWORD(format_.cbSize) > size - 18) return false;
    formatExtra_.resize(format_.cbSize);
    if (!formatExtra_.empty() && !ReadExact(fd_, at + 18, formatExtra_.data(), formatExtra_.size())) return false;
  }
  hasFormat_ = true;
  if (!find("data", at, size)) return false;
  dataStart_ = at;
  dataSize_ = DWORD(std::clamp<int64_t>(end - at, 0, size));
  readPos_ = 0;
  return true;
}

DWORD WaveFile::Read(BYTE* buffer, DWORD size) {
  if (mode_ != Mode::Reading || !buffer) return 0;
  const DWORD n = std::min(size, dataSize_ - readPos_);
  if (n == 0) return 0;
  if (memory_) {
    std::memcpy(buffer, memory_ + readPos_, n);
  } else if (!ReadExact(fd_, dataStart_ + readPos_, buffer, n)) {
    return 0;
  }
  readPos_ += n;
  return n;
}

DWORD WaveFile::Write(DWORD size, const BYTE* data) {
  if (mode_ != Mode::Writing || failed_ || !data || size == 0) return 0;
  // The data chunk's size is 32 bits; past that the file takes nothing more.
  if (uint64_t(dataSize_) + size + 1 > 0xFFFFFFFFull - uint64_t(dataStart_)) {
    failed_ = true;
    return 0;
  }
  if (!WriteAt(dataStart_ + dataSize_, data, size)) {
    // Leave the file as it was before this write: sound after a hole would
    // play at the wrong time.
    // What part of it reached the file lies past the data chunk's size and
    // is cut off where it can be.
    failed_ = true;
    [[maybe_unused]] const int cut = ftruncate(fd_, dataStart_ + dataSize_);
    return 0;
  }
  dataSize_ += size;
  return size;
}

bool WaveFile::Close() {
  const Mode mode = mode_;
  mode_ = Mode::Closed;
  memory_ = nullptr;
  if (mode == Mode::Writing) {
    // Sizes and the "fact" value go into the header; a pad byte keeps an odd
    // data chunk word-aligned.
    BYTE value[4];
    bool ok = true;
    if (dataSize_ % 2) ok = WriteAt(dataStart_ + dataSize_, "", 1);
    const DWORD riffSize = DWORD(dataStart_ - 8) + dataSize_ + (dataSize_ % 2);
    PutDword(value, riffSize);
    ok = ok && WriteAt(riffSizeAt_, value, 4);
    PutDword(value, dataSize_);
    ok = ok && WriteAt(dataSizeAt_, value, 4);
    PutDword(value, 0);
    ok = ok && WriteAt(factValueAt_, value, 4);
    ok = ok && fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    ok = ok && std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(temporary_.c_str());
    temporary_.clear();
    return ok;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return true;
}

void WaveFile::Abandon() {
  if (mode_ != Mode::Writing) return;
  mode_ = Mode::Closed;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool WaveFile::WriteAt(int64_t offset, const void* data, size_t size) {
  return TransferAll(pwrite, fd_, offset, data, size);
}
