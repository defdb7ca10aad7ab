#include "OverBlack.h"

#include <emmintrin.h>

namespace timeline {

namespace {

// Eight 16-bit channels (two pixels) times their own pixel's alpha, the
// same arithmetic as OverBlack: t = c x a + 128, (t + t / 256) / 256. Every
// step stays below 65536.
inline __m128i ScaledByAlpha(__m128i channels) {
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(channels, 0xFF), 0xFF);
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(channels, alpha), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

}  // namespace

void RowOverBlack(uint32_t* row, int width) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  // Four pixels at a time; a group that is wholly opaque stays as it is.
  for (; x + 4 <= width; x += 4) {
    auto* p = reinterpret_cast<__m128i*>(row + x);
    const __m128i v = _mm_loadu_si128(p);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, opaque), opaque)) == 0xFFFF) continue;
    const __m128i scaled =
        _mm_packus_epi16(ScaledByAlpha(_mm_unpacklo_epi8(v, zero)), ScaledByAlpha(_mm_unpackhi_epi8(v, zero)));
    _mm_storeu_si128(p, _mm_or_si128(scaled, opaque));
  }
  for (; x < width; ++x) row[x] = OverBlack(row[x]);
}

}  // namespace timeline
