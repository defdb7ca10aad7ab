// The decoration base, the filter and the factory.
#include <cstring>
#include <string>

#include "DecorateObject.h"
#include "QVMemoryStream.h"
#include "pixfx.h"
#include "records.h"

using namespace decorate;

namespace {

constexpr std::u16string_view kDecorateTag = u"Decorate Object";
constexpr const WCHAR* kFilterTag = u"Filter Decorate";

// The caller owns the copy and releases it with delete[]. Null stays null, so a parameter without
// a name can be copied like the others.
WCHAR* CopyName(const WCHAR* name) {
  if (!name) return nullptr;
  const size_t n = std::char_traits<char16_t>::length(name);
  auto* copy = new WCHAR[n + 1];
  // n + 1 units take the closing NUL along: a name of two characters copies three units, six
  // bytes.
  std::memcpy(copy, name, (n + 1) * sizeof(WCHAR));
  return copy;
}

}  // namespace

// ---- CDecorateObject ------------------------------------------------------

CDecorateObject::CDecorateObject() = default;
CDecorateObject::CDecorateObject(unsigned id) : id_(id) {}
// A null other gives the filter type and id 0.
CDecorateObject::CDecorateObject(const CDecorateObject* other)
    : type_(other ? other->type_ : DecorateFilter), id_(other ? other->id_ : 0) {}
CDecorateObject::CDecorateObject(const CDecorateObject& other) = default;

CDecorateObject& CDecorateObject::operator=(const CDecorateObject& other) {
  CElementObject::operator=(other);
  type_ = other.type_;
  id_ = other.id_;
  return *this;
}

CDecorateObject::~CDecorateObject() = default;

// type_ is left out because ReadFromStream does not assign it; a refused read has only the element
// part and id_ to put back.
CDecorateObject::Snapshot CDecorateObject::TakeSnapshot() const { return {CElementObject(*this), id_}; }

void CDecorateObject::Restore(const Snapshot& snapshot) {
  CElementObject::operator=(snapshot.element);
  id_ = snapshot.id;
}

// Reads the element part, the tag and the id, in that order. After a tag mismatch the stream
// stands just behind the element part, since ReadTag steps back over its own bytes, while a
// cut-off id rewinds to the start. Both put the object back to its former state.
bool CDecorateObject::ReadFromStream(CQVMemoryStream* s) {
  if (!s) return false;
  const int start = s->Tell();
  const Snapshot before = TakeSnapshot();
  if (!CElementObject::ReadFromStream(s)) return false;
  if (!ReadTag(s, kDecorateTag)) {
    Restore(before);
    return false;
  }
  uint32_t id = 0;
  if (!ReadU32(s, id)) return Refuse(s, start, before);
  id_ = id;
  return true;
}

// Hands out the state from ahead of the base read, so that a derived class whose own fields fail
// later can still undo everything through Refuse.
bool CDecorateObject::ReadPartHeader(CQVMemoryStream* s, const WCHAR* tag, Snapshot& before) {
  before = TakeSnapshot();
  if (!CDecorateObject::ReadFromStream(s)) return false;
  if (ReadTag(s, tag)) return true;
  Restore(before);
  return false;
}

// The result is always false, so a reader can return the call itself. start has to be taken before
// the first byte of the record is read.
bool CDecorateObject::Refuse(CQVMemoryStream* s, int start, const Snapshot& before) {
  Restore(before);
  s->Seek(start, QVSeekBegin);
  return false;
}

// The fields go out in the order ReadFromStream takes them; the first failing write stops the
// rest.
bool CDecorateObject::WriteToStream(CQVMemoryStream* s) {
  return s && CElementObject::WriteToStream(s) && WriteTag(s, kDecorateTag) && WriteU32(s, id_);
}

int CDecorateObject::GetParamCount() { return 0; }
const WCHAR* CDecorateObject::GetParamName(int) { return nullptr; }
void CDecorateObject::AddParam(const WCHAR*, int) {}
int CDecorateObject::GetParamValue(int) { return 0; }
void CDecorateObject::SetParamValue(int, int) {}
DecorateType CDecorateObject::GetDecorateType() { return type_; }
unsigned CDecorateObject::GetDecorateID() { return id_; }
void CDecorateObject::SetDecorateType(DecorateType type) { type_ = type; }

// ---- CFilterDecorate ------------------------------------------------------

CFilterDecorate::CFilterDecorate() = default;

CFilterDecorate::CFilterDecorate(unsigned effectId, unsigned decorationId)
    : CDecorateObject(decorationId), effectId_(effectId) {}

CFilterDecorate::CFilterDecorate(const CFilterDecorate* other) : CDecorateObject(other) {
  if (other) CopyFrom(*other);
}

CFilterDecorate::CFilterDecorate(const CFilterDecorate& other) : CDecorateObject(other) { CopyFrom(other); }

CFilterDecorate& CFilterDecorate::operator=(const CFilterDecorate& other) {
  // Without this test a self-assignment would free the names and then copy from the emptied slots.
  if (this != &other) {
    CDecorateObject::operator=(other);
    FreeNames();
    CopyFrom(other);
  }
  return *this;
}

CFilterDecorate::~CFilterDecorate() { FreeNames(); }

// Overwrites names_ without freeing, so the object must be new or have been through FreeNames.
// With a count of 1, slot 0 is copied and slots 1 and 2 become null and 0.
void CFilterDecorate::CopyFrom(const CFilterDecorate& other) {
  effectId_ = other.effectId_;
  count_ = other.count_;
  for (int i = 0; i < 3; ++i) {
    names_[i] = i < count_ ? CopyName(other.names_[i]) : nullptr;
    values_[i] = i < count_ ? other.values_[i] : 0;
  }
}

void CFilterDecorate::FreeNames() {
  for (WCHAR*& name : names_) {
    delete[] name;
    // The null keeps a later FreeNames, such as the destructor's, from deleting the same name
    // twice.
    name = nullptr;
  }
}

// The fields are gathered in locals and stored only after the last name has been read, so a record
// that breaks off halfway leaves the old names and values in place.
bool CFilterDecorate::ReadFromStream(CQVMemoryStream* s) {
  if (!s) return false;
  const int start = s->Tell();
  Snapshot before;
  if (!ReadPartHeader(s, kFilterTag, before)) return false;
  uint32_t effectId = 0;
  int32_t count = 0, values[3] = {};
  std::u16string names[3];
  bool ok = ReadU32(s, effectId) && ReadI32(s, count) && ReadI32(s, values[0]) && ReadI32(s, values[1]) &&
            ReadI32(s, values[2]);
  // A stored count of 5 becomes 3 and -2 becomes 0, which keeps the index below inside the three
  // slots.
  count = count < 0 ? 0 : (count > 3 ? 3 : count);
  // The record holds three values whatever the count, but only count names.
  for (int i = 0; ok && i < count; ++i) ok = ReadName(s, names[i]);
  if (!ok) return Refuse(s, start, before);
  FreeNames();
  effectId_ = effectId;
  count_ = count;
  for (int i = 0; i < 3; ++i) {
    values_[i] = values[i];
    names_[i] = i < count ? CopyName(names[i].c_str()) : nullptr;
  }
  return true;
}

bool CFilterDecorate::WriteToStream(CQVMemoryStream* s) {
  if (!CDecorateObject::WriteToStream(s) || !WriteTag(s, kFilterTag) || !WriteU32(s, effectId_) ||
      !s->WriteDword(count_))
    return false;
  // All three values are written, used or not, because the reader expects three before the names.
  for (int v : values_)
    if (!s->WriteDword(v)) return false;
  for (int i = 0; i < count_; ++i)
    if (!WriteName(s, names_[i])) return false;
  return true;
}

bool CFilterDecorate::DecorateFrame(const tagVideoFrame& frame, int64_t) { return DecorateFrame(frame); }

bool CFilterDecorate::DecorateFrame(const tagVideoFrame& frame) {
  tagEffectValues values{static_cast<int32_t>(effectId_), {}};
  // Slots from count_ on keep the zero of the initialisation above.
  for (int i = 0; i < count_; ++i) values.values[i] = values_[i];
  // The effect call takes a pointer it may write through, so it gets a copy of the frame's
  // description; the pixels it changes are the caller's.
  tagVideoFrame target = frame;
  return OrvoDoEffect(&target, &values, 0) != 0;
}

int CFilterDecorate::GetParamCount() { return count_; }

const WCHAR* CFilterDecorate::GetParamName(int param) {
  return param >= 0 && param < count_ ? names_[param] : nullptr;
}

// A fourth parameter is dropped silently. The name is copied, so the caller keeps its own.
void CFilterDecorate::AddParam(const WCHAR* name, int value) {
  if (count_ >= 3) return;
  names_[count_] = CopyName(name);
  values_[count_] = value;
  ++count_;
}

int CFilterDecorate::GetParamValue(int param) { return param >= 0 && param < count_ ? values_[param] : 0; }

void CFilterDecorate::SetParamValue(int value, int param) {
  if (param >= 0 && param < count_) values_[param] = value;
}

// ---- CDecorateFactory -----------------------------------------------------

CDecorateObject* CDecorateFactory::GetDecorateObject(DecorateType type) {
  // The switch works on the plain number, so a value outside the enumeration reaches the default
  // and gives null. The caller owns the new object.
  switch (static_cast<int>(type)) {
    case DecorateFilter: return new CFilterDecorate();
    case DecoratePhotoFrame: return new CPhotoFrameDecorate();
    case DecorateBanner: return new CBannerDecorate();
    default: return nullptr;
  }
}
