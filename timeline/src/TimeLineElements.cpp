// The document: media and music element accessors. A missing element gives
// 0, null or no effect.
#include <algorithm>
#include <utility>

#include "TimeLineDoc.h"
#include "qvlog.h"

namespace {
// GetElementType's colour, image, video, sound as the host numbers them.
constexpr int kMediaTypeOfElement[] = {1, 0, 2, 3};

// Calls a member of the element, or gives the result type's zero when there
// is no element.
template <typename Obj, typename Class, typename R, typename... Params, typename... Args>
R Forward(Obj* element, R (Class::*member)(Params...), Args&&... args) {
  // R() is 0 for numbers, false for bool, null for pointers, and is also valid when R is void, so
  // getters and setters can share this one helper. Params comes from the member and Args from the
  // call, so an argument need only convert to the parameter's type. The pointer type has no const,
  // so a const member function will not match it.
  if (!element) return R();
  return (element->*member)(std::forward<Args>(args)...);
}
}  // namespace

// Gives -1 both for a missing element and for a type outside the table, so callers cannot tell the
// two apart.
int CTimeLineDoc::GetMediaType(int index) {
  CClipObject* clip = MediaClip(index);
  if (!clip) return -1;
  const int type = clip->GetElementType();
  // The range check keeps the lookup inside the four entries. Colour and image swap numbers: type
  // 0 becomes 1 and type 1 becomes 0, while 2 and 3 stay the same. A type of 4 gives -1.
  return type >= 0 && type < 4 ? kMediaTypeOfElement[type] : -1;
}

// A missing element is logged and reads as opaque black, not as 0, which would be fully
// transparent in ARGB.
unsigned CTimeLineDoc::GetMediaColor(int index) {
  if (CClipObject* clip = MediaClip(index)) return clip->GetColor();
  OrvoPrintfTextA("Error Color Media Index(%d).", index);
  return 0xFF000000;
}

// Both sizes are the colour clip constants and do not depend on any element.
int CTimeLineDoc::GetMediaDefaultWidth() { return kColorClipWidth; }
int CTimeLineDoc::GetMediaDefaultHeight() { return kColorClipHeight; }

int64_t CTimeLineDoc::GetMediaOriginalLength(int index) {
  CClipObject* clip = MediaClip(index);
  // Takes the longer of the two streams, so a clip with 8000 of video and 8200 of audio counts as
  // 8200.
  return clip ? std::max(clip->GetVideoLength(), clip->GetAudioLength()) : 0;
}

// The result tells whether the element was found. It says nothing about what SetExternData did
// with the data.
int CTimeLineDoc::SetMediaExternData(int index, void* data, int len) {
  CClipObject* clip = MediaClip(index);
  if (!clip) return 0;
  clip->SetExternData(data, len);
  return 1;
}

// Null stands for a missing element, so check the result before using it as a string.
const WCHAR* CTimeLineDoc::GetMediaFileName(int i) { return Forward(MediaClip(i), &CClipObject::GetFilePath); }
void* CTimeLineDoc::GetMediaEditData(int i) { return Forward(MediaClip(i), &CClipObject::GetEditData); }
void CTimeLineDoc::SetMediaEditData(int i, void* data) { Forward(MediaClip(i), &CClipObject::SetEditData, data); }
int CTimeLineDoc::GetMediaClipValidate(int i) { return Forward(MediaClip(i), &CClipObject::GetCropValidate); }
void CTimeLineDoc::SetMediaClipValidate(int i, int valid) {
  Forward(MediaClip(i), &CClipObject::SetCropValidate, valid);
}
// A missing element also gives 0, the same as a crop that begins at the very start. Test
// GetMediaObject first where the difference matters.
int64_t CTimeLineDoc::GetMediaClipStart(int i) { return Forward(MediaClip(i), &CClipObject::GetCropStart); }
// Start and end are set separately and are not compared here, so keeping start before end is up to
// the caller.
void CTimeLineDoc::SetMediaClipStart(int i, int64_t start) { Forward(MediaClip(i), &CClipObject::SetCropStart, start); }
int64_t CTimeLineDoc::GetMediaClipEnd(int i) { return Forward(MediaClip(i), &CClipObject::GetCropEnd); }
void CTimeLineDoc::SetMediaClipEnd(int i, int64_t end) { Forward(MediaClip(i), &CClipObject::SetCropEnd, end); }
bool CTimeLineDoc::MediaAudioExist(int i) {
  // Asked of the element itself, not of its clip as in the neighbouring accessors. The trailing 0
  // has to be written out, because a call through a member pointer does not apply default
  // arguments.
  return Forward(GetMediaObject(i), &CMultiTransitionObject::ObjectAudioExist, 0);
}
bool CTimeLineDoc::MediaAudioValidate(int i) {
  return Forward(GetMediaObject(i), &CMultiTransitionObject::ObjectAudioValidate, 0);
}
// The value comes first and the index last, the reverse of the crop setters. The volume setters
// follow the same order, and since both of their arguments are int, swapping them would still
// compile.
void CTimeLineDoc::SetMediaAudioValidate(bool use, int i) {
  Forward(GetMediaObject(i), &CMultiTransitionObject::SetObjectAudioValidate, use, 0);
}
int CTimeLineDoc::GetMediaAudioVolume(int i) { return Forward(MediaClip(i), &CClipObject::GetVolume); }
void CTimeLineDoc::SetMediaAudioVolume(int volume, int i) { Forward(MediaClip(i), &CClipObject::SetVolume, volume); }
int CTimeLineDoc::GetMediaReservedData(int i, unsigned* id, void** ptr) {
  // When there is no element the member is not called, so id and ptr keep whatever the caller had
  // in them. Check the 0 result before reading them.
  return Forward(MediaClip(i), &CClipObject::GetReservedData, id, ptr);
}
void CTimeLineDoc::SetMediaReservedData(int i, unsigned id, void* ptr) {
  Forward(MediaClip(i), &CClipObject::SetReservedData, id, ptr);
}
int CTimeLineDoc::GetMediaExternData(int i, void* buffer, int len) {
  // With no element the buffer is left unwritten and the result is 0.
  return Forward(MediaClip(i), &CClipObject::GetExternData, buffer, len);
}

// ---- music ----

const WCHAR* CTimeLineDoc::GetMusicFileName(int i) { return Forward(GetMusicObject(i), &CClipObject::GetFilePath); }
// A music element is a clip itself, so these accessors use GetMusicObject directly and skip the
// MediaClip step of the media track.
int64_t CTimeLineDoc::GetFadeInTime(int i) {
  return Forward(GetMusicObject(i), &CClipObject::GetAudioFadeInDuration);
}
int64_t CTimeLineDoc::GetFadeOutTime(int i) {
  return Forward(GetMusicObject(i), &CClipObject::GetAudioFadeOutDuration);
}
void CTimeLineDoc::SetFadeInTime(int i, int64_t time) {
  Forward(GetMusicObject(i), &CClipObject::SetAudioFadeInDuration, time);
}
void CTimeLineDoc::SetFadeOutTime(int i, int64_t time) {
  Forward(GetMusicObject(i), &CClipObject::SetAudioFadeOutDuration, time);
}
int64_t CTimeLineDoc::GetMusicClipStart(int i) { return Forward(GetMusicObject(i), &CClipObject::GetCropStart); }
int64_t CTimeLineDoc::GetMusicClipEnd(int i) { return Forward(GetMusicObject(i), &CClipObject::GetCropEnd); }
void CTimeLineDoc::SetMusicClipStart(int i, int64_t start) {
  Forward(GetMusicObject(i), &CClipObject::SetCropStart, start);
}
void CTimeLineDoc::SetMusicClipEnd(int i, int64_t end) { Forward(GetMusicObject(i), &CClipObject::SetCropEnd, end); }
void CTimeLineDoc::SetMusicClipValidate(int i, int valid) {
  Forward(GetMusicObject(i), &CClipObject::SetCropValidate, valid);
}
// Only the audio length counts for music. The media version takes the longer of video and audio.
int64_t CTimeLineDoc::GetMusicOriginalLength(int i) {
  return Forward(GetMusicObject(i), &CClipObject::GetAudioLength);
}
int CTimeLineDoc::GetMusicVolume(int i) { return Forward(GetMusicObject(i), &CClipObject::GetVolume); }
void CTimeLineDoc::SetMusicVolume(int volume, int i) { Forward(GetMusicObject(i), &CClipObject::SetVolume, volume); }
