#pragma once
// Picture scaling for thumbnails and previews.
#include "VideoFrame.h"
#include "win32/wintypes.h"

// Scales the whole of src over the whole of dst (both allocated, any sizes;
// the aspect is not kept), smoothly and with straight alpha. 1 on success,
// 0 for a null or empty frame, a pitch shorter than a row, or when memory
// runs out (dst is then unchanged).
QV_EXTERN_C QV_API int QV_STDCALL OrvoResizeImage(tagVideoFrame* dst, const tagVideoFrame* src);
