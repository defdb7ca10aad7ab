#pragma once
// The one shape of every notice a library gives its host: a code, a
// parameter, a 64-bit value and the host's own pointer back. The parameter
// is pointer-sized because some notices carry a string (a caption) in it.
#include <cstdint>

#include "win32/wintypes.h"

using NotifyCallback = void(QV_STDCALL*)(UINT code, INT_PTR param, int64_t value, void* user);
