// The element base: track times, selection, extern and reserved data and
// the element record that precedes every subclass record.
#include "ElementObject.h"

#include <cstring>

#include "Basekit.h"
#include "QVMemoryStream.h"
#include "RecordIO.h"

using namespace medialib;

std::atomic<DWORD> g_DocumentVersion{kMBCurrentDocumentVersion};
std::atomic<DWORD> g_DvdDocumentVersion{kMBCurrentDocumentVersion};

namespace {
constexpr char16_t kElementTag[] = u"Element Object";
// ReadFromStream refuses a record with any other version number.
constexpr uint32_t kElementRecordVersion = 1;
constexpr int kMaxPathChars = 32767;

// Compares instead of subtracting: a difference could overflow, or lose its high bits as an int,
// so that 4294967296 and 0 would look equal.
int CompareNumbers(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
}  // namespace

// ---- CDecodeCancelScope --------------------------------------------------

namespace {
// Each thread has its own check, so a scope opened on one thread does not affect decoding on
// another.
thread_local bool (*t_cancelled)(const void*) = nullptr;
thread_local const void* t_cancelArg = nullptr;
}  // namespace

// Scopes nest: the outer check is kept here and put back by the destructor. They must therefore
// end in reverse order, on the thread that opened them. arg has to stay valid as long as the scope
// does.
CDecodeCancelScope::CDecodeCancelScope(bool (*cancelled)(const void*), const void* arg)
    : previous_(t_cancelled), previousArg_(t_cancelArg) {
  t_cancelled = cancelled;
  t_cancelArg = arg;
}

CDecodeCancelScope::~CDecodeCancelScope() {
  t_cancelled = previous_;
  t_cancelArg = previousArg_;
}

// Without an open scope on this thread the answer is false, so decoding simply runs on.
bool CDecodeCancelScope::Cancelled() { return t_cancelled && t_cancelled(t_cancelArg); }

// ---- CExplorerInterface --------------------------------------------------

CExplorerInterface& CExplorerInterface::operator=(const CExplorerInterface& other) {
  selected_ = other.selected_;
  focus_ = other.focus_;
  return *this;
}
bool CExplorerInterface::GetThumbnailOK() { return false; }
bool CExplorerInterface::InitializeOK() { return false; }
bool CExplorerInterface::Initialize() { return false; }
bool CExplorerInterface::GetThumbnail(tagVideoFrame&, bool, bool) { return false; }
bool CExplorerInterface::GetThumbnail(tagVideoFrame&, int, bool, bool) { return false; }
const WCHAR* CExplorerInterface::GetCaption() { return u""; }
bool CExplorerInterface::UpdateCaption(WCHAR*) { return false; }
const WCHAR* CExplorerInterface::GetDescription() { return u""; }

// The result tells whether the flag changed; false means it already had this value, not that
// something failed.
bool CExplorerInterface::SetSelected(bool selected) {
  if (selected_ == selected) return false;
  selected_ = selected;
  return true;
}

bool CExplorerInterface::SetFocus(bool focus) {
  if (focus_ == focus) return false;
  focus_ = focus;
  return true;
}

bool CExplorerInterface::GetSelected() { return selected_; }
bool CExplorerInterface::GetFocus() { return focus_; }

// ---- CElementObject ------------------------------------------------------

CElementObject::CElementObject() = default;

// Copies member by member. The reserved pointer is copied as it stands, so both elements then
// refer to the same block, which this class does not free.
CElementObject::CElementObject(const CElementObject& other) = default;

CElementObject::~CElementObject() = default;

CElementObject& CElementObject::operator=(const CElementObject& other) = default;

// The order of the fields has to match ReadFromStream. The caption, the reserved data and the
// selection are not part of the record.
bool CElementObject::WriteToStream(CQVMemoryStream* s) {
  if (!s) return false;
  // A missing path is passed as null and not as an empty text, so that reading can restore the
  // difference through hasPath_.
  return WriteTag(s, kElementTag) && WriteU32(s, kElementRecordVersion) && WriteI64(s, trackStart_) &&
         WriteI64(s, trackLength_) && WriteText(s, hasPath_ ? &path_ : nullptr) && WriteBlock(s, extern_);
}

bool CElementObject::ReadFromStream(CQVMemoryStream* s) {
  if (!s) return false;
  const int start = s->Tell();
  if (!ReadTag(s, kElementTag)) return false;
  uint32_t version = 0;
  int64_t trackStart = 0, trackLength = 0;
  std::u16string path;
  bool hasPath = false;
  std::vector<unsigned char> extern_data;
  // Nothing changes unless the whole record reads.
  if (!ReadU32(s, version) || version != kElementRecordVersion || !ReadI64(s, trackStart) ||
      !ReadI64(s, trackLength) || !ReadText(s, path, hasPath, kMaxPathChars) || !ReadBlock(s, extern_data)) {
    // Puts the stream back in front of the tag, so a caller can go on from where the record began.
    s->Seek(start, QVSeekBegin);
    return false;
  }
  // Times from a record pass through ClampStoredTime first, while SetTrackStart and SetTrackLength
  // take their values as given.
  trackStart_ = ClampStoredTime(trackStart);
  trackLength_ = ClampStoredTime(trackLength);
  path_ = std::move(path);
  hasPath_ = hasPath;
  extern_ = std::move(extern_data);
  return true;
}

// The sign gives the order, as in a sort callback, and 0 means equal. A missing other element
// yields 1, and an unknown compare type yields 0.
int CElementObject::ElementEqual(CElementObject* other, CompareType type) {
  if (!other) return 1;
  switch (type) {
    case CompareTrackStart:
      return CompareNumbers(GetTrackStart(), other->GetTrackStart());
    case CompareTrackLength:
      return CompareNumbers(GetTrackLength(), other->GetTrackLength());
    case CompareFileName:
      return BKCompareString(GetFileName(), other->GetFileName());
    case CompareFileSize:
      // A file that cannot be read has size -1, so it sorts before an empty file of size 0, and
      // two such files count as equal.
      return CompareNumbers(GetObjectSize(GetFilePath()), GetObjectSize(other->GetFilePath()));
    case CompareModifyDate:
      return CompareNumbers(GetModifyDate(GetFilePath()), GetModifyDate(other->GetFilePath()));
    case CompareTakeDate:
      // Photos without a stored date take part with their modify date, because GetTakeDateTime
      // falls back to it.
      return CompareNumbers(GetTakeDateTime(GetFilePath()), GetTakeDateTime(other->GetFilePath()));
  }
  return 0;
}

ElementObjectType CElementObject::GetElementType() { return ElementImage; }
bool CElementObject::GetFirstFrame(tagVideoFrame&) { return false; }
int64_t CElementObject::GetTrackStart() { return trackStart_; }
void CElementObject::SetTrackStart(int64_t start) { trackStart_ = start; }
int64_t CElementObject::GetTrackLength() { return trackLength_; }
void CElementObject::SetTrackLength(int64_t length) { trackLength_ = length; }
// Null means that no path was set, which differs from an empty path. The pointer refers to the
// element's own string and is good only until the path changes.
const WCHAR* CElementObject::GetFilePath() { return hasPath_ ? path_.c_str() : nullptr; }

// The bytes are copied, so the caller keeps its buffer. Null or a size of zero or less drops the
// stored data and asks for its memory back.
void CElementObject::SetExternData(void* data, int size) {
  if (!data || size <= 0) {
    extern_.clear();
    extern_.shrink_to_fit();
    return;
  }
  const auto* p = static_cast<const unsigned char*>(data);
  extern_.assign(p, p + size);
}

// A null buffer asks for the stored size. Otherwise the result is the number of bytes copied: with
// 100 stored and room for 40, the first 40 are copied and 40 is returned.
int CElementObject::GetExternData(void* buffer, int size) {
  const int stored = static_cast<int>(extern_.size());
  if (!buffer) return stored;
  const int n = size < stored ? size : stored;
  if (n <= 0) return 0;
  std::memcpy(buffer, extern_.data(), static_cast<size_t>(n));
  return n;
}

// Either output may be null when the caller wants just the other one. The result is 1 even when
// nothing was ever set.
int CElementObject::GetReservedData(unsigned* id, void** ptr) {
  if (id) *id = reservedId_;
  if (ptr) *ptr = reservedPtr_;
  return 1;
}

void CElementObject::SetReservedData(unsigned id, void* ptr) {
  reservedId_ = id;
  reservedPtr_ = ptr;
}

unsigned CElementObject::GetReserved1() { return reservedId_; }
void* CElementObject::GetReserved2() { return reservedPtr_; }

// Returns a pointer into the path, just past the last slash of either kind: "a/b\c.jpg" gives
// "c.jpg". A path that ends in a slash gives an empty name, and one without slashes is returned
// whole.
const WCHAR* CElementObject::GetFileName() {
  const WCHAR* path = GetFilePath();
  if (!path) return nullptr;
  const WCHAR* name = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'/' || *p == u'\\') name = p + 1;
  return name;
}

bool CElementObject::InitializeOK() { return initialized_; }

bool CElementObject::Initialize() {
  initialized_ = true;
  return true;
}

// A caption that was set wins even when it is empty; the file name stands in only while none was
// set.
const WCHAR* CElementObject::GetCaption() {
  if (hasCaption_) return caption_.c_str();
  const WCHAR* name = GetFileName();
  return name ? name : u"";
}

bool CElementObject::UpdateCaption(WCHAR* caption) {
  if (!caption) return false;
  caption_ = caption;
  hasCaption_ = true;
  return true;
}

const WCHAR* CElementObject::GetDescription() {
  const WCHAR* path = GetFilePath();
  return path ? path : u"";
}

// Replacing the path can invalidate pointers that GetFilePath, GetFileName, GetDescription or
// GetCaption returned earlier.
void CElementObject::SetFilePath(const WCHAR* path) {
  hasPath_ = path != nullptr;
  path_ = path ? path : u"";
}
