// The multi-clip object: styles applied, per-object sound, the record tail.
#include "MultiClipObject.h"

#include <algorithm>

#include "MotionRecord.h"
#include "QVMemoryStream.h"
#include "StyleTemplates.h"
#include "qvlog.h"

namespace {
// Marks where the style tail starts, after the motion clip record; a reader that does not find it
// refuses the record.
constexpr char16_t kMultiTag[] = u"Multi Clip Object";
// ReadFromStream accepts this number alone, so raising it makes records already written unreadable
// unless the reader learns both.
constexpr uint32_t kMultiRecordVersion = 1;
}  // namespace

CMultiClipObject::CMultiClipObject() = default;
CMultiClipObject::CMultiClipObject(const WCHAR* path) : CMotionClipObject(path) {}
CMultiClipObject::CMultiClipObject(unsigned argb) : CMotionClipObject(argb) {}
CMultiClipObject::~CMultiClipObject() = default;

// The order here is the order ReadFromStream expects: base record, tag, version, style id and a
// spare zero word.
bool CMultiClipObject::WriteToStream(CQVMemoryStream* stream) {
  if (!stream || !CMotionClipObject::WriteToStream(stream)) return false;
  return motiondef::RecordWriter(stream).Tag(kMultiTag).U32(kMultiRecordVersion).U32(styleId_.load()).U32(0).ok();
}

bool CMultiClipObject::ReadFromStream(CQVMemoryStream* stream) {
  if (!stream) return false;
  // Kept so that a refused tail can put the stream back to where the caller had it.
  const int start = stream->Tell();
  // What the clip is now, to go back to when the tail breaks off.
  CQVMemoryStream backup;
  // The qualified call writes the base part without the tail. The style id needs no backup, since
  // it changes only after the tail has been read whole.
  if (!CMotionClipObject::WriteToStream(&backup)) return false;
  if (!CMotionClipObject::ReadFromStream(stream)) return false;
  uint32_t version = 0, styleId = 0, reserved = 0;
  motiondef::RecordReader r(stream);
  r.Tag(kMultiTag).U32(version).U32(styleId).U32(reserved);
  if (!r.ok() || version != kMultiRecordVersion) {
    // Writing left the backup at its end, so it must be rewound before the base part is read back
    // from it.
    backup.Seek(0, QVSeekBegin);
    CMotionClipObject::ReadFromStream(&backup);
    stream->Seek(start, QVSeekBegin);
    return false;
  }
  styleId_ = styleId;
  return true;
}

// The cast gives null for a source that is not a multi-clip object, and the id here then stays. An
// atomic cannot be copied, so its value is loaded first.
CElementObject& CMultiClipObject::operator=(const CElementObject& other) {
  CMotionClipObject::operator=(other);
  if (const auto* multi = dynamic_cast<const CMultiClipObject*>(&other)) styleId_ = multi->styleId_.load();
  return *this;
}

// ---- styles ---------------------------------------------------------------------

bool CMultiClipObject::ApplyTemplate(unsigned styleId) {
  const motiondef::MotionTemplate* t = multistyles::StyleTemplates().Find(styleId);
  if (!t || !CMotionClipObject::CopyFromTemplate(t->body)) return false;
  // Set only after the body was copied, so an unknown id or a refused copy leaves the former style
  // id.
  styleId_ = styleId;
  return true;
}

bool CMultiClipObject::CopyFromTemplate(unsigned id, int kind) {
  return kind == TemplateKindStyle ? ApplyTemplate(id) : CMotionClipObject::CopyFromTemplate(id, kind);
}

namespace {
// Falls back to an icon drawn from the motion when the path is null, empty or cannot be read.
std::vector<unsigned char> StyleIcon(const WCHAR* iconPath, const CMotionContext& body) {
  std::vector<unsigned char> icon;
  if (iconPath && *iconPath && motiondef::ReadIconFile(iconPath, icon)) return icon;
  return motiondef::DrawTemplateIcon(body);
}
}  // namespace

unsigned CMultiClipObject::SaveAsTemplate(const WCHAR* name, const WCHAR* iconPath, int kind) {
  if (kind != TemplateKindStyle) return CMotionClipObject::SaveAsTemplate(name, iconPath, kind);
  CMotionContext body;
  // 0 is the failure result, for a null or empty name as well as for a store that refuses the
  // template.
  if (!name || !*name || !GetMotionContext(body)) return 0;
  const unsigned id = multistyles::StyleTemplates().Add(name, u"", StyleIcon(iconPath, body), body);
  // From here on the clip counts as showing the template it was saved as, so StyleValidate is true
  // even with one object.
  if (id) styleId_ = id;
  return id;
}

bool CMultiClipObject::UpdateToTemplate(unsigned id, int kind) {
  if (kind != TemplateKindStyle) return CMotionClipObject::UpdateToTemplate(id, kind);
  CMotionContext body;
  // Only the arrangement is handed over; the nulls stand for the name and the icon.
  return GetMotionContext(body) && multistyles::StyleTemplates().Update(id, nullptr, nullptr, &body);
}

bool CMultiClipObject::UpdateToTemplate(unsigned id, const WCHAR* name, const WCHAR* iconPath, int kind) {
  if (kind != TemplateKindStyle) return CMotionClipObject::UpdateToTemplate(id, name, iconPath, kind);
  CMotionContext body;
  if (!GetMotionContext(body)) return false;
  // A string must not be built from a null pointer, so a null name becomes empty text here and is
  // passed on as null below. The icon, in contrast, is made anew on every such update.
  const std::u16string text = name ? std::u16string(name) : std::u16string();
  const std::vector<unsigned char> icon = StyleIcon(iconPath, body);
  return multistyles::StyleTemplates().Update(id, name ? &text : nullptr, &icon, &body);
}

// Compares each state with the first. Two states at zoom 0.5 in the same place give false; zoom 1
// followed by 1.25 gives true. With no states the comparison never runs, so states[0] is not
// touched.
bool CMultiClipObject::MotionValidate() {
  ObjectMotion m;
  if (!GetObjectMotion(0, m)) return false;
  return std::any_of(m.states.begin(), m.states.end(), [&](const MotionState& s) { return !(s == m.states[0]); });
}

// The id is needed beside the count because a style such as the slow zoom has a single object.
bool CMultiClipObject::StyleValidate() { return styleId_ != 0 || GetMotionObjectCount() > 1; }

bool CMultiClipObject::RestoreMotionClipObject() {
  while (GetMotionObjectCount() > 1) DeleteClipObject(GetMotionObjectCount() - 1);
  // Objects are deleted from the last index down, which leaves object 0. Clearing the id as well
  // is what makes StyleValidate false again.
  styleId_ = 0;
  return SetObjectMotion(0, ObjectMotion{});
}

unsigned CMultiClipObject::GetStyleId() { return styleId_; }

// ---- sound of each object -------------------------------------------------------

bool CMultiClipObject::ObjectAudioExist(int object) {
  // The sound calls look the object up by index and treat a null result as no such object.
  CClipObject* clip = GetMotionClipObject(object);
  return clip && clip->AudioStreamExist();
}

bool CMultiClipObject::ObjectAudioValidate(int object) { return ClipAudioValidate(object); }

bool CMultiClipObject::SetObjectAudioValidate(bool on, int object) {
  CClipObject* clip = GetMotionClipObject(object);
  if (!clip) return false;
  // The clip stores muting, the opposite of this flag, so on = true clears it.
  clip->SetMuteAudio(!on);
  return true;
}

bool CMultiClipObject::SetObjectAudioVolume(int volume, int object) {
  CClipObject* clip = GetMotionClipObject(object);
  if (!clip) return false;
  clip->SetVolume(volume);
  return true;
}

int CMultiClipObject::GetObjectAudioVolume(int object) {
  CClipObject* clip = GetMotionClipObject(object);
  // 0 can mean a silent object or no object at that index.
  return clip ? clip->GetVolume() : 0;
}
