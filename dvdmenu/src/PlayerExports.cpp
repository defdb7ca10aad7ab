// The disc preview's flat functions and the one destroy function of the
// objects the layer makes.
#include <map>
#include <mutex>
#include <new>

#include "DVDDocument.h"
#include "DVDPlayInstance.h"
#include "MadeObjects.h"
#include "QVDVDMenu.h"

namespace dvdmenu {

namespace {
std::mutex g_madeLock;
// The map is made on first use, so registering works even during static initialisation. Callers
// hold g_madeLock while they use it.
std::map<void*, ObjectDeleter>& Made() {
  static std::map<void*, ObjectDeleter> made;
  return made;
}
}  // namespace

void RegisterMadeObject(void* object, ObjectDeleter deleter) {
  std::lock_guard<std::mutex> hold(g_madeLock);
  Made()[object] = deleter;
}

void DestroyMadeObject(void* object) {
  ObjectDeleter deleter = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_madeLock);
    auto it = Made().find(object);
    // A null, unknown or already destroyed pointer is ignored.
    if (it == Made().end()) return;
    deleter = it->second;
    // Removed under the lock, so of two calls for the same object just one runs the deleter.
    Made().erase(it);
  }
  // Runs outside the lock, so a destructor may itself register or destroy made objects without
  // deadlock.
  deleter(object);
}

}  // namespace dvdmenu

CDVDPlayInstance* DMCreateDVDPlay(HWND__* window, CDVDDocument* doc) {
  if (!doc) return nullptr;
  // No exception leaves this flat function; a failure comes back as null.
  try {
    auto* player = new CDVDPlayInstance(window, doc);
    if (!player->IsReady()) {
      delete player;
      return nullptr;
    }
    // Only a ready player is registered. The deleter casts back to the exact type, since deleting
    // a void pointer would not run the destructor.
    dvdmenu::RegisterMadeObject(player, [](void* p) { delete static_cast<CDVDPlayInstance*>(p); });
    return player;
  } catch (...) {
    return nullptr;
  }
}

void DMDestroyDVDPlay(void* object) { dvdmenu::DestroyMadeObject(object); }

int DMPlayerPlay(CDVDPlayInstance* p) { return p ? p->Play() : 0; }
void DMPlayerPause(CDVDPlayInstance* p) {
  if (p) p->Pause();
}
void DMPlayerStop(CDVDPlayInstance* p) {
  if (p) p->Stop();
}
int DMPlayerSeek(int64_t position, CDVDPlayInstance* p) { return p ? p->Seek(position) : 0; }
void DMPlayerNextSelected(CDVDPlayInstance* p) {
  if (p) p->NextSelected();
}
void DMPlayerPreSelected(CDVDPlayInstance* p) {
  if (p) p->PreSelected();
}
int DMPlayerPlaySelected(CDVDPlayInstance* p) { return p ? p->PlaySelected() : 0; }
int DMPlayerPlayTitle(int number, CDVDPlayInstance* p) { return p ? p->PlayTitle(number) : 0; }
int DMPlayerPlayMenu(int page, CDVDPlayInstance* p) { return p ? p->PlayMenu(page) : 0; }
int DMNextMenuValidate(CDVDPlayInstance* p) { return p ? p->NextMenuValidate() : 0; }
int DMPreMenuValidate(CDVDPlayInstance* p) { return p ? p->PreMenuValidate() : 0; }
// No player gives -1 here, not the 0 of the functions above.
int DMPlayerMenuIndex(CDVDPlayInstance* p) { return p ? p->MenuIndex() : -1; }
