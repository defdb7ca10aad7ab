// Builds the default store: the artwork drawn by decorate_artgen added as
// photo frames and banners, through the library's own catalogue, into a
// new store that replaces the old one only when complete.
//
//   decorate_storegen <artwork folder> <store file>
#include <cstdio>
#include <filesystem>
#include <string>

#include "DecorateMgr.h"
#include "artwork.h"
#include "win32/resources.h"
#include "win32/wstring.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: decorate_storegen <artwork folder> <store file>\n");
    return 2;
  }
  const std::filesystem::path art = argv[1];
  const bool made = win32::BuildResourceStore(argv[2], [&](const std::string& fresh) {
    SetDecorateStorePath(fresh);
    bool ok = true;
    for (const auto& a : decorate_art::kDefaults) {
      const std::u16string path = win32::FromUtf8((art / a.file).string());
      if (!GetDecorateMgr()->AddDecorate(a.type, path.c_str(), &a.rect)) {
        std::fprintf(stderr, "decorate_storegen: cannot add %s\n", a.file);
        ok = false;
        break;
      }
    }
    DeleteDecorateMgr();
    return ok;
  });
  if (!made) {
    std::fprintf(stderr, "decorate_storegen: cannot make %s\n", argv[2]);
    return 1;
  }
  return 0;
}
