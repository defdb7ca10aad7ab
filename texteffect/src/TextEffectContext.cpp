// The caption settings, their records, and the choice of phase and local
// time for a track time.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "QVMemoryStream.h"
#include "TextEffect.h"
#include "VideoFrame.h"
#include "catalogue.h"
#include "phase.h"
#include "win32/wstring.h"

namespace {

constexpr WCHAR kBaseTag[] = u"Text Effect Base";
constexpr WCHAR kContextTag[] = u"TEXT EFFECT CONTEXT";
static_assert(sizeof(kBaseTag) == 34 && sizeof(kContextTag) == 40);

constexpr WCHAR kDefaultCaption[] = u"Input Text";
constexpr WCHAR kNullSourceCaption[] = u"Demo Text";
constexpr WCHAR kDefaultFace[] = u"Arial";
constexpr int32_t kDefaultFontSize = 14;
constexpr uint32_t kDefaultFontColor = 0xFF000000u;

bool WriteBytes(CQVMemoryStream* s, const void* src, int n) {
  int put = 0;
  return s->Write(src, n, &put) && put == n;
}

bool ReadBytes(CQVMemoryStream* s, void* dst, int n) {
  int got = 0;
  return s->Read(dst, n, &got) && got == n;
}

template <typename T>
bool WriteValue(CQVMemoryStream* s, T v) {
  return WriteBytes(s, &v, sizeof v);
}

template <typename T>
bool ReadValue(CQVMemoryStream* s, T& v) {
  return ReadBytes(s, &v, sizeof v);
}

// Reads a tag with its NUL; on a mismatch (or a stream too short for it)
// the stream steps back to where the tag began. Letter case counts.
template <size_t N>
bool ReadTag(CQVMemoryStream* s, const WCHAR (&tag)[N]) {
  const int start = s->Tell();
  WCHAR read[N] = {};
  if (ReadBytes(s, read, sizeof read) && std::memcmp(read, tag, sizeof read) == 0) return true;
  s->Seek(start, QVSeekBegin);
  return false;
}

void SetCaption(WCHAR (&buffer)[kTextEffectCaptionUnits], const WCHAR* text) {
  std::memset(buffer, 0, sizeof buffer);
  win32::StrCopy(buffer, kTextEffectCaptionUnits, text);
}

tagOrvoFont DefaultFont() {
  tagOrvoFont font = {};
  win32::StrCopy(font.face, sizeof font.face / sizeof font.face[0], kDefaultFace);
  font.size = kDefaultFontSize;
  font.color = kDefaultFontColor;
  return font;
}

// Durations and times come from records and callers unchecked: their sums
// and products are formed over 128 bits so none can wrap.
using Wide = __int128;

}  // namespace

// ---- One phase ---------------------------------------------------------------

CTextEffectBase::CTextEffectBase() = default;

CTextEffectBase::CTextEffectBase(const CTextEffectBase& other) : CMBPersistence(other) { *this = other; }

CTextEffectBase::CTextEffectBase(const CTextEffectBase* src) {
  if (src) *this = *src;
}

CTextEffectBase::~CTextEffectBase() = default;

CTextEffectBase& CTextEffectBase::operator=(const CTextEffectBase& other) {
  if (this == &other) return *this;
  id_ = other.id_;
  duration_ = other.duration_;
  direction_ = other.direction_;
  alignment_ = other.alignment_;
  lineAlignment_ = other.lineAlignment_;
  customX_ = other.customX_;
  customY_ = other.customY_;
  return *this;
}

bool CTextEffectBase::WriteToStream(CQVMemoryStream* s) {
  if (!s) return false;
  return WriteBytes(s, kBaseTag, sizeof kBaseTag) && WriteValue<uint32_t>(s, id_) && WriteValue<int64_t>(s, duration_) &&
         WriteValue(s, direction_) && WriteValue(s, alignment_) && WriteValue(s, lineAlignment_) &&
         WriteValue(s, customX_) && WriteValue(s, customY_);
}

bool CTextEffectBase::ReadFromStream(CQVMemoryStream* s) {
  if (!s) return false;
  const int start = s->Tell();
  if (!ReadTag(s, kBaseTag)) return false;
  CTextEffectBase read;
  if (!ReadValue(s, read.id_) || !ReadValue(s, read.duration_) || !ReadValue(s, read.direction_) ||
      !ReadValue(s, read.alignment_) || !ReadValue(s, read.lineAlignment_) || !ReadValue(s, read.customX_) ||
      !ReadValue(s, read.customY_)) {
    // A truncated record changes nothing and leaves the stream at its tag.
    s->Seek(start, QVSeekBegin);
    return false;
  }
  *this = read;
  return true;
}

// ---- The caption item ----------------------------------------------------------

CTextEffectContext::CTextEffectContext() : font_(DefaultFont()) { SetCaption(caption_, kDefaultCaption); }

CTextEffectContext::CTextEffectContext(const CTextEffectContext& other)
    : CElementObject(other),
      font_(other.font_),
      sync_(other.sync_),
      entrance_(other.entrance_),
      remain_(other.remain_),
      exit_(other.exit_) {
  std::memcpy(caption_, other.caption_, sizeof caption_);
}

// The element has no constructor from a pointer: assignment from the
// source does the same work.
CTextEffectContext::CTextEffectContext(const CTextEffectContext* src) : CTextEffectContext() {
  if (src)
    *this = *src;
  else
    SetCaption(caption_, kNullSourceCaption);
}

CTextEffectContext::~CTextEffectContext() = default;

CTextEffectContext& CTextEffectContext::operator=(const CTextEffectContext& other) {
  if (this == &other) return *this;
  CElementObject::operator=(other);
  CopySettings(other);
  return *this;
}

void CTextEffectContext::CopySettings(const CTextEffectContext& other) {
  SetCaption(caption_, other.caption_);
  font_ = other.font_;
  sync_ = other.sync_;
  entrance_ = other.entrance_;
  remain_ = other.remain_;
  exit_ = other.exit_;
}

bool CTextEffectContext::WriteToStream(CQVMemoryStream* s) {
  const bool element = CElementObject::WriteToStream(s);
  if (!s) return false;
  // A stream that could not take every byte is reported, never passed off
  // as a good record.
  return WriteBytes(s, kContextTag, sizeof kContextTag) && WriteBytes(s, caption_, sizeof caption_) &&
         WriteBytes(s, &font_, sizeof font_) && WriteValue(s, sync_) && entrance_.WriteToStream(s) &&
         remain_.WriteToStream(s) && exit_.WriteToStream(s) && element;
}

bool CTextEffectContext::ReadFromStream(CQVMemoryStream* s) {
  if (!s) return false;
  // The whole record, element part included, is read into a copy and taken
  // only when it all reads: a damaged part leaves the context as it was and
  // the stream back at the record's start, so neither a half-read context
  // nor a stream inside the record (where the records after it would be
  // read from the wrong place) is left behind.
  const int start = s->Tell();
  CTextEffectContext read(*this);
  if (!read.CElementObject::ReadFromStream(s) || !ReadTag(s, kContextTag) ||
      !ReadBytes(s, read.caption_, sizeof read.caption_) || !ReadBytes(s, &read.font_, sizeof read.font_) ||
      !ReadValue(s, read.sync_) || !read.entrance_.ReadFromStream(s) || !read.remain_.ReadFromStream(s) ||
      !read.exit_.ReadFromStream(s)) {
    s->Seek(start, QVSeekBegin);
    return false;
  }
  // Callers take the caption as a string: it always ends within the buffer.
  read.caption_[kTextEffectCaptionUnits - 1] = 0;
  *this = read;
  return true;
}

// The per-phase operations: the index goes through the phase's catalogue,
// the rest is plain field access.
#define QV_TEXT_PHASE_OPERATIONS(Phase, member, catalogue)                                                    \
  int CTextEffectContext::Get##Phase##Index() {                                                               \
    return TextEffectCatalogue(catalogue).FindPosition(member.GetTextEffectID());                             \
  }                                                                                                           \
  void CTextEffectContext::Set##Phase##Index(int position) {                                                  \
    member.SetTextEffectID(TextEffectCatalogue(catalogue).GetID(position));                                   \
  }                                                                                                           \
  int64_t CTextEffectContext::Get##Phase##Duration() { return member.GetDuration(); }                         \
  void CTextEffectContext::Set##Phase##Duration(int64_t duration) { member.SetDuration(duration); }           \
  TextDirection CTextEffectContext::Get##Phase##Direction() { return member.GetTextDirection(); }             \
  void CTextEffectContext::Set##Phase##Direction(TextDirection direction) { member.SetTextDirection(direction); } \
  TextPosition CTextEffectContext::Get##Phase##HPosition() { return member.GetAlignment(); }                  \
  void CTextEffectContext::Set##Phase##HPosition(TextPosition position) { member.SetAlignment(position); }    \
  TextPosition CTextEffectContext::Get##Phase##VPosition() { return member.GetLineAlignment(); }              \
  void CTextEffectContext::Set##Phase##VPosition(TextPosition position) { member.SetLineAlignment(position); } \
  double CTextEffectContext::Get##Phase##CustomHPos() { return member.GetCustomPosition().x; }                \
  void CTextEffectContext::Set##Phase##CustomHPos(double x) { member.SetCustomHPos(x); }                      \
  double CTextEffectContext::Get##Phase##CustomVPos() { return member.GetCustomPosition().y; }                \
  void CTextEffectContext::Set##Phase##CustomVPos(double y) { member.SetCustomVPos(y); }

QV_TEXT_PHASE_OPERATIONS(Entrance, entrance_, TextEffectPhase::Entrance)
QV_TEXT_PHASE_OPERATIONS(Remain, remain_, TextEffectPhase::Remain)
QV_TEXT_PHASE_OPERATIONS(Exit, exit_, TextEffectPhase::Exit)
#undef QV_TEXT_PHASE_OPERATIONS

SynchronousType CTextEffectContext::GetSynchronousType() { return sync_; }

void CTextEffectContext::SetSynchronousType(SynchronousType type) { sync_ = type; }

const WCHAR* CTextEffectContext::GetEffectCaption() { return caption_; }

void CTextEffectContext::SetEffectCaption(const WCHAR* text) {
  if (text) SetCaption(caption_, text);
}

void CTextEffectContext::GetFont(tagOrvoFont* out) {
  if (out) *out = font_;
}

void CTextEffectContext::SetFont(const tagOrvoFont* font) {
  if (font) font_ = *font;
}

int64_t CTextEffectContext::GetEffectLength() {
  const Wide total = Wide(entrance_.GetDuration()) + remain_.GetDuration() + exit_.GetDuration();
  // Durations read from records are unchecked: a sum past the range is held
  // at its end rather than wrapped.
  if (total > INT64_MAX) return INT64_MAX;
  if (total < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(total);
}

void CTextEffectContext::EnsureTrackLength() {
  if (GetTrackLength() <= 0) SetTrackLength(std::max(GetEffectLength(), kTextEffectDefaultDuration));
}

bool ChooseTextEffectMoment(int64_t entrance, int64_t remain, int64_t exit, SynchronousType sync, int64_t t,
                            int64_t trackLength, TextEffectMoment* moment) {
  if (t < 0 || (trackLength > 0 && t > trackLength)) return false;
  const Wide total = Wide(entrance) + remain + exit;
  if (total <= 0) return false;
  Wide at = t;
  switch (sync) {
    case SynchronousType::Stretch:
      // Without a track length there is nothing to stretch over: the effect
      // runs at its own pace, as Truncated.
      at = trackLength > 0 ? at * total / trackLength : std::min(at, total);
      break;
    case SynchronousType::Loop:
      at %= total;
      break;
    default:
      at = std::min(at, total);
      break;
  }
  // 0 <= at <= total keeps every local time within its phase's duration.
  if (at <= entrance)
    *moment = {TextEffectPhase::Entrance, static_cast<int64_t>(at), entrance};
  else if (at <= Wide(entrance) + remain)
    *moment = {TextEffectPhase::Remain, static_cast<int64_t>(at - entrance), remain};
  else
    *moment = {TextEffectPhase::Exit, static_cast<int64_t>(at - entrance - remain), exit};
  return true;
}

int CTextEffectContext::DoTextEffect(const tagVideoFrame& frame, int64_t t, int64_t trackLength) {
  TextEffectMoment moment{};
  if (!ChooseTextEffectMoment(entrance_.GetDuration(), remain_.GetDuration(), exit_.GetDuration(), sync_, t,
                              trackLength, &moment))
    return 0;
  CTextEffectBase* phase = moment.phase == TextEffectPhase::Entrance ? &entrance_
                           : moment.phase == TextEffectPhase::Remain ? &remain_
                                                                     : &exit_;
  return DispatchTextEffect(TextEffectCatalogue(moment.phase), phase, frame, caption_, &font_, moment.local,
                            moment.duration);
}
