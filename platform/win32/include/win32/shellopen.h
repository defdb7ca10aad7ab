#pragma once
// Opening an address with the desktop's handler: the help file, the support
// page. Only http: and https: addresses and existing local files or folders
// (absolute paths) are opened; the handler (xdg-open) is started with an
// argument vector, never through a shell, and is not waited for.
#include <functional>
#include <string>
#include <string_view>

#include "win32/wintypes.h"

namespace win32 {

// Whether OpenAddress would open it.
QV_API bool IsOpenableAddress(std::u16string_view address);
// False when the address is refused or the handler cannot be started.
QV_API bool OpenAddress(std::u16string_view address);
// Tests take the calls instead of starting the handler (an empty function
// restores it); the hook gets the accepted address in UTF-8.
QV_API void SetOpenAddressHook(std::function<bool(const std::string&)> hook);

}  // namespace win32
