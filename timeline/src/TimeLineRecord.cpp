// The "Timeline Document" record and the project file read.
#include <cstring>
#include <thread>

#include "RecordFields.h"
#include "TimeLineDoc.h"
#include "TrackRecord.h"

namespace {
constexpr char16_t kDocumentTag[] = u"Timeline Document";
static_assert(sizeof(kDocumentTag) == 36);
}  // namespace

// The fields between the version and the list records, read whole before
// any of them reaches the document.
struct CTimeLineDoc::Header {
  int32_t width = 0, height = 0, rate = 0, channels = 0, bits = 0;
  int64_t frameDuration = 0, byteRate = 0;
  tagFileFormatContext format{};
  int32_t outType = 0;
  uint32_t profile = 0, formatId = 0;
  std::vector<unsigned char> externData;

  bool Read(CQVMemoryStream* s) {
    using namespace timeline;
    int32_t externSize = 0;
    if (!ReadI32(s, width) || !ReadI32(s, height) || !ReadI32(s, rate) || !ReadI32(s, channels) ||
        !ReadI32(s, bits) || !ReadI64(s, frameDuration) || !ReadI64(s, byteRate) ||
        !ReadBytes(s, &format, sizeof format) || !ReadI32(s, outType) || !ReadU32(s, profile) ||
        !ReadU32(s, formatId) || !ReadI32(s, externSize))
      return false;
    // A format without a usable byte rate would stop sound production.
    if (!CTimeLineDoc::SoundFormatUsable(rate, channels, bits)) return false;
    // The size is checked against what the record still holds before a
    // block is made for it.
    if (externSize <= 0) return true;
    if (externSize > BytesLeft(s)) return false;
    externData.resize(static_cast<size_t>(externSize));
    return ReadBytes(s, externData.data(), externSize);
  }
};

void CTimeLineDoc::ApplyHeader(const Header& h) {
  // Stored values go through the setters' own rules: a damaged record
  // cannot give frames of no size or a production step of no time.
  SetFrameSize(h.width, h.height);
  SetFrameDuration(h.frameDuration);
  SetSampleFormat(h.rate, h.channels, h.bits);
  outFormat_ = h.format;
  outFormat_.filePath[kOutFilePathUnits - 1] = 0;  // the path always ends inside its field
  outType_ = h.outType;
  SetOutXmlID(h.profile, h.formatId);
  externData_ = h.externData;
}

bool CTimeLineDoc::ReadFromStream(CQVMemoryStream* s) {
  if (!s) return false;
  const int start = s->Tell();
  if (!timeline::ReadTag(s, kDocumentTag)) return false;
  uint32_t version = 0;
  Header header;
  bool ok = timeline::ReadU32(s, version);
  // The element readers consult the version while they read.
  if (ok) g_DocumentVersion = version;
  ok = ok && header.Read(s);
  timeline::RecordElements media, music, text, decorations;
  ok = ok && media_.ReadElements(s, media) && music_.ReadElements(s, music) && text_.ReadElements(s, text) &&
       decorate_.ReadElements(s, decorations);
  if (!ok) {
    s->Seek(start, QVSeekBegin);
    return false;
  }
  EditElements([&] {
    ApplyHeader(header);
    media_.Clear(true);
    music_.Clear(true);
  });
  if (!waitingRead_) {
    media.HandTo(media_, false);
    music.HandTo(music_, false);
    text.HandTo(text_, false);
    decorations.HandTo(decorate_, false);
    return true;
  }
  // Waiting, every track works at once and each hand-over returns when its
  // whole batch is in or refused.
  std::thread musicLoad([&] { music.HandTo(music_, true); });
  std::thread textLoad([&] { text.HandTo(text_, true); });
  std::thread decorationLoad([&] { decorations.HandTo(decorate_, true); });
  media.HandTo(media_, true);
  musicLoad.join();
  textLoad.join();
  decorationLoad.join();
  return true;
}

bool CTimeLineDoc::WriteToStream(CQVMemoryStream* s) {
  using namespace timeline;
  if (!s) return false;
  const int externSize = static_cast<int>(externData_.size());
  const ProductionSettings now = Settings();
  return WriteTag(s, kDocumentTag) && WriteI32(s, static_cast<int32_t>(kMBCurrentDocumentVersion)) &&
         WriteI32(s, now.width) && WriteI32(s, now.height) && WriteI32(s, now.rate) && WriteI32(s, now.channels) &&
         WriteI32(s, now.bits) && WriteI64(s, now.frameDuration) && WriteI64(s, now.byteRate) && s->Write(&outFormat_, sizeof outFormat_) && WriteI32(s, outType_) &&
         WriteI32(s, static_cast<int32_t>(profileXmlId_)) && WriteI32(s, static_cast<int32_t>(formatXmlId_)) &&
         WriteI32(s, externSize) && (externSize == 0 || s->Write(externData_.data(), externSize)) &&
         media_.WriteToStream(s) && music_.WriteToStream(s) && text_.WriteToStream(s) &&
         decorate_.WriteToStream(s);
}

bool CTimeLineDoc::ReadFromFile(const WCHAR* path, bool wait) {
  ClearAll();
  waitingRead_ = wait;
  const bool ok = CMBPersistence::ReadFromFile(path);
  waitingRead_ = false;
  return ok;
}
