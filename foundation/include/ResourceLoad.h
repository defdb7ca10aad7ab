#pragma once
// Records of the resource-only store files beside the libraries, by id.
// Only the low 16 bits of an id name a record.
#include "QVMemoryStream.h"
#include "win32/wintypes.h"

class QV_API CResourceLoad {
 public:
  // Keeps the path (cut to 259 units) and opens the store; a failed open is
  // retried by every read.
  explicit CResourceLoad(const WCHAR* modulePath);
  virtual ~CResourceLoad();
  CResourceLoad(const CResourceLoad&) = delete;
  CResourceLoad& operator=(const CResourceLoad&) = delete;

  // Appends the record's bytes to s at its position; false when the store or
  // the record is missing or the record is empty.
  bool LoadResource(unsigned id, CQVMemoryStream* s);
  // A copy of the record from the shared heap, released with FreeResource.
  bool LoadResource(unsigned id, void** buffer, unsigned& length);
  void FreeResource(void* buffer);

  // Replaces or adds the record with the stream's whole content; an empty
  // stream is stored as one zero byte. The store is rewritten atomically.
  bool UpdateResourceW(unsigned id, CQVMemoryStream* s);
  bool UpdateResourceW(unsigned id, void* data, unsigned length);

  const WCHAR* GetModulePath() const { return path_; }

 private:
  bool EnsureLoaded();
  bool Find(unsigned id, const void** data, unsigned* size);

  WCHAR path_[260] = {};
  HMODULE module_ = nullptr;
};

// Reads a resource of any type from a loaded module's built-in resources.
QV_EXTERN_C QV_API bool QV_STDCALL BKLoadResource(HINSTANCE module, unsigned id, const WCHAR* type,
                                                  CQVMemoryStream* s);
