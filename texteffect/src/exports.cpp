// The library's flat exports: start-up and shutdown, the catalogues and the
// calls on a bare context.
#include "QVTextEffect.h"

#include <new>

#include "MultiClipObject.h"
#include "TextEffectInstance.h"
#include "TextEffectMgr.h"
#include "catalogue.h"
#include "d3dcontext.h"
#include "library.h"

namespace {

// Start-up and shutdown come from the host's UI thread only.
bool g_stylesStarted = false;
// Rises together with g_stylesStarted, which nothing here clears, so it goes from 0 to 1 and stays
// there through later shutdowns and restarts.
int g_styleStarts = 0;
// Owned here: start-up creates it and shutdown deletes it. Other files borrow it through
// TextEffectDirect3DContext().
CDirect3DContext* g_direct3d = nullptr;

CTextElementMgr& Catalogue(TextEffectPhase phase) { return TextEffectCatalogue(phase); }

}  // namespace

// The pointer is borrowed and dies at shutdown, so fetch it again when needed instead of storing
// it, and expect null.
CDirect3DContext* TextEffectDirect3DContext() { return g_direct3d; }
int TextEffectStyleStarts() { return g_styleStarts; }

// May be called repeatedly. The style library starts once per process, whereas the 3D context is
// made again whenever there is none. Start, shut down and start again therefore gives one style
// start and two contexts.
int QV_STDCALL OrvoInitializeTextEffect() {
  if (!g_stylesStarted) {
    OrvoInitializeMultiStyles();
    g_stylesStarted = true;
    ++g_styleStarts;
  }
  // Device failures are logged by the context and leave it without one.
  if (!g_direct3d) g_direct3d = new (std::nothrow) CDirect3DContext();
  // Success is reported even if the 3D context could not be allocated; g_direct3d is then null,
  // and the next start-up call tries again.
  return 1;
}

// Undoes the template manager and the 3D context but leaves the styles started, which is why
// g_stylesStarted is not reset.
void QV_STDCALL OrvoDeinitializeTextEffect() {
  DeleteTextEffectMgr();
  delete g_direct3d;
  // Clearing the pointer lets a later start-up build a new context and makes a second delete
  // harmless.
  g_direct3d = nullptr;
}

// ---- catalogues -------------------------------------------------------------

// One catalogue's four calls: count, name and id by position, name by id.
#define QV_CATALOGUE_EXPORTS(Phase)                                                                      \
  int QV_STDCALL OrvoGet##Phase##EffectCount() { return Catalogue(TextEffectPhase::Phase).GetCount(); }   \
  const WCHAR* QV_STDCALL OrvoGet##Phase##EffectName(int position) {                                     \
    return Catalogue(TextEffectPhase::Phase).GetName(position);                                          \
  }                                                                                                      \
  int QV_STDCALL OrvoGet##Phase##EffectID(int position) {                                                \
    return static_cast<int>(Catalogue(TextEffectPhase::Phase).GetID(position));                          \
  }                                                                                                      \
  const WCHAR* QV_STDCALL OrvoGet##Phase##EffectNameByID(int id) {                                       \
    return Catalogue(TextEffectPhase::Phase).GetNameByID(static_cast<uint32_t>(id));                     \
  }

// Each use pastes the phase into both the function names and the enum value, so the argument must
// be spelled exactly as the enumerator. Positions and ids are not interchangeable:
// OrvoGetExitEffectID(45) is 100, while OrvoGetExitEffectNameByID(45) is "falling off". A negative
// id turns into a very large unsigned number, matches no row and gives null. The names are static
// literals that the caller must not free.
QV_CATALOGUE_EXPORTS(Entrance)
QV_CATALOGUE_EXPORTS(Remain)
QV_CATALOGUE_EXPORTS(Exit)
#undef QV_CATALOGUE_EXPORTS

// ---- bare contexts ----------------------------------------------------------

CTextEffectContext* QV_STDCALL TFMallocTextEffectContext() { return new (std::nothrow) CTextEffectContext(); }

// A null source gives null, as does a failed allocation. The caller owns the copy and releases it
// with TFFreeTextEffectContext().
CTextEffectContext* QV_STDCALL TFCloneTextEffectContext(const CTextEffectContext* src) {
  return src ? new (std::nothrow) CTextEffectContext(src) : nullptr;
}

// Contexts are created with new inside this library, so they must come back here and not go to the
// host's own allocator. Null is accepted and does nothing.
void QV_STDCALL TFFreeTextEffectContext(CTextEffectContext* context) { delete context; }

// The calls on a bare context take no lock, unlike those on a preview instance further down, so
// the caller must keep two threads off the same context.
void QV_STDCALL QVSetTextEffectCaptionEx(const WCHAR* caption, CTextEffectContext* context) {
  if (context) context->SetEffectCaption(caption);
}

const WCHAR* QV_STDCALL QVGetTextEffectCaptionEx(CTextEffectContext* context) {
  return context ? context->GetEffectCaption() : nullptr;
}

// A null font leaves the context's font as it was; it does not reset it.
void QV_STDCALL QVSetTextEffectFontEx(const tagOrvoFont* font, CTextEffectContext* context) {
  if (context && font) context->SetFont(font);
}

// With a null context the output is left untouched, so the caller should fill it beforehand if it
// reads it regardless.
void QV_STDCALL QVGetTextEffectFontEx(tagOrvoFont* out, CTextEffectContext* context) {
  if (context && out) context->GetFont(out);
}

// Truncated is also a real setting, so this result does not show whether the context was null.
SynchronousType QV_STDCALL QVGetTextEffectSynchronousTypeEx(CTextEffectContext* context) {
  return context ? context->GetSynchronousType() : SynchronousType::Truncated;
}

void QV_STDCALL QVSetTextEffectSynchronousTypeEx(SynchronousType type, CTextEffectContext* context) {
  if (context) context->SetSynchronousType(type);
}

void QV_STDCALL QVSetTextEffectTrackStart(int64_t start, CTextEffectContext* context) {
  if (context) context->SetTrackStart(start);
}

// ---- templates ------------------------------------------------------------------

int QV_STDCALL OrvoGetTextEffectCount() { return GetTextEffectMgr()->GetCount(); }
// Template calls come in two forms: one takes an index, the other an id. Neither the index nor the
// id is checked at this level; both go to the manager as given.
const WCHAR* QV_STDCALL OrvoGetTextEffectName(int index) { return GetTextEffectMgr()->GetName(index); }
const WCHAR* QV_STDCALL OrvoGetTextEffectNameEx(unsigned id) { return GetTextEffectMgr()->GetNameByID(id); }
unsigned QV_STDCALL OrvoGetTextEffectID(int index) { return GetTextEffectMgr()->GetID(index); }
void QV_STDCALL OrvoDeleteTextEffect(int index) { GetTextEffectMgr()->Delete(index); }
CQVMemoryStream* QV_STDCALL OrvoGetTextEffectIcon(int index) { return GetTextEffectMgr()->GetIcon(index); }

void QV_STDCALL OrvoUpdateTextEffectIcon(int index, const WCHAR* path) {
  GetTextEffectMgr()->UpdateIcon(index, path);
}

// The id form finds the index first and then follows the same path as the index form, so both
// update an icon in the same way. The index is used at once and not kept, since deleting or
// reordering templates can change it.
void QV_STDCALL OrvoUpdateTextEffectIconEx(unsigned id, const WCHAR* path) {
  CTextEffectMgr* templates = GetTextEffectMgr();
  templates->UpdateIcon(templates->IndexOfID(id), path);
}

void QV_STDCALL OrvoUpdateTextEffectCaption(int index, const WCHAR* name) { GetTextEffectMgr()->Rename(index, name); }

void QV_STDCALL OrvoUpdateTextEffectCaptionEx(unsigned id, const WCHAR* name) {
  CTextEffectMgr* templates = GetTextEffectMgr();
  templates->Rename(templates->IndexOfID(id), name);
}

// The three ordering calls carry no handle; what links them is the state inside the template
// manager, so two reorderings cannot be interleaved.
void QV_STDCALL QVBeginUpdateTextEffectOrder() { GetTextEffectMgr()->BeginOrder(); }
int QV_STDCALL QVUpdateTextEffectOrder(unsigned id) { return GetTextEffectMgr()->Place(id); }
int QV_STDCALL QVEndUpdateTextEffectOrder() { return GetTextEffectMgr()->EndOrder(); }

// Without an instance nothing is saved, and because the function returns nothing the caller gets
// no sign of it.
void QV_STDCALL QVSaveAsEffectTemplate(const WCHAR* name, const WCHAR* iconPath, CTextEffectInstance* instance,
                                       int userFlag) {
  if (instance) GetTextEffectMgr()->SaveAs(name, iconPath, instance, userFlag);
}

void QV_STDCALL QVCopyFromEffectTemplate(int index, CTextEffectInstance* instance) {
  if (instance) GetTextEffectMgr()->CopyTo(index, instance);
}

// Mind the suffixes: ExEx copies the template into a preview instance, while Ex below copies it
// into a bare context. Both look the template up by id.
void QV_STDCALL QVCopyFromEffectTemplateExEx(unsigned id, CTextEffectInstance* instance) {
  if (!instance) return;
  CTextEffectMgr* templates = GetTextEffectMgr();
  templates->CopyTo(templates->IndexOfID(id), instance);
}

void QV_STDCALL QVCopyFromEffectTemplateEx(unsigned id, CTextEffectContext* context) {
  if (!context) return;
  CTextEffectMgr* templates = GetTextEffectMgr();
  // The argument type picks the CopyTo() overload, here the one for a context.
  templates->CopyTo(templates->IndexOfID(id), context);
}

void QV_STDCALL QVUpdateToEffectTemplate(int index, CTextEffectInstance* instance) {
  if (instance) GetTextEffectMgr()->UpdateTo(index, instance);
}

// Null is tested before the manager is fetched, so a call without an instance does not touch the
// templates at all.
void QV_STDCALL QVUpdateToEffectTemplateEx(unsigned id, CTextEffectInstance* instance) {
  if (!instance) return;
  CTextEffectMgr* templates = GetTextEffectMgr();
  templates->UpdateTo(templates->IndexOfID(id), instance);
}

// ---- preview instances -------------------------------------------------------------

CTextEffectInstance* QV_STDCALL QVInitTextEffectInstance(const WCHAR* backgroundPath, CTextEffectContext* context,
                                                         const tagTextEffectInstanceInfo* info) {
  // Gives null when memory for the instance runs out. The path, context and info go to the
  // constructor unchecked. The caller owns the result and ends it with
  // QVDeinitTextEffectInstance().
  return new (std::nothrow) CTextEffectInstance(backgroundPath, context, info);
}

CTextEffectInstance* QV_STDCALL QVInitTextEffectInstanceEx(CMultiClipObject* clip, CTextEffectContext* context,
                                                           const tagTextEffectInstanceInfo* info) {
  // Same contract as above, with a clip as the background; the type of the first argument selects
  // the constructor.
  return new (std::nothrow) CTextEffectInstance(clip, context, info);
}

// Null is accepted. No lock is taken, so no other call may be using the instance, and its context
// must not be reached through it afterwards.
void QV_STDCALL QVDeinitTextEffectInstance(CTextEffectInstance* instance) { delete instance; }

// Play and Stop are called without taking the instance's lock here, unlike the accessors below.
void QV_STDCALL QVPlayTextEffect(CTextEffectInstance* instance) {
  if (instance) instance->Play();
}

void QV_STDCALL QVStopTextEffect(CTextEffectInstance* instance) {
  if (instance) instance->Stop();
}

// ---- the context of a preview instance -----------------------------------------------

namespace {

// Runs f on the instance's context under its lock; fallback for null.
template <typename R, typename F>
R Locked(CTextEffectInstance* instance, R fallback, F f) {
  // R is deduced from the fallback and the result of f is converted to it, so the fallback's type
  // matters. The duration getters pass int64_t{0} for this reason: a plain 0 would make R an int,
  // and a duration of 3,000,000,000 would not fit.
  if (!instance) return fallback;
  // Held until the function returns, so the value is read and converted before another thread can
  // take the lock and change the context.
  CriticalSectionLock hold(instance->Lock());
  return f(*instance->Context());
}

// The form for calls without a result. Having two parameters instead of three is what separates it
// from the one above. The callbacks here capture by reference, which works because f runs before
// this returns; f must not store those references or the context.
template <typename F>
void Locked(CTextEffectInstance* instance, F f) {
  if (!instance) return;
  CriticalSectionLock hold(instance->Lock());
  f(*instance->Context());
}

}  // namespace

// One phase's fourteen accessors; a duration change takes effect as the
// loop length at the next frame.
#define QV_PHASE_ACCESSORS(Phase, nullDirection)                                                               \
  int QV_STDCALL QVGet##Phase##EffectIndex(CTextEffectInstance* instance) {                                    \
    return Locked(instance, -1, [](CTextEffectContext& c) { return c.Get##Phase##Index(); });                  \
  }                                                                                                            \
  int64_t QV_STDCALL QVGet##Phase##EffectDuration(CTextEffectInstance* instance) {                             \
    return Locked(instance, int64_t{0}, [](CTextEffectContext& c) { return c.Get##Phase##Duration(); });       \
  }                                                                                                            \
  TextDirection QV_STDCALL QVGet##Phase##EffectDirection(CTextEffectInstance* instance) {                      \
    return Locked(instance, static_cast<TextDirection>(nullDirection),                                         \
                  [](CTextEffectContext& c) { return c.Get##Phase##Direction(); });                            \
  }                                                                                                            \
  TextPosition QV_STDCALL QVGet##Phase##EffectHPosition(CTextEffectInstance* instance) {                       \
    return Locked(instance, TextPosition::Near, [](CTextEffectContext& c) { return c.Get##Phase##HPosition(); }); \
  }                                                                                                            \
  double QV_STDCALL QVGet##Phase##EffectCustomHPos(CTextEffectInstance* instance) {                            \
    return Locked(instance, 0.0, [](CTextEffectContext& c) { return c.Get##Phase##CustomHPos(); });            \
  }                                                                                                            \
  TextPosition QV_STDCALL QVGet##Phase##EffectVPosition(CTextEffectInstance* instance) {                       \
    return Locked(instance, TextPosition::Near, [](CTextEffectContext& c) { return c.Get##Phase##VPosition(); }); \
  }                                                                                                            \
  double QV_STDCALL QVGet##Phase##EffectCustomVPos(CTextEffectInstance* instance) {                            \
    return Locked(instance, 0.0, [](CTextEffectContext& c) { return c.Get##Phase##CustomVPos(); });            \
  }                                                                                                            \
  void QV_STDCALL QVSet##Phase##EffectIndex(int position, CTextEffectInstance* instance) {                      \
    Locked(instance, [&](CTextEffectContext& c) { c.Set##Phase##Index(position); });                           \
  }                                                                                                            \
  void QV_STDCALL QVSet##Phase##EffectDuration(int64_t duration, CTextEffectInstance* instance) {              \
    Locked(instance, [&](CTextEffectContext& c) {                                                              \
      c.Set##Phase##Duration(duration);                                                                        \
      instance->RefreshLoopLength();                                                                           \
    });                                                                                                        \
  }                                                                                                            \
  void QV_STDCALL QVSet##Phase##EffectDirection(TextDirection direction, CTextEffectInstance* instance) {      \
    Locked(instance, [&](CTextEffectContext& c) { c.Set##Phase##Direction(direction); });                      \
  }                                                                                                            \
  void QV_STDCALL QVSet##Phase##EffectHPosition(TextPosition position, CTextEffectInstance* instance) {        \
    Locked(instance, [&](CTextEffectContext& c) { c.Set##Phase##HPosition(position); });                       \
  }                                                                                                            \
  void QV_STDCALL QVSet##Phase##EffectCustomHPos(double x, CTextEffectInstance* instance) {                    \
    Locked(instance, [&](CTextEffectContext& c) { c.Set##Phase##CustomHPos(x); });                             \
  }                                                                                                            \
  void QV_STDCALL QVSet##Phase##EffectVPosition(TextPosition position, CTextEffectInstance* instance) {        \
    Locked(instance, [&](CTextEffectContext& c) { c.Set##Phase##VPosition(position); });                       \
  }                                                                                                            \
  void QV_STDCALL QVSet##Phase##EffectCustomVPos(double y, CTextEffectInstance* instance) {                    \
    Locked(instance, [&](CTextEffectContext& c) { c.Set##Phase##CustomVPos(y); });                             \
  }

// The second argument is the direction returned for a null instance: -1 for entrance and 0 for
// remain and exit. Other null results are -1 for the index, 0 for durations and custom positions,
// and Near for the two positions. The duration setter refreshes the loop length inside the same
// lock, so whoever takes the lock next finds the new duration and the new length together. A
// setter given a null instance does nothing.
QV_PHASE_ACCESSORS(Entrance, -1)
QV_PHASE_ACCESSORS(Remain, 0)
QV_PHASE_ACCESSORS(Exit, 0)
#undef QV_PHASE_ACCESSORS

SynchronousType QV_STDCALL QVGetTextEffectSynchronousType(CTextEffectInstance* instance) {
  // The lock is released on return, so the answer is a snapshot that a later call may already have
  // changed.
  return Locked(instance, SynchronousType::Truncated, [](CTextEffectContext& c) { return c.GetSynchronousType(); });
}

void QV_STDCALL QVSetTextEffectSynchronousType(SynchronousType type, CTextEffectInstance* instance) {
  Locked(instance, [&](CTextEffectContext& c) { c.SetSynchronousType(type); });
}

// Writing under the lock keeps any thread that also takes it from meeting a caption that is half
// replaced. A null caption is passed on to the context as it is.
void QV_STDCALL QVSetTextEffectCaption(const WCHAR* caption, CTextEffectInstance* instance) {
  Locked(instance, [&](CTextEffectContext& c) { c.SetEffectCaption(caption); });
}

// Read without the lock: the host is the only writer of the caption.
const WCHAR* QV_STDCALL QVGetTextEffectCaption(CTextEffectInstance* instance) {
  return instance ? instance->Context()->GetEffectCaption() : nullptr;
}

void QV_STDCALL QVSetTextEffectFont(const tagOrvoFont* font, CTextEffectInstance* instance) {
  // The font is tested before the lock is taken, so a null one neither waits for another thread
  // nor changes anything.
  if (font) Locked(instance, [&](CTextEffectContext& c) { c.SetFont(font); });
}

void QV_STDCALL QVGetTextEffectFont(tagOrvoFont* out, CTextEffectInstance* instance) {
  // The whole font is copied out under one lock, so its fields belong together even if another
  // locked call sets a new font. With a null instance the output is left as it was.
  if (out) Locked(instance, [&](CTextEffectContext& c) { c.GetFont(out); });
}
