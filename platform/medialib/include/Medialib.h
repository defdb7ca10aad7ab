#pragma once
// The element library: include this for everything it offers.
#include "AudioFrame.h"
#include "ClipObject.h"
#include "ElementObject.h"
#include "MBImageDecorder.h"
#include "OrvoTypes.h"
#include "TimeString.h"
#include "VideoEditContext.h"
#include "win32/wintypes.h"

// Prepares the decoders once per process (later calls do nothing); 1 on
// success.
QV_EXTERN_C QV_API int QV_STDCALL QVInitializeMedialib();
