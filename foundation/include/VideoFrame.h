#pragma once
// The frame record every library passes around and its helpers. Pixels are
// 32-bit 0xAARRGGBB words (bytes B, G, R, A), not premultiplied, rows top
// down. Buffers are allocated and freed only through these functions.
#include <cstdint>

#include "win32/wintypes.h"

class CQVMemoryStream;

struct tagVideoFrame {
  unsigned char* bits;
  int32_t width;
  int32_t height;
  int32_t pitch;
  int32_t size;
  int32_t reserved0;
  int64_t start;  // 100-ns units
  int64_t end;
  unsigned char reserved[8];
};

enum EncoderType { EncoderJPEG = 0, EncoderBMP = 1, EncoderGIF = 2, EncoderTIFF = 3, EncoderPNG = 4 };

QV_EXTERN_C QV_API bool QV_STDCALL mallocFrame(tagVideoFrame& f, int w, int h);
QV_EXTERN_C QV_API bool QV_STDCALL reallocFrame(tagVideoFrame& f, int w, int h);
QV_EXTERN_C QV_API bool QV_STDCALL freeFrame(tagVideoFrame& f);
QV_EXTERN_C QV_API bool QV_STDCALL fillFrame(const tagVideoFrame& f, unsigned argb);
QV_EXTERN_C QV_API bool QV_STDCALL copyFrame(const tagVideoFrame& dst, const tagVideoFrame& src);
QV_EXTERN_C QV_API bool QV_STDCALL resizeFrame(const tagVideoFrame& dst, const tagVideoFrame& src);
QV_EXTERN_C QV_API bool QV_STDCALL strechFrame(const tagVideoFrame& dst, const tagVideoFrame& src);
QV_EXTERN_C QV_API bool QV_STDCALL blendFrame(const tagVideoFrame& dst, const tagVideoFrame& src);
QV_EXTERN_C QV_API bool QV_STDCALL saveFrameToFile(const tagVideoFrame& f, const WCHAR* path, EncoderType type,
                                                   int quality);
QV_EXTERN_C QV_API bool QV_STDCALL saveFrameToStream(const tagVideoFrame& f, CQVMemoryStream* s, EncoderType type,
                                                     int quality);
