// The document exports: a null handle gives the value the interface notes.
#include "DVDDocument.h"
#include "MenuDocument.h"
#include "MadeObjects.h"
#include "QVDVDMenu.h"
#include "qvlog.h"

namespace {

// R comes from the fallback argument alone, and the callable's result is converted to it. That is
// why the fallbacks below carry casts: a bare 0 would make R an int and cut a 64-bit size of
// 3000000000 to -1294967296, and a bare nullptr would give a type no ordinary pointer converts to.
template <typename R, typename Fn>
R Call(CDVDDocument* doc, R fallback, Fn&& fn) {
  if (!doc) return fallback;
  // Exceptions stop here, so none crosses into the caller of the flat functions. The fallback then
  // stands for failure as well as for a null handle, and whatever the method changed before it
  // threw is not undone here.
  try {
    return fn(*doc);
  } catch (...) {
    OrvoPrintfTextA("DVD document: a call failed (out of memory?).");
    return fallback;
  }
}

// The form for calls without a result: a failure shows only in the log, and the caller cannot tell
// it from success.
template <typename Fn>
void Do(CDVDDocument* doc, Fn&& fn) {
  if (!doc) return;
  try {
    fn(*doc);
  } catch (...) {
    OrvoPrintfTextA("DVD document: a call failed (out of memory?).");
  }
}

}  // namespace

// A failed construction gives null, with no line in the log, unlike the calls that go through Call
// and Do.
CDVDDocument* DMCreateDVDDocument(NotifyCallback callback, void* user) {
  try {
    auto* doc = new CDVDDocument(callback, user);
    // The registry holds plain void pointers, so the deleter casts back to CDVDDocument before
    // delete; a void* does not know which destructor to run. The lambda captures nothing, since
    // ObjectDeleter is a plain function pointer.
    dvdmenu::RegisterMadeObject(doc, [](void* p) { delete static_cast<CDVDDocument*>(p); });
    return doc;
  } catch (...) {
    return nullptr;
  }
}

// The handle must not be used again afterwards: Call and Do test only for null and cannot
// recognise a destroyed document.
void DMDestroyDVDDocument(void* object) { dvdmenu::DestroyMadeObject(object); }
// The bool becomes 1 or 0, so 0 covers a refused file, an exception and a null document alike. The
// path is handed on without a test here.
int DMLoadDVDDocument(const WCHAR* path, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.ReadFromFile(path) ? 1 : 0; });
}

int DMSaveDVDDocument(const WCHAR* path, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.WriteToFile(path) ? 1 : 0; });
}

int64_t DMEstimateDVDSize(CDVDDocument* doc) {
  return Call(doc, static_cast<int64_t>(0), [&](CDVDDocument& d) { return d.EstimateDVDSize(); });
}

// Without a document the answer is 1, not 0, so a caller cannot read it as an error mark.
int DMGetDVDStandard(CDVDDocument* doc) {
  return Call(doc, static_cast<int>(1), [&](CDVDDocument& d) { return d.GetDVDStandard(); });
}

void DMSetDVDStandard(int standard, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetDVDStandard(standard); });
}

int DMGetDVDAspect(CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.GetDVDAspect(); });
}

// Of the setters for the disc settings, this one reports back: 1 when SetDVDAspect returned true,
// 0 otherwise.
int DMSetDVDAspect(int aspect, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.SetDVDAspect(aspect) ? 1 : 0; });
}

// Rows are plain integers passed on without a range test; 29 is the row given when there is no
// document.
int DMGetDVDLanguage(CDVDDocument* doc) {
  return Call(doc, static_cast<int>(29), [&](CDVDDocument& d) { return d.GetDVDLanguage(); });
}

void DMSetDVDLanguage(int row, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetDVDLanguage(row); });
}

int DMGetDVDAudioCodec(CDVDDocument* doc) {
  return Call(doc, static_cast<int>(2), [&](CDVDDocument& d) { return d.GetDVDAudioCodec(); });
}

void DMSetDVDAudioCodec(int codec, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetDVDAudioCodec(codec); });
}

int DMGetBurnDVD(CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.GetBurnDVD(); });
}

void DMSetBurnDVD(int burn, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetBurnDVD(burn); });
}

int DMGetCreateISOImage(CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.GetCreateISOImage(); });
}

void DMSetCreateISOImage(int iso, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetCreateISOImage(iso); });
}

int DMGetDVDSafeMode(CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.GetDVDSafeMode(); });
}

void DMSetDVDSafeMode(int safe, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetDVDSafeMode(safe); });
}

// The fallback is -1, which keeps it apart from index 0.
int DMGetBurnerIndex(CDVDDocument* doc) {
  return Call(doc, static_cast<int>(-1), [&](CDVDDocument& d) { return d.GetBurnerIndex(); });
}

void DMSetBurnerIndex(int index, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetBurnerIndex(index); });
}

// This and the path getters below pass on the pointer the document returns without copying it, so
// how long the text stays good is up to the document. Null marks a failure.
const WCHAR* DMGetBurnLabel(CDVDDocument* doc) {
  return Call(doc, static_cast<const WCHAR*>(nullptr), [&](CDVDDocument& d) { return d.GetBurnLabel(); });
}

const WCHAR* DMGetISOImage(CDVDDocument* doc) {
  return Call(doc, static_cast<const WCHAR*>(nullptr), [&](CDVDDocument& d) { return d.GetISOImage(); });
}

const WCHAR* DMGetDVDFilePath(CDVDDocument* doc) {
  return Call(doc, static_cast<const WCHAR*>(nullptr), [&](CDVDDocument& d) { return d.GetDVDFilePath(); });
}

const WCHAR* DMGetDVDTempPath(CDVDDocument* doc) {
  return Call(doc, static_cast<const WCHAR*>(nullptr), [&](CDVDDocument& d) { return d.GetDVDTempPath(); });
}

void DMSetBurnLabel(const WCHAR* label, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetBurnLabel(label); });
}

void DMSetISOImage(const WCHAR* path, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetISOImage(path); });
}

void DMSetDVDFilePath(const WCHAR* path, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetDVDFilePath(path); });
}

void DMSetDVDTempPath(const WCHAR* path, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetDVDTempPath(path); });
}

int DMAddTitle(const WCHAR* path, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.AddTitle(path); });
}

// The array and its count travel as a pair and are not checked here; paths must hold at least
// count entries.
int DMAddTitles(WCHAR** paths, int count, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.AddTitles(paths, count); });
}

int DMUpdateTitle(const WCHAR* path, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.UpdateTitle(path); });
}

void DMDelTitle(int index, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.DelTitle(index); });
}

void DMDelSelTitle(CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.DelSelTitle(); });
}

int DMGetTitleCount(CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.GetTitleCount(); });
}

// Hands out a raw pointer, so calls made through it run outside the exception guard in Call.
CTitleList* DMGetTitleList(CDVDDocument* doc) {
  return Call(doc, static_cast<CTitleList*>(nullptr), [&](CDVDDocument& d) { return d.GetTitles(); });
}

int DMSaveTitleAsPXSFile(int index, const WCHAR* path, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.SaveTitleAsPXSFile(index, path); });
}

int DMTitleFromPxsFile(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.TitleFromPxsFile(index); });
}

const WCHAR* DMGetTitlePathFile(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<const WCHAR*>(nullptr), [&](CDVDDocument& d) { return d.GetTitlePathFile(index); });
}

void* DMGetTitleEditContext(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<void*>(nullptr), [&](CDVDDocument& d) { return static_cast<void*>(d.GetTitleEditContext(index)); });
}

// The cast is unchecked, so context must be null or a pointer that started as a
// CVideoEditContext*, such as one from DMGetTitleEditContext.
void DMSetTitleEditContext(int index, void* context, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetTitleEditContext(index, static_cast<CVideoEditContext*>(context)); });
}

int64_t DMGetTitleOriginalLength(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int64_t>(0), [&](CDVDDocument& d) { return d.GetTitleOriginalLength(index); });
}

int DMGetTitleClipValidate(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.GetTitleClipValidate(index); });
}

// Mind the order: title setters take the value first and the index second, so 1, 0 enables title
// 0. DMSetTitleEditContext is the exception, with its index first. Both arguments here are ints,
// so a swap compiles.
void DMSetTitleClipValidate(int enable, int index, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetTitleClipValidate(enable, index); });
}

int64_t DMGetTitleClipStart(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int64_t>(0), [&](CDVDDocument& d) { return d.GetTitleClipStart(index); });
}

int64_t DMGetTitleClipEnd(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int64_t>(0), [&](CDVDDocument& d) { return d.GetTitleClipEnd(index); });
}

// The value is 64-bit and the index an int, yet a swap still compiles, because the int widens and
// the value narrows without a cast.
void DMSetTitleClipStart(int64_t value, int index, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetTitleClipStart(value, index); });
}

void DMSetTitleClipEnd(int64_t value, int index, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetTitleClipEnd(value, index); });
}

int DMGetTitleAudioExist(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.GetTitleAudioExist(index); });
}

int DMGetTitleAudioValidate(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.GetTitleAudioValidate(index); });
}

void DMSetTitleAudioValidate(int enable, int index, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetTitleAudioValidate(enable, index); });
}

// The fallback is 100, where DMGetMusicVolume falls back to 0.
int DMGetTitleAudioVolume(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(100), [&](CDVDDocument& d) { return d.GetTitleAudioVolume(index); });
}

void DMSetTitleAudioVolume(int volume, int index, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetTitleAudioVolume(volume, index); });
}

int DMGetMenuCount(CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.GetMenuCount(); });
}

CMenuDocument* DMGetMenuDocumentFromDVD(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<CMenuDocument*>(nullptr), [&](CDVDDocument& d) { return d.GetMenuDocument(index); });
}

// -1 stands for failure, since 0 is the first page.
int DMIndexOfMenu(CMenuDocument* page, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(-1), [&](CDVDDocument& d) { return d.IndexOfMenuDoc(page); });
}

const WCHAR* DMGetMenuMusic(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<const WCHAR*>(nullptr), [&](CDVDDocument& d) { return d.GetMenuMusic(index); });
}

int DMUpdateMenuMusic(int index, const WCHAR* path, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.UpdateMenuMusic(index, path) ? 1 : 0; });
}

void DMDeleteMenuMusic(int index, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.DeleteMenuMusic(index); });
}

int64_t DMGetFadeInTime(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int64_t>(0), [&](CDVDDocument& d) { return d.GetFadeInTime(index); });
}

int64_t DMGetFadeOutTime(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int64_t>(0), [&](CDVDDocument& d) { return d.GetFadeOutTime(index); });
}

// The menu music setters from here to DMSetMusicClipEnd take the page index first and the value
// second, the reverse of most title setters.
void DMSetFadeInTime(int index, int64_t duration, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetFadeInTime(index, duration); });
}

void DMSetFadeOutTime(int index, int64_t duration, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetFadeOutTime(index, duration); });
}

void DMSetMusicClipValidate(int index, int enable, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetMusicClipValidate(index, enable); });
}

int64_t DMGetMusicClipStart(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int64_t>(0), [&](CDVDDocument& d) { return d.GetMusicClipStart(index); });
}

int64_t DMGetMusicClipEnd(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int64_t>(0), [&](CDVDDocument& d) { return d.GetMusicClipEnd(index); });
}

int64_t DMGetMusicOriginalLength(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int64_t>(0), [&](CDVDDocument& d) { return d.GetMusicOriginalLength(index); });
}

void DMSetMusicClipStart(int index, int64_t value, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetMusicClipStart(index, value); });
}

void DMSetMusicClipEnd(int index, int64_t value, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetMusicClipEnd(index, value); });
}

// This one breaks the order of its neighbours: volume comes first, then the page index. A call
// with 80, 0 asks for volume 80 on page 0.
void DMSetMusicVolume(int volume, int index, CDVDDocument* doc) {
  Do(doc, [&](CDVDDocument& d) { d.SetMusicVolume(volume, index); });
}

// An answer of 0 can mean a volume of 0 or a failed call. CMenuDocument::GetMusicVolume also gives
// 0 for a page without music.
int DMGetMusicVolume(int index, CDVDDocument* doc) {
  return Call(doc, static_cast<int>(0), [&](CDVDDocument& d) { return d.GetMusicVolume(index); });
}

