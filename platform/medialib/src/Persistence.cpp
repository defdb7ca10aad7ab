// The file envelope around a persisted record.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ElementObject.h"
#include "Picture.h"
#include "QVMemoryStream.h"
#include "RecordIO.h"
#include "win32/wstring.h"

using namespace medialib;

namespace {
constexpr unsigned char kMagic[4] = {'M', 'B', 'P', 'F'};
constexpr uint32_t kEnvelopeVersion = 1;
constexpr int kHeaderSize = 12;
}  // namespace

CMBPersistence::~CMBPersistence() = default;

namespace {

uint32_t LittleEndian32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

bool ReadAll(int fd, unsigned char* to, size_t size) {
  while (size > 0) {
    const ssize_t n = read(fd, to, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    to += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The record of a file in the envelope. Only a regular file is read (a
// FIFO or device never blocks the reader), and the envelope is checked
// before the stated length is taken in, so a large foreign file costs
// nothing.
bool ReadEnvelope(const std::string& path, std::vector<unsigned char>& record) {
  const int fd = OpenMediaFile(path);
  if (fd < 0) return false;
  struct stat st {};
  unsigned char head[kHeaderSize];
  bool ok = fstat(fd, &st) == 0 && st.st_size >= kHeaderSize &&
            ReadAll(fd, head, kHeaderSize) && std::memcmp(head, kMagic, 4) == 0 &&
            LittleEndian32(head + 4) == kEnvelopeVersion;
  const uint32_t length = ok ? LittleEndian32(head + 8) : 0;
  ok = ok && int64_t(length) == int64_t(st.st_size) - kHeaderSize && length <= uint32_t(INT_MAX);
  if (ok) {
    record.resize(length);
    ok = ReadAll(fd, record.data(), length);
  }
  close(fd);
  return ok;
}

}  // namespace

bool CMBPersistence::ReadFromFile(const WCHAR* path) {
  if (!path || !*path) return false;
  std::vector<unsigned char> bytes;
  if (!ReadEnvelope(win32::ToUtf8(path), bytes)) return false;
  // The record gets a stream of its own, so readers see it from offset 0.
  CQVMemoryStream record(bytes.data(), static_cast<int>(bytes.size()));
  return ReadFromStream(&record);
}

bool CMBPersistence::WriteToFile(const WCHAR* path) {
  if (!path || !*path) return false;
  CQVMemoryStream file;
  if (!file.Write(kMagic, 4) || !WriteU32(&file, kEnvelopeVersion) || !WriteU32(&file, 0)) return false;
  if (!WriteToStream(&file)) return false;
  const int end = file.Tell();
  file.Seek(8, QVSeekBegin);
  WriteU32(&file, static_cast<uint32_t>(file.GetLength() - kHeaderSize));
  file.Seek(end, QVSeekBegin);
  return file.SaveToFile(path);
}
