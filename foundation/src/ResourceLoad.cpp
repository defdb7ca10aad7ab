/*
 * Reads and rewrites binary records of a store file through the Win32 resource calls. Reads open
 * the store on demand and keep it open; an update closes it first, and the next read opens it
 * again. Both LoadResource overloads go through Find, whose result points into the open module and
 * must be copied before that module is freed.
 */
#include "ResourceLoad.h"

#include <cstring>

#include "Basekit.h"
#include "win32/resources.h"
#include "win32/wstring.h"

CResourceLoad::CResourceLoad(const WCHAR* modulePath) {
  win32::StrCopy(path_, 260, modulePath);
  EnsureLoaded();
}

CResourceLoad::~CResourceLoad() {
  if (module_) FreeLibrary(module_);
}

bool CResourceLoad::EnsureLoaded() {
  // Opened as a data file, the module is mapped for its resources and none of its code runs.
  if (!module_) module_ = LoadLibraryExW(path_, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  return module_ != nullptr;
}

bool CResourceLoad::Find(unsigned id, const void** data, unsigned* size) {
  if (!EnsureLoaded()) return false;
  // The mask makes id 0x10005 find record 5.
  HRSRC res = FindResourceW(module_, MAKEINTRESOURCEW(id & 0xFFFF), RT_RCDATA);
  if (!res) return false;
  *size = SizeofResource(module_, res);
  *data = LockResource(::LoadResource(module_, res));
  return *size > 0 && *data;
}

bool CResourceLoad::LoadResource(unsigned id, CQVMemoryStream* s) {
  if (!s) return false;
  const void* data = nullptr;
  unsigned size = 0;
  if (!Find(id, &data, &size)) return false;
  return s->Write(data, static_cast<int>(size));
}

bool CResourceLoad::LoadResource(unsigned id, void** buffer, unsigned& length) {
  if (!buffer) return false;
  const void* data = nullptr;
  unsigned size = 0;
  if (!Find(id, &data, &size)) return false;
  // Set before the allocation, so length holds the record's size even if the copy then fails,
  // while buffer stays as it was.
  length = size;
  void* copy = GetLocalMemory(static_cast<int>(size));
  if (!copy) return false;
  std::memcpy(copy, data, size);
  *buffer = copy;
  return true;
}

void CResourceLoad::FreeResource(void* buffer) { FreeLocalMemory(buffer); }

bool CResourceLoad::UpdateResourceW(unsigned id, CQVMemoryStream* s) {
  if (!s) return false;
  // An empty stream is stored as one defined byte, never as an empty record.
  static const unsigned char kZero = 0;
  // A length of 0 must not be passed on, since the overload below refuses it.
  const int n = s->GetLength();
  return UpdateResourceW(id, n > 0 ? s->GetData() : const_cast<unsigned char*>(&kZero),
                         n > 0 ? static_cast<unsigned>(n) : 1u);
}

bool CResourceLoad::UpdateResourceW(unsigned id, void* data, unsigned length) {
  if (!data || length == 0) return false;
  // The store is unmapped first because the update has to replace the file, which an open mapping
  // would block.
  if (module_) {
    FreeLibrary(module_);
    module_ = nullptr;
  }
  HANDLE update = BeginUpdateResourceW(path_, FALSE);
  if (!update) return false;
  if (!::UpdateResourceW(update, RT_RCDATA, MAKEINTRESOURCEW(id & 0xFFFF), GetUserDefaultLangID(), data, length)) {
    // TRUE discards the pending change and leaves the store as it was.
    EndUpdateResourceW(update, TRUE);
    return false;
  }
  // The file is written only here, so this result decides whether the update worked.
  return EndUpdateResourceW(update, FALSE) != FALSE;
}

bool BKLoadResource(HINSTANCE module, unsigned id, const WCHAR* type, CQVMemoryStream* s) {
  if (!s || !module || !type) return false;
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id & 0xFFFF), type);
  if (!res) return false;
  const DWORD size = SizeofResource(module, res);
  // Outside the class the plain name means the Win32 call; the members above need the :: prefix to
  // reach it.
  const void* data = LockResource(LoadResource(module, res));
  if (size == 0 || !data) return false;
  return s->Write(data, static_cast<int>(size));
}
