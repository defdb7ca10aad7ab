// The file envelope around a persisted record.
#include <cstring>
#include <memory>

#include "ElementObject.h"
#include "QVMemoryStream.h"
#include "RecordIO.h"

using namespace medialib;

namespace {
constexpr unsigned char kMagic[4] = {'M', 'B', 'P', 'F'};
constexpr uint32_t kEnvelopeVersion = 1;
constexpr int kHeaderSize = 12;
}  // namespace

CMBPersistence::~CMBPersistence() = default;

bool CMBPersistence::ReadFromFile(const WCHAR* path) {
  if (!path || !*path) return false;
  CQVMemoryStream file(path);
  unsigned char magic[4];
  uint32_t version = 0, length = 0;
  if (!ReadExact(&file, magic, 4) || std::memcmp(magic, kMagic, 4) != 0) return false;
  if (!ReadU32(&file, version) || version != kEnvelopeVersion) return false;
  if (!ReadU32(&file, length) || int64_t(length) != int64_t(file.GetLength()) - kHeaderSize) return false;
  // The record gets a stream of its own, so readers see it from offset 0.
  CQVMemoryStream record(static_cast<const unsigned char*>(file.GetData()) + kHeaderSize, static_cast<int>(length));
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
