// The menu edit instance's flat functions: a page that belongs to a
// document is edited under that document's lock, since a preview may be
// pulling it; then the view is told what to redraw.
#include "DVDDocument.h"
#include "MadeObjects.h"
#include "MenuDocument.h"
#include "MenuResMgr.h"
#include "MenuView.h"
#include "QVDVDMenu.h"
#include "qvlog.h"

namespace {

// Runs an edit on the instance's page under its document's lock; no
// exception leaves the layer.
template <typename R, typename Fn>
R Edit(CMenuInstance* inst, R fallback, Fn&& fn) {
  // With no instance or no page the caller gets its fallback back, which is why functions such as
  // DMCanDelFrame can pass inst straight in without a null check.
  if (!inst || !inst->Page()) return fallback;
  // The owner is read once, before the edit, so the document that is locked is also the one
  // unlocked. A page without an owner is edited without a lock.
  CDVDDocument* owner = inst->Page()->GetOwner();
  if (owner) owner->Lock();
  R result = fallback;
  try {
    // If fn throws, this assignment never happens and result still holds the fallback.
    result = fn(*inst->Page());
  } catch (...) {
    OrvoPrintfTextA("DVD menu edit: a call failed (out of memory?).");
  }
  // Reached after success and after an exception alike, because the catch above swallows
  // everything. Callers redraw after Edit returns, so this lock is already released by then.
  if (owner) owner->Unlock();
  return result;
}

// Dereferences inst unchecked: callers either test it first or come here only after Edit gave a
// result that differs from its fallback, which proves there was an instance.
void Redraw(CMenuInstance* inst, int kind, int index) { inst->View()->Update(kind, index); }

// After a layout or template: pictures again, the document re-balances.
void Reload(CMenuDocument& page) {
  // Both callers run this inside their Edit lambda, so it happens under the document's lock and
  // only once the library has changed the page.
  page.InvalidateData();
  page.MenuTitleChange();
}

CMenuInstance* Made(CMenuInstance* inst) {
  // The deleter travels with the pointer because DMDestoryMenuInstance receives a bare void*; the
  // cast restores the type so that the right destructor runs.
  if (inst) dvdmenu::RegisterMadeObject(inst, [](void* p) { delete static_cast<CMenuInstance*>(p); });
  return inst;
}

}  // namespace

CMenuInstance* DMCreateMenuInstanceEx(CMenuDocument* page, const MenuViewHost* host) {
  try {
    // There is no template here, so unsigned(-1) goes where DMCreateMenuInstance passes its
    // template id.
    return Made(new CMenuInstance(unsigned(-1), host, page, false));
  } catch (...) {
    return nullptr;
  }
}

CMenuInstance* DMCreateMenuInstance(int wide, unsigned templateId, const MenuViewHost* host) {
  try {
    // Any nonzero wide becomes aspect 1 and zero becomes 2, the same coding DMSetMenuAspect uses.
    auto* page = new CMenuDocument(wide ? 1 : 2, templateId, nullptr);
    return Made(new CMenuInstance(templateId, host, page, true));
  } catch (...) {
    return nullptr;
  }
}

void DMDestoryMenuInstance(void* object) { dvdmenu::DestroyMadeObject(object); }

void DMResizeMenuView(int width, int height, CMenuInstance* inst) {
  if (inst) inst->View()->Resize(width, height);
}

void DMShowGrid(int show, CMenuInstance* inst) {
  if (inst) inst->View()->ShowGrid(show != 0);
}

void DMSetMenuAspect(int wide, CMenuInstance* inst) {
  const int aspect = wide ? 1 : 2;
  // Compares the coded value, not the flag: wide 1 and wide 5 both mean aspect 1, so switching
  // between them edits and redraws nothing.
  if (!inst || aspect == inst->Aspect()) return;
  // Instance and page each hold an aspect and must change together: templates are looked up by the
  // instance's, while ApplyLayout reads the page's.
  inst->SetAspect(aspect);
  // The comma gives the lambda an int for Edit to assign; the 0 carries no meaning and is dropped.
  Edit(inst, 0, [&](CMenuDocument& p) { return p.SetAspect(aspect), 0; });
  Redraw(inst, UpdateLayout, -1);
}

int DMGetSelectedType(CMenuInstance* inst) { return inst ? inst->View()->GetSelectedType() : 0; }
// Index 0 is a real item, so a missing instance has to answer -1.
int DMGetSelectedIndex(CMenuInstance* inst) { return inst ? inst->View()->GetSelectedIndex() : -1; }

void DMSetMenuDocument(CMenuDocument* page, CMenuInstance* inst) {
  if (page && inst) inst->Bind(page);
}

CMenuDocument* DMGetMenuDocument(CMenuInstance* inst) { return inst ? inst->Page() : nullptr; }

MenuText* DMGetMenuText(int index, CMenuInstance* inst) {
  return inst && inst->Page() ? inst->Page()->GetMenuText(index) : nullptr;
}

void DMSetMenuText(int index, const MenuText* text, CMenuInstance* inst) {
  if (!inst) return;
  Edit(inst, 0, [&](CMenuDocument& p) { return p.SetMenuText(index, text), 0; });
  Redraw(inst, UpdateText, index);
}

int DMAddMenuText(const MenuText* text, CMenuInstance* inst) {
  const int index = Edit(inst, -1, [&](CMenuDocument& p) { return p.AddMenuText(text); });
  // A negative index covers a missing instance or page and an exception, so nothing is redrawn
  // then.
  if (index >= 0) Redraw(inst, UpdateText, index);
  return index;
}

void DMDelMenuText(int index, CMenuInstance* inst) {
  if (!inst) return;
  Edit(inst, 0, [&](CMenuDocument& p) { return p.DeleteMenuText(index), 0; });
  Redraw(inst, UpdateAll, -1);
}

int DMCanDelFrame(int index, CMenuInstance* inst) {
  return Edit(inst, 0, [&](CMenuDocument& p) { return p.CanDelFrame(index) ? 1 : 0; });
}

void DMDelFrame(int index, CMenuInstance* inst) {
  if (!inst) return;
  Edit(inst, 0, [&](CMenuDocument& p) { return p.DelFrame(index), 0; });
  Redraw(inst, UpdateAll, -1);
}

int DMAddFrame(int frameId, CMenuInstance* inst) {
  const int index = Edit(inst, -1, [&](CMenuDocument& p) { return p.AddFrame(unsigned(frameId)); });
  // A new frame redraws the whole menu, whereas a new text redraws just its own index.
  if (index >= 0) Redraw(inst, UpdateAll, -1);
  return index;
}

void DMSetFrame(int frameId, int index, CMenuInstance* inst) {
  if (!inst) return;
  Edit(inst, 0, [&](CMenuDocument& p) { return p.SetFrame(unsigned(frameId), index), 0; });
  Redraw(inst, UpdateFrame, index);
}

void DMSetBackgroundImage(int id, CMenuInstance* inst) {
  if (!inst) return;
  Edit(inst, 0, [&](CMenuDocument& p) { return p.SetBackgroundImage(unsigned(id)), 0; });
  Redraw(inst, UpdateAll, -1);
}

void DMSetBackgroundColor(unsigned argb, CMenuInstance* inst) {
  if (!inst) return;
  Edit(inst, 0, [&](CMenuDocument& p) { return p.SetBackgroundColor(argb), 0; });
  Redraw(inst, UpdateAll, -1);
}

void DMSetPlayButton(int id, CMenuInstance* inst) {
  if (!inst) return;
  Edit(inst, 0, [&](CMenuDocument& p) { return p.SetPlayButton(unsigned(id)), 0; });
  Redraw(inst, UpdatePlay, -1);
}

void DMSetPreviousButton(int id, CMenuInstance* inst) {
  if (!inst) return;
  Edit(inst, 0, [&](CMenuDocument& p) { return p.SetPreviousButton(unsigned(id)), 0; });
  Redraw(inst, UpdatePrevious, -1);
}

void DMSetNextButton(int id, CMenuInstance* inst) {
  if (!inst) return;
  Edit(inst, 0, [&](CMenuDocument& p) { return p.SetNextButton(unsigned(id)), 0; });
  Redraw(inst, UpdateNext, -1);
}

void DMApplyLayout(int layoutId, CMenuInstance* inst) {
  const bool applied = Edit(inst, false, [&](CMenuDocument& p) {
    if (!GetMenuResMgr()->ApplyLayout(unsigned(layoutId), &p)) return false;
    // Must stay inside the lambda, so that no preview can pull the page between the new layout and
    // the reload.
    Reload(p);
    return true;
  });
  if (applied) Redraw(inst, UpdateAll, -1);
}

int DMLoadFromTemplate(int templateId, CMenuInstance* inst) {
  const bool applied = Edit(inst, false, [&](CMenuDocument& p) {
    // The library takes its own lock inside this call, so the order is document first, library
    // second; code that takes both must keep to it.
    if (!GetMenuResMgr()->ApplyTemplate(inst->Aspect(), unsigned(templateId), &p)) return false;
    Reload(p);
    return true;
  });
  if (applied) Redraw(inst, UpdateAll, -1);
  return applied ? 1 : 0;
}

int DMSaveAsTemplate(CMenuInstance* inst, int userDefined) {
  // Saving needs the document's lock too, because SaveAsTemplate writes new ids into the page for
  // pictures that came from files.
  return Edit(inst, -1, [&](CMenuDocument& p) { return GetMenuResMgr()->SaveAsTemplate(userDefined, inst->Aspect(), &p); });
}

int DMSaveLayout(CMenuInstance* inst, const WCHAR* iconPath, int userDefined) {
  return Edit(inst, -1,
              [&](CMenuDocument& p) { return GetMenuResMgr()->SaveLayout(inst->Aspect(), userDefined, &p, iconPath); });
}
