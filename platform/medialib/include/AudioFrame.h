#pragma once
// The PCM buffer record passed between clips, documents, the mixer and the
// output engine, and the mixer itself.
#include <cstdint>

#include "win32/wintypes.h"

constexpr int kAudioFrameDataSize = 576000;

struct tagAudioFrame {
  unsigned char data[kAudioFrameDataSize];  // interleaved PCM
  int32_t valid;                            // bytes of data in use
  uint32_t reserved;
  int64_t start;                            // 100-ns time of the first sample
};
static_assert(sizeof(tagAudioFrame) == 576016);

// Sums the inputs sample by sample into out, clipping to the sample range
// (bits 8 unsigned, 16 or 32 signed). out's valid size becomes the largest
// input's valid size; shorter inputs count as silence past their end. It is
// never 0: without any sound out holds 8192 bytes of silence, so a reader
// that advances by it always moves on. False for a null out or other bits.
QV_EXTERN_C QV_API bool QV_STDCALL MuxerAudio(tagAudioFrame** inputs, int count, tagAudioFrame* out, int bits);
