#pragma once
// Resources: a library's built-in resources (embedded at build time and
// found by module, type and 16-bit id) and resource-only store files.
//
// A store file is a container of our own: records by type and 16-bit id.
// It is read as data only (every offset checked) and rewritten atomically
// (a temporary file, then a rename), so a failed update leaves the old file.
//
// Layout, little-endian:
//   "QVRS"  magic (4 bytes)
//   u32     version (1)
//   u32     record count
//   count x { u32 type; u16 id; u16 language; u32 offset; u32 size }
//   record bytes at their offsets (from the start of the file)
// A type is a number (10 for RCDATA); a named type is hashed to a number
// with the top bit set.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "win32/wintypes.h"

// Integer resource names and types, as the original platform encodes them.
inline const WCHAR* MAKEINTRESOURCEW(uintptr_t id) { return reinterpret_cast<const WCHAR*>(id & 0xFFFF); }
inline bool IS_INTRESOURCE(const WCHAR* p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }
#define RT_RCDATA MAKEINTRESOURCEW(10)

constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x2;

// Opens a store file as a data-only module. Shared libraries are never
// loaded here: a file that is not a valid store fails (null).
QV_API HMODULE LoadLibraryExW(const WCHAR* path, HANDLE reserved, DWORD flags);
// Releases a store opened by LoadLibraryExW; other handles are ignored.
QV_API BOOL FreeLibrary(HMODULE module);

// Works on store handles and on the handles of loaded libraries (their
// built-in resources). Only the low 16 bits of an integer name count.
QV_API HRSRC FindResourceW(HMODULE module, const WCHAR* name, const WCHAR* type);
QV_API DWORD SizeofResource(HMODULE module, HRSRC res);
QV_API HGLOBAL LoadResource(HMODULE module, HRSRC res);
QV_API void* LockResource(HGLOBAL data);

// Resource updates on a store file. BeginUpdateResourceW fails when the file
// does not exist or is not a valid store. The store's lock (StoreLock) is
// held from BeginUpdateResourceW to EndUpdateResourceW, on one thread.
QV_API HANDLE BeginUpdateResourceW(const WCHAR* path, BOOL deleteExisting);
QV_API BOOL UpdateResourceW(HANDLE update, const WCHAR* type, const WCHAR* name, WORD language, const void* data,
                            DWORD size);
QV_API BOOL EndUpdateResourceW(HANDLE update, BOOL discard);
QV_API WORD GetUserDefaultLangID();

namespace win32 {

// Creates an empty store file (for installers, build steps and tests);
// false when it cannot be written. An existing file is replaced.
QV_API bool CreateResourceStore(const std::string& path);

// Creates an empty store unless the file is there, under the store's lock;
// true when the file exists afterwards.
QV_API bool CreateResourceStoreIfMissing(const std::string& path);

// The per-user copy of a delivered store: when own is missing and
// delivered exists, copies it there (under own's lock, atomically), so the
// user starts from the delivered templates. True when own exists
// afterwards; the same path for both leaves the file as it is.
QV_API bool SeedResourceStore(const std::string& delivered, const std::string& own);

// Builds a whole store (the build steps that make the default stores): an
// empty store at path + ".new" is handed to fill and replaces path only
// when fill returns true; otherwise it is removed and path stays as it was.
QV_API bool BuildResourceStore(const std::string& path, const std::function<bool(const std::string& fresh)>& fill);

// Whether the user may replace path: true when it does not exist; a file of
// the user's own counts as read-only when its owner may not write it (even
// for root), another's when access() says so.
QV_API bool TargetWritable(const std::string& path);

// A copy of a store that could not be read whole, kept beside it as
// "<store>.damaged-YYYYMMDD-HHMMSS" (a number added when that name is
// taken) before the store is written afresh, so the user still has what
// could not be read. The copy's path; empty when none could be made.
QV_API std::string KeepDamagedCopy(const std::string& storePath);

// Writes bytes to path through a temporary file in the same folder and a
// rename, so the target is either the old file or the complete new one.
// False, with the target untouched, when the target exists and is not
// writable by the user. The temporary is ".<name>.saving-XXXXXX", locked
// while written; those of earlier saves that were killed are removed.
QV_API bool WriteFileAtomically(const std::string& path, const void* data, size_t size);

// The advisory lock of a store between processes and threads: an exclusive
// flock on "<store>.lock" beside it. Every read-modify-rename of a store
// holds it, so no program's change is lost to another's. Recursive within
// a thread; waits while another holds it. When no lock file can be opened
// (the folder is gone or read-only), the holder runs unlocked.
class QV_API StoreLock {
 public:
  explicit StoreLock(const std::string& storePath);
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  bool Held() const { return held_; }

 private:
  std::shared_ptr<void> slot_;
  bool held_ = false;
};

// A library's built-in resources, registered by a generated table (see the
// qv_embed_resources build function) when the library is loaded.
struct EmbeddedResource {
  const char16_t* type;  // "RCDATA", "PNG", ... ; "RCDATA" is type 10
  unsigned id;
  const unsigned char* data;
  size_t size;
};

class QV_API EmbeddedResourceRegistration {
 public:
  // anchor: any address inside the registering module.
  EmbeddedResourceRegistration(const void* anchor, const EmbeddedResource* table, size_t count);
  ~EmbeddedResourceRegistration();
  EmbeddedResourceRegistration(const EmbeddedResourceRegistration&) = delete;
  EmbeddedResourceRegistration& operator=(const EmbeddedResourceRegistration&) = delete;

 private:
  HMODULE module_;
};

}  // namespace win32
