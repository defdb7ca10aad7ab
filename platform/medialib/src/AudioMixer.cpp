/*
 * Mixes PCM blocks by summing samples around their format's silence value in a wider type and
 * clamping the sum, so loud inputs saturate instead of wrapping, and the result is as long as the
 * longest input, cut to whole samples.
 */
#include <algorithm>
#include <cstring>

#include "AudioFrame.h"

namespace {
constexpr int kSilenceSize = 8192;

template <typename T, typename Wide>
void Mix(tagAudioFrame** in, int count, tagAudioFrame* out, int valid, Wide lo, Wide hi, Wide zero) {
  const int samples = valid / int(sizeof(T));
  for (int i = 0; i < samples; ++i) {
    Wide sum = 0;
    for (int k = 0; k < count; ++k) {
      const tagAudioFrame* f = in[k];
      // A null input, or one that has ended before this sample, counts as silence.
      if (!f || (i + 1) * int(sizeof(T)) > f->valid) continue;
      T v;
      std::memcpy(&v, f->data + size_t(i) * sizeof(T), sizeof(T));
      // For 8 bits, 200 and 100 give 72 - 28 = 44, written as 172; adding the raw bytes would
      // count the 128 of silence twice.
      sum += Wide(v) - zero;
    }
    const T r = T(std::clamp<Wide>(sum + zero, lo, hi));
    std::memcpy(out->data + size_t(i) * sizeof(T), &r, sizeof(T));
  }
}
}  // namespace

bool MuxerAudio(tagAudioFrame** inputs, int count, tagAudioFrame* out, int bits) {
  if (!out || (bits != 8 && bits != 16 && bits != 32)) return false;
  const int unit = bits / 8;
  int valid = 0;
  for (int k = 0; inputs && k < count; ++k)
    if (inputs[k]) valid = std::max(valid, std::min(inputs[k]->valid, kAudioFrameDataSize));
  valid -= valid % unit;
  if (valid <= 0) {
    // Nothing sounds: a block of silence keeps the reader moving.
    std::memset(out->data, bits == 8 ? 0x80 : 0, kSilenceSize);
    out->valid = kSilenceSize;
    return true;
  }
  if (bits == 8) Mix<uint8_t, int32_t>(inputs, count, out, valid, 0, 255, 128);
  if (bits == 16) Mix<int16_t, int32_t>(inputs, count, out, valid, -32768, 32767, 0);
  if (bits == 32) Mix<int32_t, int64_t>(inputs, count, out, valid, INT32_MIN, INT32_MAX, 0);
  out->valid = valid;
  return true;
}
