// The document: construction, settings, tracks, timing and selection.
#include "TimeLineDoc.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "DecorateObject.h"
#include "TextEffect.h"
#include "qvlog.h"
#include "win32/wstring.h"

namespace {

// The widening comes before the products, so they are worked out in 64 bits: 48000 x 2 x 16 / 8
// gives 192000 bytes per second.
int64_t ByteRateOf(int rate, int channels, int bits) { return int64_t(rate) * channels * bits / 8; }

// Walks the media elements in order with their places on the time axis,
// under the track lock, until visit returns true.
using MediaVisit = std::function<bool(int index, int64_t start, int64_t end, CElementObject* element)>;

// An element starts where the one before it ends, less that one's out time, so the two overlap
// during the transition. With lengths 50 and 40 and a first out time of 10, the places are 0 to 50
// and 40 to 80. An element of another class counts as having no out time. The visitor runs with
// the track lock held.
void WalkMedia(CTransitionClipList& media, const MediaVisit& visit) {
  media.BeginUpdateItem();
  const int n = media.GetCount();
  int64_t end = 0, prevOut = 0;
  for (int i = 0; i < n; ++i) {
    CElementObject* element = media.GetObjectW(i);
    const int64_t start = i == 0 ? 0 : end - prevOut;
    end = start + element->GetTrackLength();
    if (visit(i, start, end, element)) break;
    auto* m = dynamic_cast<CMultiTransitionObject*>(element);
    prevOut = m ? m->GetTransitionOutTime() : 0;
  }
  media.EndUpdateItem();
}

// The largest start + length on a track whose elements lie where their own
// track start puts them.
int64_t PlacedTrackLength(CClipList& list) {
  // Starts are free on these tracks, so the last element need not end last and every one is looked
  // at. An empty track gives 0.
  list.BeginUpdateItem();
  int64_t longest = 0;
  for (int i = 0, n = list.GetCount(); i < n; ++i) {
    CElementObject* e = list.GetObjectW(i);
    longest = std::max(longest, e->GetTrackStart() + e->GetTrackLength());
  }
  list.EndUpdateItem();
  return longest;
}

}  // namespace

CTimeLineDoc::CTimeLineDoc() {
  InitializeCriticalSection(&lock_);
  InitializeCriticalSection(&overlayLock_);
}

CTimeLineDoc::~CTimeLineDoc() {
  // No decode thread may insert while the tracks go away.
  decorate_.StopLoading();
  text_.StopLoading();
  music_.StopLoading();
  media_.StopLoading();
  {
    // The inner block ends the guard before the critical section it holds is deleted below.
    CriticalSectionLock lk(&lock_);
    ReleaseStreams();
  }
  DeleteCriticalSection(&overlayLock_);
  DeleteCriticalSection(&lock_);
}

void CTimeLineDoc::ReleaseStreams() {
  freeAudioStream();
  freeVideoStream();
  EndGivenUp(nullptr);
}

// ---- settings ----

void CTimeLineDoc::SetFrameSize(int width, int height) {
  // A size that is not positive is ignored and the old one stays.
  if (width <= 0 || height <= 0) return;
  CriticalSectionLock lk(&lock_);
  frameWidth_ = width;
  frameHeight_ = height;
  // The media track gets the size under the same lock, so two callers cannot leave the document
  // and the track with different sizes.
  media_.SetFrameSize(width, height);
}

void CTimeLineDoc::GetVideoSize(int& width, int& height) {
  // Both numbers come from one snapshot, so a change in between cannot mix an old width with a new
  // height.
  const ProductionSettings now = Settings();
  width = now.width;
  height = now.height;
}

void CTimeLineDoc::SetFrameDuration(int64_t duration) {
  if (duration <= 0 || duration > kMaxStoredTime) return;
  CriticalSectionLock lk(&lock_);
  frameDuration_ = duration;
}

int64_t CTimeLineDoc::GetFrameDuration() { return Settings().frameDuration; }

bool CTimeLineDoc::SoundFormatUsable(int rate, int channels, int bits) {
  // Within these the byte rate is at least 1 and far from overflowing.
  return rate >= 1 && rate <= 384000 && channels >= 1 && channels <= 8 &&
         (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

void CTimeLineDoc::SetSampleFormat(int rate, int channels, int bits) {
  // The audio position advances by bytes over the byte rate: the rate must
  // follow the format and never be 0.
  if (!SoundFormatUsable(rate, channels, bits)) return;
  // The format and its byte rate change under one hold of the lock, so Settings never pairs a new
  // format with an old rate.
  CriticalSectionLock lk(&lock_);
  sampleRate_ = rate;
  channels_ = channels;
  bitsPerSample_ = bits;
  byteRate_ = ByteRateOf(rate, channels, bits);
}

void CTimeLineDoc::GetSampleFormat(int& rate, int& channels, int& bits) {
  const ProductionSettings now = Settings();
  rate = now.rate;
  channels = now.channels;
  bits = now.bits;
}

// Copies the settings out in one hold of the lock, for callers that need values belonging
// together. The initializers are matched to the members of ProductionSettings by position, so a
// change of order there has to be made here as well.
CTimeLineDoc::ProductionSettings CTimeLineDoc::Settings() {
  CriticalSectionLock lk(&lock_);
  return {frameWidth_, frameHeight_, sampleRate_, channels_, bitsPerSample_, frameDuration_, byteRate_};
}

// The two halves are checked and stored separately: a refused size does not keep a usable sound
// format from being set, nor the other way round.
void CTimeLineDoc::SetParameter(int width, int height, int rate, int channels, int bits) {
  SetFrameSize(width, height);
  SetSampleFormat(rate, channels, bits);
}

void CTimeLineDoc::SetOutType(int type) { outType_ = type; }
int CTimeLineDoc::GetOutType() { return outType_; }

void CTimeLineDoc::SetOutXmlID(unsigned profile, unsigned format) {
  profileXmlId_ = profile;
  formatXmlId_ = format;
}
unsigned CTimeLineDoc::GetOutProfileXmlID() { return profileXmlId_; }
unsigned CTimeLineDoc::GetOutFormatXmlID() { return formatXmlId_; }

void CTimeLineDoc::SetOutFileFormat(const tagFileFormatContext* format, unsigned profile, unsigned formatId, int) {
  // The block is copied whole. Without one the old block stays, but the two ids are still
  // replaced.
  if (format) std::memcpy(&outFormat_, format, sizeof outFormat_);
  SetOutXmlID(profile, formatId);
}

// This and the path below point into the document's own block, not to a copy: what a caller writes
// there changes the settings, and the pointer lasts as long as the document.
tagFileFormatContext* CTimeLineDoc::GetOutFileFormat() { return &outFormat_; }
WCHAR* CTimeLineDoc::GetOutFilePathName() { return outFormat_.filePath; }

bool CTimeLineDoc::SetOutFilePathName(const WCHAR* path) {
  // A longer path would run over the fields behind it.
  if (!path || win32::StrLen(path) >= static_cast<size_t>(kOutFilePathUnits)) return false;
  // The length test above leaves room for the NUL: a path has at most kOutFilePathUnits - 1 units.
  win32::StrCopy(outFormat_.filePath, kOutFilePathUnits, path);
  return true;
}

void CTimeLineDoc::SetExternData(void* data, int len) {
  // Null data or a length that is not positive clears what was stored.
  if (!data || len <= 0) {
    externData_.clear();
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  externData_.assign(bytes, bytes + len);
}

int CTimeLineDoc::GetExternData(void* buffer, int len) {
  if (!buffer || len <= 0 || externData_.empty()) return 0;
  // A short buffer gets the first len bytes, and the return value tells how many were copied, not
  // how many are stored.
  const int n = std::min(len, static_cast<int>(externData_.size()));
  std::memcpy(buffer, externData_.data(), static_cast<size_t>(n));
  return n;
}

void CTimeLineDoc::SetCaptureSound(bool capture) { captureSound_ = capture; }

int64_t CTimeLineDoc::EstimateVideoSize() {
  // Rates from a damaged block count as 0; the product may pass 64 bits.
  const __int128 bitsPerSecond =
      __int128(std::max(outFormat_.videoBitrate, 0)) + std::max(outFormat_.audioBitrate, 0);
  // Times count 10000000 units to the second, and 8 turns bits into bytes. One minute is 600000000
  // units; at 8192000 bits per second in all that makes 61440000 bytes. Multiplying before
  // dividing keeps fractions of a second, which is why the wide type is needed.
  const __int128 bytes = __int128(GetTimeLineLength()) * bitsPerSecond / 10000000 / 8;
  // An estimate too large for 64 bits is held at the largest value instead of wrapping to a
  // negative one.
  return bytes > INT64_MAX ? INT64_MAX : static_cast<int64_t>(bytes);
}

// ---- tracks ----

CClipList* CTimeLineDoc::GetMediaList() { return &media_; }
CClipList* CTimeLineDoc::GetMusicList() { return &music_; }
CClipList* CTimeLineDoc::GetTextList() { return &text_; }
CClipList* CTimeLineDoc::GetDecorateList() { return &decorate_; }
int CTimeLineDoc::GetMediaCount() { return media_.GetCount(); }
int CTimeLineDoc::GetMusicCount() { return music_.GetCount(); }
int CTimeLineDoc::GetTextCount() { return text_.GetCount(); }
int CTimeLineDoc::GetDecorateCount() { return decorate_.GetCount(); }

CClipList* CTimeLineDoc::TrackOf(ListType type) {
  switch (type) {
    case ListMedia: return &media_;
    case ListMusic: return &music_;
    case ListText: return &text_;
    case ListDecorate: return &decorate_;
  }
  // Reached by a number outside the enumeration, which a cast can produce. Callers have to test
  // for null.
  return nullptr;
}

CElementObject* CTimeLineDoc::ElementOf(int index, ListType type) {
  CClipList* track = TrackOf(type);
  return track ? track->GetObjectW(index) : nullptr;
}

int CTimeLineDoc::GetElementListCount(ListType type) {
  CClipList* track = TrackOf(type);
  return track ? track->GetCount() : 0;
}

int CTimeLineDoc::Empty() {
  return GetMediaCount() == 0 && GetMusicCount() == 0 && GetTextCount() == 0 && GetDecorateCount() == 0;
}

CMultiTransitionObject* CTimeLineDoc::GetMediaObject(int index) {
  // The cast gives null for an element of another class as well as for a null element, so callers
  // of these typed getters need just the one test.
  return dynamic_cast<CMultiTransitionObject*>(media_.GetObjectW(index));
}
CClipObject* CTimeLineDoc::MediaClip(int index) { return dynamic_cast<CClipObject*>(media_.GetObjectW(index)); }
CClipObject* CTimeLineDoc::GetMusicObject(int index) { return dynamic_cast<CClipObject*>(music_.GetObjectW(index)); }
CTextEffectContext* CTimeLineDoc::GetTextObject(int index) {
  return dynamic_cast<CTextEffectContext*>(text_.GetObjectW(index));
}
CDecorateObject* CTimeLineDoc::GetDecorateObject(int index) {
  return dynamic_cast<CDecorateObject*>(decorate_.GetObjectW(index));
}

// ---- timing ----

int64_t CTimeLineDoc::GetMediaTrackLength(int n) {
  // A positive n measures the first n elements; a negative one, or one beyond the count, measures
  // the whole track. Since 0 means no elements, it must not reach the walk, which would go through
  // to the end.
  if (n == 0) return 0;
  int64_t length = 0;
  WalkMedia(media_, [&](int i, int64_t, int64_t end, CElementObject*) {
    length = end;
    return n > 0 && i == n - 1;
  });
  return length;
}

// Entry i is the end of element i. One walk yields them all, where calling GetEndTime for each
// would start again from the first element every time.
std::vector<int64_t> CTimeLineDoc::GetMediaEnds() {
  std::vector<int64_t> ends;
  WalkMedia(media_, [&](int, int64_t, int64_t end, CElementObject*) {
    ends.push_back(end);
    return false;
  });
  return ends;
}

int64_t CTimeLineDoc::GetMusicTrackLength() { return PlacedTrackLength(music_); }
int64_t CTimeLineDoc::GetTextEffectLength() { return PlacedTrackLength(text_); }
int64_t CTimeLineDoc::GetDecorateTrackLength() { return PlacedTrackLength(decorate_); }

int64_t CTimeLineDoc::GetTimeLineLength() {
  // The tracks are measured one after another, each under its own lock, and the one that ends last
  // sets the length.
  return std::max({GetMediaTrackLength(-1), GetMusicTrackLength(), GetTextEffectLength(), GetDecorateTrackLength()});
}

int64_t CTimeLineDoc::GetStartTime(int index, ListType type) {
  if (type != ListMedia) {
    CElementObject* e = ElementOf(index, type);
    return e ? e->GetTrackStart() : 0;
  }
  int64_t start = 0;
  // A media element's place follows from those before it, so it is found by walking there. An
  // index outside the track leaves 0, which is also the start of the first element, so the result
  // does not tell the two apart.
  WalkMedia(media_, [&](int i, int64_t s, int64_t, CElementObject*) {
    if (i == index) start = s;
    return i == index;
  });
  return start;
}

int64_t CTimeLineDoc::GetEndTime(int index, ListType type) {
  if (type != ListMedia) {
    CElementObject* e = ElementOf(index, type);
    return e ? e->GetTrackStart() + e->GetTrackLength() : 0;
  }
  int64_t end = 0;
  // The walk stops at the wanted element; an index it never meets gives 0.
  WalkMedia(media_, [&](int i, int64_t, int64_t e, CElementObject*) {
    if (i == index) end = e;
    return i == index;
  });
  return end;
}

int CTimeLineDoc::GetElementIndex(int64_t time, ListType type) {
  int found = -1;
  if (type == ListMedia) {
    WalkMedia(media_, [&](int i, int64_t, int64_t end, CElementObject*) {
      // The first element that ends at or after the time wins, so within a transition it is the
      // outgoing one. With places 0 to 50 and 40 to 80, times 45 and 50 find element 0, 51 finds
      // element 1, and 90 finds none.
      if (end >= time) found = i;
      return found >= 0;
    });
    return found;
  }
  CClipList* track = TrackOf(type);
  if (!track) return -1;
  track->BeginUpdateItem();
  for (int i = 0, n = track->GetCount(); i < n && found < 0; ++i) {
    CElementObject* e = track->GetObjectW(i);
    // Here the time must lie within the element, both ends included, so a gap gives -1. Where
    // elements overlap or touch, the one with the lower index wins.
    if (e->GetTrackStart() <= time && time <= e->GetTrackStart() + e->GetTrackLength()) found = i;
  }
  track->EndUpdateItem();
  return found;
}

int64_t CTimeLineDoc::GetElementTrackLength(int index, ListType type) {
  CElementObject* e = ElementOf(index, type);
  if (!e) {
    OrvoPrintfTextA("Error Get Element TrackLength(lt: %d, index: %d)", static_cast<int>(type), index);
    return 0;
  }
  return e->GetTrackLength();
}

// Production reads the places of elements on its own thread: the whole
// media track is walked under the track's lock, and the spans of the open
// clips are worked out under the document lock, so a place changes under
// both. A media element's length also moves its out time and every element
// after it, which no walk may see half done.
bool CTimeLineDoc::EditPlacement(int index, ListType type, const std::function<void(CElementObject*)>& edit) {
  CClipList* track = TrackOf(type);
  if (!track) return false;
  // The document lock is taken before the track lock. Code that needs both has to keep this order,
  // or two threads could each wait for the other. The edit runs with both held.
  CriticalSectionLock lk(&lock_);
  track->BeginUpdateItem();
  CElementObject* e = track->GetObjectW(index);
  if (e) edit(e);
  track->EndUpdateItem();
  // Past the unlock the pointer is only compared with null, not followed, as another thread may
  // change the track by now.
  return e != nullptr;
}

void CTimeLineDoc::SetElementTrackLength(int index, int64_t length, ListType type) {
  if (!EditPlacement(index, type, [length](CElementObject* e) { e->SetTrackLength(length); }))
    OrvoPrintfTextA("Error Set Element TrackLength(lt: %d, index: %d)", static_cast<int>(type), index);
}

void CTimeLineDoc::SetElementTrackStart(int index, int64_t start, ListType type) {
  if (type == ListMedia) return;  // media elements lie where their neighbours put them
  EditPlacement(index, type, [start](CElementObject* e) { e->SetTrackStart(start); });
}

int64_t CTimeLineDoc::GetElementCropStart(int index, ListType type) {
  // Only media and music elements can be clips with a crop; the other tracks give 0 without a
  // lookup.
  auto* clip = type == ListMedia || type == ListMusic ? dynamic_cast<CClipObject*>(ElementOf(index, type)) : nullptr;
  return clip ? clip->GetCropStart() : 0;
}

void CTimeLineDoc::SetElementCropStart(int index, int64_t start, ListType type) {
  auto* clip = type == ListMedia || type == ListMusic ? dynamic_cast<CClipObject*>(ElementOf(index, type)) : nullptr;
  if (clip) clip->SetCropStart(start);
}

void CTimeLineDoc::SetElementCropTime(int index, int64_t start, int64_t end, ListType type) {
  // Text and decorations have no crop, so the call does nothing for them.
  if (type != ListMedia && type != ListMusic) return;
  EditPlacement(index, type, [&](CElementObject* e) {
    if (auto* clip = dynamic_cast<CClipObject*>(e)) clip->SetCropTime(start, end);
  });
}

int64_t CTimeLineDoc::GetMediaStayTime(int index) {
  CMultiTransitionObject* m = GetMediaObject(index);
  if (!m) return 0;
  // The stay time is what remains between the two transitions: a length of 80 with an out time of
  // 10 and an incoming transition of 15 stays for 55.
  return m->GetTrackLength() - m->GetTransitionOutTime() - GetMediaTransitionInTime(index);
}

void CTimeLineDoc::SetMediaStayTime(int64_t stay, int index) {
  if (stay < 0) return;
  EditPlacement(index, ListMedia, [&](CElementObject* e) {
    auto* m = dynamic_cast<CMultiTransitionObject*>(e);
    // The reverse of GetMediaStayTime: a stay of 30 with an out time of 10 and an incoming
    // transition of 5 makes a length of 45. Even a stay of 0 leaves exactly enough for both
    // transitions, so the element's own fitting does not cut its out time.
    if (m) m->SetTrackLength(stay + m->GetTransitionOutTime() + GetMediaTransitionInTime(index));
  });
}

int64_t CTimeLineDoc::GetMediaTransitionInTime(int index) {
  // The incoming transition is the out time of the element before, not a value of its own; the
  // first element has none.
  return index > 0 ? GetMediaTransitionOutTime(index - 1) : 0;
}

int64_t CTimeLineDoc::GetMediaTransitionOutTime(int index) {
  CMultiTransitionObject* m = GetMediaObject(index);
  return m ? m->GetTransitionOutTime() : 0;
}

void CTimeLineDoc::SetMediaTransitionOut(int64_t time, int index) { SetTransitionLength(time, index); }

unsigned CTimeLineDoc::GetTransitionID(int index) {
  CMultiTransitionObject* m = GetMediaObject(index);
  return m ? m->GetTransitionID() : 0;
}

bool CTimeLineDoc::SetTransitionID(unsigned id, int index) {
  CMultiTransitionObject* m = GetMediaObject(index);
  // A nonzero id on an element whose out time is 0 also gives it the default out time, as far as
  // its length and neighbours allow. That overlap moves the elements after it to an earlier time.
  return m && m->SetTransitionID(id);
}

int64_t CTimeLineDoc::GetTransitionLength(int index) { return GetMediaTransitionOutTime(index); }

bool CTimeLineDoc::SetTransitionLength(int64_t length, int index) {
  CMultiTransitionObject* m = GetMediaObject(index);
  // True only says that the element exists. The time is held to what this element and the next can
  // spare: at a length of 40 with an incoming transition of 15 it gets at most 25. A caller that
  // needs the result reads it back with GetTransitionLength.
  return m && m->SetTransitionOutTime(length);
}

bool CTimeLineDoc::VideoValidate() {
  // Music is left out, since a timeline holding nothing else has no picture.
  return std::max({GetMediaTrackLength(-1), GetTextEffectLength(), GetDecorateTrackLength()}) > 0;
}

// The length of any track counts, so a timeline without music or clips passes too.
bool CTimeLineDoc::AudioValidate() { return GetTimeLineLength() > 0; }

CClipObject* CTimeLineDoc::CheckedMediaClip(int index) {
  CClipObject* clip = MediaClip(index);
  // Also logged when the index is good but the element is not a clip, so the message does not
  // prove a bad index.
  if (!clip) OrvoPrintfTextA("index out of range(%d->%d)", index, GetMediaCount());
  return clip;
}

bool CTimeLineDoc::VideoValidate(int index, ListType type) {
  if (type == ListMedia) {
    CClipObject* clip = CheckedMediaClip(index);
    return clip && clip->VideoValidate();
  }
  // Text and decorations count as picture by their track alone; the index is not looked at.
  return type == ListText || type == ListDecorate;
}

bool CTimeLineDoc::AudioValidate(int index, ListType type) {
  if (type == ListMedia) {
    CClipObject* clip = CheckedMediaClip(index);
    return clip && clip->AudioValidate();
  }
  // A music item counts as sound by its track alone, again without looking at the index.
  return type == ListMusic;
}

// ---- selection ----

bool CTimeLineDoc::GetElementSelected(int index, ListType type) {
  CClipList* track = TrackOf(type);
  return track && track->GetSelected(index);
}

bool CTimeLineDoc::SetElementSelected(int index, bool select, ListType type) {
  CClipList* track = TrackOf(type);
  return track && track->SetSelected(index, select);
}

bool CTimeLineDoc::SelecteElementAll(bool select, ListType type) {
  CClipList* track = TrackOf(type);
  return track && track->SelectedAll(select);
}

bool CTimeLineDoc::SelectedAll(bool select) {
  bool changed = false;
  // The results are joined with |= because it always makes the call: a short-circuiting || would
  // skip the remaining tracks after the first that returned true.
  for (CClipList* track : {TrackOf(ListMedia), TrackOf(ListMusic), TrackOf(ListText), TrackOf(ListDecorate)})
    changed |= track->SelectedAll(select);
  return changed;
}

void CTimeLineDoc::GetElementSelectedRange(int& first, int& last, ListType type) {
  CClipList* track = TrackOf(type);
  // Set first, so that a track number outside the enumeration leaves both ends at -1.
  first = last = -1;
  if (track) first = track->GetSelectIndex(&last);
}

int CTimeLineDoc::GetSelectedIndex(ListType type) {
  CClipList* track = TrackOf(type);
  // Only the first selected index is wanted here, so no place for the last one is passed.
  return track ? track->GetSelectIndex(nullptr) : -1;
}
