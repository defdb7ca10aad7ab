// The video edit context calls. Every call takes the context's lock, so the
// edit dialog and a player thread may use one context at once.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "EditContext.h"
#include "QVMemoryStream.h"
#include "RecordIO.h"
#include "VideoFrame.h"
#include "qvlog.h"

using namespace medialib;

namespace {
constexpr char16_t kEditTag[] = u"Video Edit Context";
constexpr uint32_t kEditRecordVersion = 1;

// Runs f on the settings under the context's lock. A refused handle gives R{}, so 0, FALSE or
// null; calls that need another failure value do their own locking.
template <typename F>
auto WithContext(void* ctx, F&& f) {
  VideoEditContext* c = ContextOf(ctx);
  using R = decltype(f(c->settings));
  if (!c) return R{};
  std::lock_guard<std::mutex> g(c->lock);
  return f(c->settings);
}

// Infinities and NaN become 0 instead of reaching the clamp.
double Clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

}  // namespace

namespace medialib {

OrvoClipRect InsideUnit(const OrvoClipRect& area) {
  // Kept inside the frame and never empty, so a crop always leaves a picture.
  OrvoClipRect r{Clamp01(area.x), Clamp01(area.y), Clamp01(area.width), Clamp01(area.height)};
  // The size gives way to the position: x 0.8 with width 0.5 keeps x and cuts the width to 0.2.
  r.width = std::max(std::min(r.width, 1.0 - r.x), 1e-4);
  r.height = std::max(std::min(r.height, 1.0 - r.y), 1e-4);
  // Needed when the smallest size was forced: x 1 gets width 0.0001 and moves back to 0.9999.
  r.x = std::min(r.x, 1.0 - r.width);
  r.y = std::min(r.y, 1.0 - r.height);
  return r;
}

// Writes exactly n units, NULs and whatever follows them included, so the field has a fixed size
// in the record.
bool WriteChars(CQVMemoryStream* s, const WCHAR* text, int n) {
  for (int i = 0; i < n; ++i)
    if (!WriteU16(s, uint16_t(text[i]))) return false;
  return true;
}

bool ReadChars(CQVMemoryStream* s, WCHAR* text, int n) {
  for (int i = 0; i < n; ++i) {
    uint16_t c = 0;
    if (!ReadU16(s, c)) return false;
    text[i] = WCHAR(c);
  }
  return true;
}

// The closing zero is a reserved field. ReadFont reads it and ignores the value, but it must stay
// or all that follows would shift.
bool WriteFont(CQVMemoryStream* s, const tagOrvoFont& f) {
  return WriteChars(s, f.face, 32) && WriteU32(s, uint32_t(f.size)) && WriteU32(s, f.color) &&
         WriteU32(s, uint32_t(f.style)) && WriteU32(s, 0);
}

bool ReadFont(CQVMemoryStream* s, tagOrvoFont& f) {
  uint32_t reserved = 0;
  return ReadChars(s, f.face, 32) && ReadI32(s, f.size) && ReadU32(s, f.color) && ReadI32(s, f.style) &&
         ReadU32(s, reserved);
}

bool WriteRect(CQVMemoryStream* s, const OrvoClipRect& r) {
  return WriteF64(s, r.x) && WriteF64(s, r.y) && WriteF64(s, r.width) && WriteF64(s, r.height);
}

bool ReadRect(CQVMemoryStream* s, OrvoClipRect& r) {
  return ReadF64(s, r.x) && ReadF64(s, r.y) && ReadF64(s, r.width) && ReadF64(s, r.height);
}

// Settings that are switched off are written too, so their values survive saving and the record
// has the same layout up to the effects. ReadEditSettings must read the same fields in the same
// order.
bool WriteEditSettings(CQVMemoryStream* s, const EditSettings& e) {
  if (!WriteTag(s, kEditTag) || !WriteU32(s, kEditRecordVersion)) return false;
  if (!WriteU32(s, e.cropValid) || !WriteRect(s, e.crop)) return false;
  if (!WriteU32(s, e.deinterlaceValid) || !WriteI64(s, e.deinterlaceStart) || !WriteI64(s, e.deinterlaceEnd))
    return false;
  const tagWatermarkInfo& w = e.watermark;
  if (!WriteU32(s, e.watermarkValid) || !WriteU32(s, uint32_t(w.kind)) || !WriteRect(s, w.region) ||
      !WriteU32(s, uint32_t(w.transparency)))
    return false;
  if (!WriteChars(s, w.text, 256) || !WriteFont(s, w.font) || !WriteU32(s, uint32_t(e.effects.size()))) return false;
  for (const auto& x : e.effects)
    if (!WriteU32(s, x.id) || !WriteU32(s, uint32_t(x.value1)) || !WriteU32(s, uint32_t(x.value2)) ||
        !WriteU32(s, uint32_t(x.value3)))
      return false;
  return true;
}

bool ReadEditSettings(CQVMemoryStream* s, EditSettings& out) {
  // A local copy is filled first, so out is unchanged when any read fails or the tag or version
  // does not match.
  EditSettings e;
  uint32_t version = 0, crop = 0, deint = 0, wm = 0, count = 0;
  int32_t kind = 0;
  if (!ReadTag(s, kEditTag) || !ReadU32(s, version) || version != kEditRecordVersion) return false;
  if (!ReadU32(s, crop) || !ReadRect(s, e.crop)) return false;
  if (!ReadU32(s, deint) || !ReadI64(s, e.deinterlaceStart) || !ReadI64(s, e.deinterlaceEnd)) return false;
  tagWatermarkInfo& w = e.watermark;
  if (!ReadU32(s, wm) || !ReadI32(s, kind) || !ReadRect(s, w.region) || !ReadI32(s, w.transparency)) return false;
  w.kind = kind;
  // The effect count is checked against the same limit as in MBAddVideoEffect, before the list is
  // resized to it.
  if (!ReadChars(s, w.text, 256) || !ReadFont(s, w.font) || !ReadU32(s, count) || count > uint32_t(kMaxVideoEffects)) return false;
  e.effects.resize(count);
  for (auto& x : e.effects)
    if (!ReadU32(s, x.id) || !ReadI32(s, x.value1) || !ReadI32(s, x.value2) || !ReadI32(s, x.value3)) return false;
  e.cropValid = crop != 0;
  e.deinterlaceValid = deint != 0;
  e.watermarkValid = wm != 0;
  out = std::move(e);
  return true;
}

}  // namespace medialib

namespace medialib {

// Reads the kind straight through the untyped pointer, so both edit types must begin with their
// EditHandle part, and the handle must point to readable memory. Null and unknown kinds both come
// back as Freed.
EditKind KindOf(void* handle) {
  if (!handle) return EditKind::Freed;
  const EditKind k = static_cast<EditHandle*>(handle)->kind;
  return k == EditKind::Video || k == EditKind::Still ? k : EditKind::Freed;
}

// The counterpart of StillOf: a null handle is refused without a log line, a wrong kind with one.
VideoEditContext* ContextOf(void* handle) {
  const EditKind k = KindOf(handle);
  if (k == EditKind::Video) return static_cast<VideoEditContext*>(handle);
  if (handle) OrvoPrintfTextA("Edit data refused: not a video edit context.");
  return nullptr;
}

}  // namespace medialib

void* MBMallocVideoEditContext() { return new (std::nothrow) VideoEditContext; }

// Frees both kinds of edit data, casting to the real type so the right destructor runs. No lock is
// taken here, so the caller must be sure that no other thread still uses the handle.
void MBFreeVideoEditContext(void* ctx) {
  switch (KindOf(ctx)) {
    case EditKind::Video:
      delete static_cast<VideoEditContext*>(ctx);
      break;
    case EditKind::Still:
      delete static_cast<StillEditData*>(ctx);
      break;
    default:
      if (ctx) OrvoPrintfTextA("Edit data not freed: unknown block.");
      break;
  }
}

BOOL MBGetCropValidate(void* ctx) {
  return WithContext(ctx, [](EditSettings& e) { return BOOL(e.cropValid); });
}

void MBSetCropValidate(BOOL valid, void* ctx) {
  WithContext(ctx, [&](EditSettings& e) { return e.cropValid = valid != 0; });
}

// When FALSE comes back, the caller's area has not been written.
BOOL MBGetCropRect(OrvoClipRect* area, void* ctx) {
  if (!area) return FALSE;
  return WithContext(ctx, [&](EditSettings& e) {
    *area = e.crop;
    return TRUE;
  });
}

// The first argument is ignored. Storing a rectangle does not switch the crop on; that is left to
// MBSetCropValidate. The area is fitted into the frame, so what MBGetCropRect returns may differ
// from what was given.
BOOL MBSetCropRect(int, double x, double y, double width, double height, void* ctx) {
  return WithContext(ctx, [&](EditSettings& e) {
    e.crop = InsideUnit({x, y, width, height});
    return TRUE;
  });
}

BOOL MBGetDeinterlacedValidate(void* ctx) {
  return WithContext(ctx, [](EditSettings& e) { return BOOL(e.deinterlaceValid); });
}

void MBSetDeinterlacedValidate(BOOL valid, void* ctx) {
  WithContext(ctx, [&](EditSettings& e) { return e.deinterlaceValid = valid != 0; });
}

// A refused handle also gives 0, so the result alone does not tell it from a start of 0.
int64_t MBGetDeinterlacedStart(void* ctx) {
  return WithContext(ctx, [](EditSettings& e) { return e.deinterlaceStart; });
}

void MBSetDeinterlacedStart(int64_t start, void* ctx) {
  WithContext(ctx, [&](EditSettings& e) { return e.deinterlaceStart = start; });
}

int64_t MBGetDeinterlacedEnd(void* ctx) {
  return WithContext(ctx, [](EditSettings& e) { return e.deinterlaceEnd; });
}

// Start and end are stored as given, without checking one against the other, so they can be set in
// either order.
void MBSetDeinterlacedEnd(int64_t end, void* ctx) {
  WithContext(ctx, [&](EditSettings& e) { return e.deinterlaceEnd = end; });
}

BOOL MBGetWatermarkValidate(void* ctx) {
  return WithContext(ctx, [](EditSettings& e) { return BOOL(e.watermarkValid); });
}

void MBSetWatermarkValidate(BOOL valid, void* ctx) {
  WithContext(ctx, [&](EditSettings& e) { return e.watermarkValid = valid != 0; });
}

// The pointer leads into the context's own settings. The caller must not free it or use it after
// the context is freed, and a later MBSetWatermark changes what it shows.
tagWatermarkInfo* MBGetWatermark(void* ctx) {
  return WithContext(ctx, [](EditSettings& e) { return &e.watermark; });
}

// A null info puts the watermark back to its defaults, but the valid flag stays as it was.
void MBSetWatermark(const tagWatermarkInfo* info, void* ctx) {
  WithContext(ctx, [&](EditSettings& e) {
    if (info) {
      // The structure is copied whole, because an image path can run past text into the fields
      // behind it.
      std::memcpy(&e.watermark, info, sizeof e.watermark);
    } else {
      e.watermark = tagWatermarkInfo{};
    }
    // Texts end with a NUL whatever was given (an image path runs on into
    // the font record, so its end is checked where it is read).
    if (e.watermark.kind == WatermarkText) e.watermark.text[255] = 0;
    e.watermark.font.face[31] = 0;
    return 0;
  });
}

int MBGetVideoEffectCount(void* ctx) {
  return WithContext(ctx, [](EditSettings& e) { return int(e.effects.size()); });
}

BOOL MBGetVideoEffect(int index, tagVideoEffectEntry* entry, void* ctx) {
  if (!entry) return FALSE;
  return WithContext(ctx, [&](EditSettings& e) {
    if (index < 0 || index >= int(e.effects.size())) return FALSE;
    *entry = e.effects[size_t(index)];
    return TRUE;
  });
}

// Returns the first match, as one id may be in the list several times. WithContext does not fit
// here: its result for a refused handle is 0, which is a real index.
int MBGetVideoEffectIndex(unsigned id, void* ctx) {
  VideoEditContext* c = ContextOf(ctx);
  if (!c) return -1;
  std::lock_guard<std::mutex> g(c->lock);
  const auto& v = c->settings.effects;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].id == id) return int(i);
  return -1;
}

// Appends without looking for the same id and returns the new entry's index, or -1 when the handle
// is refused or the list is full.
int MBAddVideoEffect(unsigned id, int value1, int value2, int value3, void* ctx) {
  VideoEditContext* c = ContextOf(ctx);
  if (!c) return -1;
  std::lock_guard<std::mutex> g(c->lock);
  auto& v = c->settings.effects;
  if (int(v.size()) >= kMaxVideoEffects) return -1;
  v.push_back({id, value1, value2, value3});
  return int(v.size()) - 1;
}

// Replaces the whole entry, id included, and keeps its place in the list.
BOOL MBUpdateVideoEffect(int index, unsigned id, int value1, int value2, int value3, void* ctx) {
  return WithContext(ctx, [&](EditSettings& e) {
    if (index < 0 || index >= int(e.effects.size())) return FALSE;
    e.effects[size_t(index)] = {id, value1, value2, value3};
    return TRUE;
  });
}

BOOL MBDelVideoEffect(unsigned id, void* ctx) {
  return WithContext(ctx, [&](EditSettings& e) {
    // Removes all entries with this id, and TRUE means at least one was found.
    const auto n = std::erase_if(e.effects, [&](const tagVideoEffectEntry& x) { return x.id == id; });
    return BOOL(n > 0);
  });
}

BOOL MBDelVideoEffectEx(int index, void* ctx) {
  return WithContext(ctx, [&](EditSettings& e) {
    if (index < 0 || index >= int(e.effects.size())) return FALSE;
    // Later entries move down by one, so indexes the caller kept for them no longer fit.
    e.effects.erase(e.effects.begin() + index);
    return TRUE;
  });
}

// Changes the frame's own pixels. An edit made by another thread meanwhile shows from the next
// call on, since this one works from its copy.
BOOL MBDoVideoEffect(tagVideoFrame* frame, void* ctx) {
  VideoEditContext* c = ContextOf(ctx);
  if (!c || !frame || !frame->bits) return FALSE;
  // The list is copied so the effects run without holding the lock.
  std::vector<tagVideoEffectEntry> effects;
  {
    std::lock_guard<std::mutex> g(c->lock);
    effects = c->settings.effects;
  }
  return RunEffects(effects, *frame) ? TRUE : FALSE;
}
