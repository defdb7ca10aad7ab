// The flat interface: argument checks and forwarding only.
#include <new>

#include "MenuPicture.h"
#include "MenuResMgr.h"
#include "QVDVDMenu.h"
#include "QVTimeLine.h"
#include "qvlog.h"

namespace {

// No exception leaves an export: a failure gives the null result.
template <typename R, typename Fn>
R Guarded(R fallback, Fn&& fn) {
  // R is deduced from the fallback, so Guarded(0, ...) returns int and the result of fn is
  // converted to that type. The fallback is what the caller sees after any exception.
  try {
    return fn();
  } catch (...) {
    OrvoPrintfTextA("DVD menu: a call failed (out of memory?).");
    return fallback;
  }
}

// For calls without a result. The number of arguments picks the overload: one callable lands here,
// a fallback plus a callable in the version above.
template <typename Fn>
void Guarded(Fn&& fn) {
  try {
    fn();
  } catch (...) {
    OrvoPrintfTextA("DVD menu: a call failed (out of memory?).");
  }
}

// Called inside the guarded lambdas, so an exception thrown while fetching the manager is caught
// along with one thrown by the call itself.
CMenuResMgr* Mgr() { return GetMenuResMgr(); }

}  // namespace

int OrvoInitializeDVDMenu() {
  // The 1 is reached only when none of the three steps throws; an exception in any of them gives
  // 0.
  return Guarded(0, [] {
    dvdmenu::StartDrawingLayer();
    OrvoInitializeTimeLine();  // its effect libraries; the result is not ours to judge
    GetMenuResMgr();
    return 1;
  });
}

void OrvoDeinitializeDVDMenu() { DeleteMenuResMgr(); }

int DMGetMenuResourceCount(unsigned kind) { return Guarded(0, [&] { return Mgr()->GetResourceCount(kind); }); }
int DMGetMenuResourceID(unsigned kind, int index) {
  // Failure gives -1 for ids and indexes, where 0 could be taken for a real index, and 0 for
  // counts and flags.
  return Guarded(-1, [&] { return Mgr()->GetResourceID(kind, index); });
}
CQVMemoryStream* DMGetMenuResourceIconData(unsigned kind, int index) {
  // R is spelled out because a bare nullptr would deduce std::nullptr_t instead of the stream
  // pointer.
  return Guarded<CQVMemoryStream*>(nullptr, [&] { return Mgr()->GetResourceIconData(kind, index); });
}
void DMDeleteMenuResource(unsigned kind, int id) {
  // Takes an id, while the query functions around it take a position in the list of that kind.
  // DMGetMenuResourceID turns the position into the id.
  Guarded([&] { Mgr()->DeleteResource(kind, id); });
}
int DMAddMenuResource(unsigned kind, const WCHAR* imagePath, int userDefined) {
  // The result is an index, not an id; pass it to DMGetMenuResourceID before deleting the item.
  return Guarded(-1, [&] { return Mgr()->AddResource(kind, imagePath, userDefined, true); });
}
int DMIsUserDefResource(unsigned kind, int index) {
  return Guarded(0, [&] { return Mgr()->IsUserDefResource(kind, index); });
}
int DMIsUserDefLayout(int wide, int index) { return Guarded(0, [&] { return Mgr()->IsUserDefLayout(wide, index); }); }
int DMSetFrameValidateRect(int x, int y, int width, int height, int frameId) {
  return Guarded(0, [&] { return Mgr()->SetFrameValidateRect(x, y, width, height, frameId); });
}
SpumuxButton DMGetFrameValidateRect(int frameId) {
  // A failure yields a value-initialized rectangle, not an error code.
  return Guarded(SpumuxButton{}, [&] { return Mgr()->GetFrameValidateRect(frameId); });
}
int DMGetFrameMaxWidth(int frameId) { return Guarded(0, [&] { return Mgr()->GetFrameMaxWidth(frameId); }); }
int DMGetFrameMaxHeight(int frameId) { return Guarded(0, [&] { return Mgr()->GetFrameMaxHeight(frameId); }); }
int DMGetMenuTemplateCount(int wide) { return Guarded(0, [&] { return Mgr()->GetTemplateCount(wide); }); }
int DMGetMenuTemplateID(int wide, int index) { return Guarded(-1, [&] { return Mgr()->GetTemplateID(wide, index); }); }
CQVMemoryStream* DMGetMenuTemplateIconData(int wide, int index) {
  return Guarded<CQVMemoryStream*>(nullptr, [&] { return Mgr()->GetTemplateIconData(wide, index); });
}
void DMDelMenuTemplate(int wide, int templateId) {
  Guarded([&] { Mgr()->DeleteTemplate(wide, templateId); });
}
int DMGetDefaultMenuTemplate(int wide) {
  // The manager is asked by aspect number, so any nonzero flag becomes 1 and zero becomes 2.
  return Guarded(-1, [&] { return Mgr()->GetDefaultTemplateId(wide ? 1 : 2); });
}
void DMSetDefaultMenuTemplate(int wide, int templateId) {
  Guarded([&] { Mgr()->SetDefaultTemplate(wide, templateId); });
}
int DMIsUserDefTemplate(int wide, int index) { return Guarded(0, [&] { return Mgr()->IsUserDefTemplate(wide, index); }); }

// The country and language lookups below are called without an object and do not go through Mgr().
int DMGetCountriesCount() { return CTVStandard::GetCountriesCount(); }
const WCHAR* DMGetCountriesName(int row) { return CTVStandard::GetCountriesName(row); }
int DMGetCountriesNorm(int row) { return CTVStandard::GetCountriesStandard(row); }
int DMGetDVDLanguageCount() { return CDVDLanguage::GetDVDLauguageCount(); }
const WCHAR* DMGetDVDLanguageName(int row) { return CDVDLanguage::GetDVDLanguageName(row); }
const WCHAR* DMGetDVDLanguageCodec(int row) { return CDVDLanguage::GetDVDLanguageCodec(row); }
const WCHAR* DMGetDVDLanguageFamily(int row) { return CDVDLanguage::GetDVDLanguageFamily(row); }
