// The flat exports: argument checks and forwarding. No exception leaves
// them; a failure gives the neutral result.
#include <mutex>
#include <new>

#include "DecorateInstance.h"
#include "DecorateMgr.h"
#include "Medialib.h"
#include "QVDecorate.h"

namespace {

// R comes from the fallback, and the body's result is converted to it. Calls that fall back to
// nullptr name R themselves, since it would otherwise be deduced as the type of nullptr.
template <typename R, typename F>
R Shielded(R fallback, F&& body) {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}

// The form for calls without a result, chosen by its single argument: an exception ends the body
// early and is dropped.
template <typename F>
void Shielded(F&& body) {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace

// ---- library and catalogue --------------------------------------------------

int QVInitializeDecorate() {
  // The flag lives as long as the process, so the media library is started once even when the
  // catalogue is deleted and filled again. If the start throws, call_once leaves the flag unset
  // and a later call tries again.
  static std::once_flag medialib;
  return Shielded(1, [] {
    std::call_once(medialib, [] { QVInitializeMedialib(); });
    GetDecorateMgr()->Fill();
    return 1;
  });
}

void QVDeinitializeDecorate() {
  Shielded([] { DeleteDecorateMgr(); });
}

int QVGetDecorateCount(DecorateType type) {
  return Shielded(0, [&] { return GetDecorateMgr()->Count(type); });
}

int QVGetDecorateParamCount(DecorateType type, int index) {
  return Shielded(0, [&] { return GetDecorateMgr()->GetParamCount(type, index); });
}

const WCHAR* QVGetDecorateParamName(DecorateType type, int index, int param) {
  return Shielded<const WCHAR*>(nullptr, [&] { return GetDecorateMgr()->GetParamName(type, index, param); });
}

int QVGetDecorateParamValue(DecorateType type, int index, int param) {
  return Shielded(0, [&] { return GetDecorateMgr()->GetParamValue(type, index, param); });
}

// The value comes first here but third in the manager's call; with plain integers the compiler
// would not notice a swap.
void QVSetDecorateParamValue(int value, DecorateType type, int index, int param) {
  Shielded([&] { GetDecorateMgr()->SetParamValue(type, index, value, param); });
}

int QVAddDecorate(DecorateType type, const WCHAR* path, const OrvoClipRect* rect) {
  return Shielded(0, [&] { return GetDecorateMgr()->AddDecorate(type, path, rect) ? 1 : 0; });
}

int QVDeleteDecorate(DecorateType type, int index) {
  return Shielded(0, [&] { return GetDecorateMgr()->DeleteDecorate(type, index) ? 1 : 0; });
}

// The null test has to come before the body, which dereferences frame to pass a reference.
int QVDecorateFrame(tagVideoFrame* frame, DecorateType type, int index) {
  if (!frame) return 0;
  return Shielded(0, [&] { return GetDecorateMgr()->DecorateStill(type, index, *frame) ? 1 : 0; });
}

// The result is a copy that belongs to the caller, who gives it back through QVFreeDecorateObject;
// changing it leaves the catalogue entry alone.
CDecorateObject* QVGetDecorateObject(DecorateType type, int index) {
  return Shielded<CDecorateObject*>(nullptr, [&] { return GetDecorateMgr()->CopyEntry(type, index); });
}

// The fallback is -1 because 0 is a valid index.
int QVGetDecorateIndexByID(DecorateType type, unsigned id) {
  return Shielded(-1, [&] { return GetDecorateMgr()->IndexOfId(type, id); });
}

// ---- picker -----------------------------------------------------------------

CDecorateInstance* QVCreateDecorateInstance(const tagDecorateInstanceInfo* info) {
  // Stands in for a null info, with its members zero or at their defaults.
  const tagDecorateInstanceInfo none{};
  return Shielded<CDecorateInstance*>(nullptr, [&] { return new CWin32DecorateInstance(info ? *info : none); });
}

void QVDeleteDecorateInstance(CDecorateInstance* instance) {
  Shielded([&] { delete instance; });
}

void QVUpdateDecorateFrame(tagVideoFrame* sample, CDecorateInstance* instance) {
  if (sample && instance) Shielded([&] { instance->UpdateDecorateFrame(sample); });
}

// Only the instance is tested; a null sample or object is passed on to EditDecorate as it is.
void QVEditDecorate(tagVideoFrame* sample, CDecorateObject* object, CDecorateInstance* instance) {
  if (instance) Shielded([&] { instance->EditDecorate(sample, object); });
}

void QVResizeView(int width, int height, CDecorateInstance* instance) {
  if (instance) Shielded([&] { instance->ResizeView(width, height); });
}

void QVSetDecorateSize(int width, int height, CDecorateInstance* instance) {
  if (instance) Shielded([&] { instance->SetDecorateSize(width, height); });
}

void QVSetDecorateType(DecorateType type, CDecorateInstance* instance) {
  if (instance) Shielded([&] { instance->SetDecorateType(type); });
}

// -1 for a null instance, since 0 would name the first entry.
int QVGetSelectIndex(CDecorateInstance* instance) { return instance ? instance->GetSelectIndex() : -1; }

void QVSetSelectIndex(int index, CDecorateInstance* instance) {
  if (instance) Shielded([&] { instance->SetSelectIndex(index); });
}

CDecorateObject* QVGetSelectDecorate(CDecorateInstance* instance) {
  if (!instance) return nullptr;
  return Shielded<CDecorateObject*>(nullptr, [&] { return instance->GetSelectDecorate(); });
}

// A null instance answers DecorateFilter, which a caller cannot tell from a real selection of that
// type.
DecorateType QVGetSelectType(CDecorateInstance* instance) {
  return instance ? instance->GetSelectType() : DecorateFilter;
}

void QVSetSelectParamValue(int value, int param, CDecorateInstance* instance) {
  if (instance) Shielded([&] { instance->SetSelectParamValue(value, param); });
}

void QVEnableView(BOOL enable, CDecorateInstance* instance) {
  if (instance) Shielded([&] { instance->EnableView(enable); });
}

// ---- decoration objects -----------------------------------------------------

void QVFreeDecorateObject(CDecorateObject* object) { delete object; }

// As with the selected type, null reads as a filter, so callers that care must test the pointer
// first.
DecorateType QVGetDecorateType(CDecorateObject* object) {
  return object ? object->GetDecorateType() : DecorateFilter;
}

unsigned QVGetDecorateID(CDecorateObject* object) { return object ? object->GetDecorateID() : 0; }

int QVGetDecorateParamCountEx(CDecorateObject* object) { return object ? object->GetParamCount() : 0; }

// For a filter the pointer leads into the object's own name storage: it must not be freed, and it
// ends with the object.
const WCHAR* QVGetDecorateParamNameEx(int param, CDecorateObject* object) {
  return object ? object->GetParamName(param) : nullptr;
}

int QVGetDecorateParamValueEx(int param, CDecorateObject* object) {
  return object ? object->GetParamValue(param) : 0;
}

// The parameter index comes first here, but SetParamValue takes the value first, so the two are
// swapped on the way. QVSetDecorateParamValue has the value in front.
void QVSetDecorateParamValueEx(int param, int value, CDecorateObject* object) {
  if (object) object->SetParamValue(value, param);
}

void QVSetDecorateTrackStart(int64_t start, CDecorateObject* object) {
  if (object) object->SetTrackStart(start);
}

void QVSetDecorateTrackLength(int64_t length, CDecorateObject* object) {
  if (object) object->SetTrackLength(length);
}
