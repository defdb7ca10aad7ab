#pragma once
// Modules: the running program and the shared libraries loaded into it.
// A module handle is the load address of the library, as on the original
// platform, so a library finds its own handle from any of its addresses.
#include <string>

#include "win32/wintypes.h"

// The module that holds the given code or data address (null when none).
QV_API HMODULE ModuleFromAddress(const void* address);

// Handle of the module that compiles this line in: every translation unit
// gets its own anchor, which lies inside its own module.
namespace {
[[maybe_unused]] const char qv_module_anchor_ = 0;
}
#define QV_THIS_MODULE() ModuleFromAddress(&qv_module_anchor_)

// Full path of a module in UTF-16; a null module is the running program.
// Returns the number of units copied (0 on failure), as the platform does.
QV_API DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD size);

namespace win32 {
// Path of a module (null: the program) in UTF-8.
QV_API std::string ModulePath(HMODULE module);
// Folder of a module with a trailing '/': "beside the library".
QV_API std::string ModuleFolder(HMODULE module);
// Folder where a module may write its files: beside it when that folder is
// writable (a portable installation or a build tree), else the per-user
// folder under $XDG_DATA_HOME (or ~/.local/share) named after the product.
QV_API std::string WritableFolderBeside(HMODULE module);
}  // namespace win32
