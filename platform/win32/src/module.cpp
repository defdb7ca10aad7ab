/*
 * Finds the file of a loaded library or of the program, and the folders that follow from it.
 * ModulePath does the lookup; ModuleFolder cuts off the file name, WritableFolderBeside falls back
 * to a per-user folder, and GetModuleFileNameW hands the path out as UTF-16.
 */
#include "win32/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "win32/wstring.h"

// The handle is the load address, so every address within one library gives the same handle.
HMODULE ModuleFromAddress(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info)) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

namespace win32 {

std::string ModulePath(HMODULE module) {
  if (module) {
    Dl_info info{};
    // dladdr also succeeds for an address in the middle of a module; only the base itself counts
    // as a handle.
    if (dladdr(module, &info) && info.dli_fname && info.dli_fbase == static_cast<void*>(module)) {
      char real[PATH_MAX];
      if (realpath(info.dli_fname, real)) return real;
      return info.dli_fname;
    }
  }
  char buf[PATH_MAX];
  // readlink writes no NUL, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  // The program itself is also a module: a handle to it names it.
  return std::string(buf, static_cast<size_t>(n));
}

std::string ModuleFolder(HMODULE module) {
  std::string path = ModulePath(module);
  const size_t slash = path.rfind('/');
  // The slash is kept so that a file name can be appended directly.
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string WritableFolderBeside(HMODULE module) {
  std::string folder = ModuleFolder(module);
  if (access(folder.c_str(), W_OK) == 0) return folder;
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    return folder;
  }
  std::string dir = base + "/pavonex/";
  mkdir(base.c_str(), 0700);
  mkdir(dir.c_str(), 0700);
  return dir;
}

}  // namespace win32

DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  const std::u16string path = win32::FromUtf8(win32::ModulePath(module));
  if (path.empty()) return 0;
  return static_cast<DWORD>(win32::StrCopy(buffer, size, path));
}
