#pragma once
// The callback through which a library's windows and jobs report to their
// host: a code, a pointer-sized parameter (it may carry a pointer), a
// 64-bit value and the host's own pointer, passed back unchanged.
#include <cstdint>

#include "win32/export.h"

typedef void(QV_STDCALL* NotifyCallback)(unsigned code, intptr_t param, int64_t value, void* user);
