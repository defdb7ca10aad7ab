#pragma once
// The element library: include this for everything it offers.
#include "ElementObject.h"
#include "win32/wintypes.h"

// Prepares the decoders once per process (later calls do nothing); 1 on
// success.
QV_EXTERN_C QV_API int QV_STDCALL QVInitializeMedialib();
