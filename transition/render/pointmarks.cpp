/*
 * Turns the mix values marked for a band of rows into blended pixels. Begin hands out the thread's
 * one map, callers mark points and thereby widen a column span per row, and Apply visits just
 * those spans, blending and zeroing as it goes. The spans must cover every mark, since both Clear
 * and Apply look nowhere else.
 */
#include "render/pointmarks.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

PointMarks& PointMarks::Begin(const PixelCanvas& c, int first, int end) {
  thread_local PointMarks marks;
  marks.Clear();  // rows an earlier caller left unapplied
  // An end before first, or a first below the frame, gives zero rows, not a negative count: 10 and
  // 5 become 10 and 10.
  first = std::max(first, 0), end = std::max(first, std::min(end, c.height));
  const size_t pixels = static_cast<size_t>(c.width) * static_cast<size_t>(end - first);
  // Apply leaves the map clear, so only a larger one costs a fill.
  if (marks.marks_.size() < pixels) marks.marks_.assign(pixels, 0);
  marks.width_ = c.width, marks.top_ = first, marks.rows_ = end - first;
  marks.spans_.assign(static_cast<size_t>(marks.rows_), Span{INT_MAX, -1});
  return marks;
}

// Finds the old marks by the earlier call's width_ and spans_, so it has to run before Begin
// replaces them.
void PointMarks::Clear() {
  for (size_t row = 0; row < spans_.size(); ++row) {
    Span& s = spans_[row];
    if (s.first <= s.last)
      std::fill_n(marks_.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(width_) + static_cast<size_t>(s.first)),
                  s.last - s.first + 1, uint16_t{0});
    s = {INT_MAX, -1};
  }
}

void PointMarks::Apply(const PixelCanvas& c) {
  for (int row = 0; row < rows_; ++row) {
    Span& span = spans_[static_cast<size_t>(row)];
    if (span.last < span.first) continue;
    const int y = top_ + row;
    uint16_t* marks = marks_.data() + static_cast<size_t>(row) * static_cast<size_t>(width_);
    uint8_t* out = c.OutRow(y);
    const uint8_t *a = c.ARow(y), *b = c.BRow(y);
    int x = span.first;
#if defined(__SSE2__)
    // Four pixels at a time. The exact rule's division by 255 is
    // (t + 1 + (t >> 8)) >> 8 for every t up to 255 x 255.
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), full = _mm_set1_epi16(255);
    // The sums fit unsigned 16-bit lanes: t is at most 65025, t >> 8 is then 254, and 65025 + 1 +
    // 254 = 65280 gives 255.
    auto exactHalf = [&](__m128i av, __m128i bv, __m128i m) {
      const __m128i t = _mm_add_epi16(_mm_mullo_epi16(av, m), _mm_mullo_epi16(bv, _mm_sub_epi16(full, m)));
      return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
    };
    for (; x + 4 <= span.last + 1; x += 4) {
      const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(marks + x));
      const __m128i keep = _mm_cmpeq_epi32(_mm_unpacklo_epi16(four, zero), zero);  // a 32-bit lane a pixel
      if (_mm_movemask_epi8(keep) == 0xFFFF) continue;
      // An unmarked pixel's 0 wraps to 65535 here; keep discards its meaningless blend below.
      const __m128i mix = _mm_sub_epi16(_mm_unpacklo_epi16(four, four), one);  // m0 m0 m1 m1 m2 m2 m3 m3
      const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4 * x));
      const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4 * x));
      const __m128i blended = _mm_packus_epi16(
          exactHalf(_mm_unpacklo_epi8(av, zero), _mm_unpacklo_epi8(bv, zero), _mm_unpacklo_epi32(mix, mix)),
          exactHalf(_mm_unpackhi_epi8(av, zero), _mm_unpackhi_epi8(bv, zero), _mm_unpackhi_epi32(mix, mix)));
      __m128i* o = reinterpret_cast<__m128i*>(out + 4 * x);
      _mm_storeu_si128(o, _mm_or_si128(_mm_and_si128(keep, _mm_loadu_si128(o)), _mm_andnot_si128(keep, blended)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(marks + x), zero);
    }
#endif
    for (; x <= span.last; ++x) {
      if (!marks[x]) continue;
      // A stored 1 is mix 0, B's pixel; 256 is mix 255, A's.
      const int m = marks[x] - 1;
      for (int i = 4 * x; i < 4 * x + 4; ++i) out[i] = ExactBlend(m, a[i], b[i]);
      marks[x] = 0;
    }
    // Left empty, the row is passed over by a later Clear or Apply.
    span = {INT_MAX, -1};
  }
}
