// Builds the default menu store: the artwork drawn by dvdmenu_artgen added
// through the library's own resource library, into a new store that
// replaces the old one only when complete.
//
//   dvdmenu_storegen <artwork folder> <store file>
#include <cstdio>
#include <filesystem>
#include <string>

#include "MenuResMgr.h"
#include "menuart.h"
#include "win32/resources.h"
#include "win32/wstring.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dvdmenu_storegen <artwork folder> <store file>\n");
    return 2;
  }
  const std::filesystem::path art = argv[1], store = argv[2];
  const std::string fresh = store.string() + ".new";
  if (!win32::CreateResourceStore(fresh)) {
    std::fprintf(stderr, "dvdmenu_storegen: cannot write %s\n", fresh.c_str());
    return 1;
  }
  SetMenuStorePath(fresh);
  CMenuResMgr* mgr = GetMenuResMgr();
  bool ok = true;
  for (const auto& item : menu_art::kStoreItems) {
    const std::u16string path = win32::FromUtf8((art / item.file).string());
    const int index = mgr->AddResource(item.kind, path.c_str(), 0, false);
    if (index < 0) {
      std::fprintf(stderr, "dvdmenu_storegen: cannot add %s\n", item.file);
      ok = false;
      break;
    }
    if (item.areaWidth > 0)
      mgr->SetFrameValidateRect(item.areaX, item.areaY, item.areaWidth, item.areaHeight,
                                mgr->GetResourceID(item.kind, index));
  }
  ok = ok && mgr->WriteIndex();
  DeleteMenuResMgr();
  std::error_code error;
  if (ok) std::filesystem::rename(fresh, store, error);
  if (!ok || error) {
    std::filesystem::remove(fresh, error);
    return 1;
  }
  return 0;
}
