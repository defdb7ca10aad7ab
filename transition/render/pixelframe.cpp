#include "render/pixelframe.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "RowSlices.h"
#include "win32/sync.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool HasPixels(const tagVideoFrame* f) {
  return f && f->bits && f->width > 0 && f->height > 0 && f->pitch >= 4 * f->width;
}

bool SameSize(const tagVideoFrame& x, const tagVideoFrame& y) { return x.width == y.width && x.height == y.height; }

#if defined(__SSE2__)
// Sixteen bytes at a time in 16-bit lanes: the products of one byte and its
// weight stay below 65,536 (at most 255 x 255), so the shift by 8 is the
// divide-by-256 rule exactly.
inline __m128i BlendHalf(__m128i a, __m128i b, __m128i m) {
  const __m128i n = _mm_sub_epi16(_mm_set1_epi16(255), m);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, m), _mm_mullo_epi16(b, n)), 8);
}

inline __m128i Blend16(__m128i a, __m128i b, __m128i mLow, __m128i mHigh) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = BlendHalf(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), mLow);
  const __m128i high = BlendHalf(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), mHigh);
  return _mm_packus_epi16(low, high);
}

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

// The fast blend at mix 255 of a with anything, or at 0 of anything with
// b: (255 x v) >> 8 is v - 1 for every byte but 0, which stays. Only the
// one frame is read.
void OneLess(size_t n, uint8_t* out, const uint8_t* v) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1);
  for (; i + 16 <= n; i += 16) Store(out + i, _mm_subs_epu8(Load(v + i), one));
#endif
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(v[i] - (v[i] != 0));
}

// n bytes of a and b at one mix; with bIsColour, b is one pixel (a colour)
// repeated along the run.
void BlendBytes(size_t n, uint8_t* out, const uint8_t* a, const uint8_t* b, int m, bool bIsColour) {
  if (m == 255 || (m == 0 && !bIsColour)) return OneLess(n, out, m == 255 ? a : b);
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i mix = _mm_set1_epi16(static_cast<short>(m));
  __m128i colour = _mm_setzero_si128();
  if (bIsColour) {
    uint32_t c;
    std::memcpy(&c, b, 4);
    colour = _mm_set1_epi32(static_cast<int>(c));
  }
  for (; i + 16 <= n; i += 16) Store(out + i, Blend16(Load(a + i), bIsColour ? colour : Load(b + i), mix, mix));
#endif
  for (; i < n; ++i) out[i] = FastBlend(m, a[i], bIsColour ? b[i % 4] : b[i]);
}

}  // namespace

// Frames -----------------------------------------------------------------

bool CopyTransitionFrame(const tagVideoFrame& src, const tagVideoFrame& dst) {
  if (!HasPixels(&src) || !HasPixels(&dst) || !SameSize(src, dst)) return false;
  // The pixels of each row only: a padded source never writes past a
  // tighter destination.
  const size_t rowBytes = static_cast<size_t>(src.width) * 4;
  for (int y = 0; y < src.height; ++y)
    std::memmove(dst.bits + static_cast<ptrdiff_t>(y) * dst.pitch, src.bits + static_cast<ptrdiff_t>(y) * src.pitch,
                 rowBytes);
  return true;
}

bool CheckTransitionFrames(const tagTransitionFrames& frames, int64_t duration) {
  if (!frames.to || !frames.out) return false;
  if (duration == 0) return CopyTransitionFrame(*frames.to, *frames.out);
  return HasPixels(frames.from) && HasPixels(frames.to) && HasPixels(frames.out) &&
         SameSize(*frames.from, *frames.to) && SameSize(*frames.from, *frames.out);
}

double ExactTransitionProgress(int64_t duration, int64_t position) {
  if (duration <= 0) return 1.0;
  return std::clamp(static_cast<double>(position) / static_cast<double>(duration), 0.0, 1.0);
}

float TransitionProgress(int64_t duration, int64_t position) {
  return static_cast<float>(ExactTransitionProgress(duration, position));
}

int FadeMix(double p) { return static_cast<int>((1.0 - p) * 255.0); }

void ClearFrame(const tagVideoFrame& frame) {
  rowslices::ForEachBand(frame.height, static_cast<size_t>(frame.width) * 4, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      std::memset(frame.bits + static_cast<ptrdiff_t>(y) * frame.pitch, 0, static_cast<size_t>(frame.width) * 4);
  });
}

PixelStart BeginPixelTransition(const tagTransitionFrames* frames, int64_t duration, int64_t position,
                                PixelCanvas* canvas, PixelClear clear) {
  if (!frames || !CheckTransitionFrames(*frames, duration)) return PixelStart::Failed;
  if (duration == 0) return PixelStart::Done;
  const tagVideoFrame &a = *frames->from, &b = *frames->to, &out = *frames->out;
  if (clear == PixelClear::Cleared) ClearFrame(out);
  *canvas = {out.bits, a.bits, b.bits, out.width, out.height, out.pitch, a.pitch, b.pitch,
             TransitionProgress(duration, position), ExactTransitionProgress(duration, position)};
  return PixelStart::Draw;
}

// Blends ------------------------------------------------------------------

void BlendPixel(int width, int m, const uint8_t* a, const uint8_t* b, uint8_t* out, int x, int y) {
  const ptrdiff_t at = (static_cast<ptrdiff_t>(y) * width + x) * 4;
  for (int i = 0; i < 4; ++i) out[at + i] = ExactBlend(m, a[at + i], b[at + i]);
}

void BlendSpan(uint8_t* outRow, const uint8_t* aRow, const uint8_t* bRow, int x0, int x1, int m) {
  if (x1 < x0) return;
  const size_t at = static_cast<size_t>(x0) * 4;
  BlendBytes(static_cast<size_t>(x1 - x0 + 1) * 4, outRow + at, aRow + at, bRow + at, m, false);
}

void BlendColumn(uint8_t* outPixel, const uint8_t* aPixel, const uint8_t* bPixel, int outPitch, int aPitch,
                 int bPitch, int y0, int y1, int m) {
  for (ptrdiff_t y = y0; y <= y1; ++y)
    for (int i = 0; i < 4; ++i) outPixel[y * outPitch + i] = FastBlend(m, aPixel[y * aPitch + i], bPixel[y * bPitch + i]);
}

void BlendRow(int w, uint8_t* outRow, const uint8_t* aRow, const uint8_t* bRow, int m) {
  if (w > 0) BlendBytes(static_cast<size_t>(w) * 4, outRow, aRow, bRow, m, false);
}

void BlendRowWithColour(uint32_t colour, uint8_t* outRow, const uint8_t* srcRow, int w, int m) {
  uint8_t c[4];
  std::memcpy(c, &colour, 4);  // pixel memory order: blue, green, red, alpha
  if (w > 0) BlendBytes(static_cast<size_t>(w) * 4, outRow, srcRow, c, m, true);
}

void BlendBytesByMix(size_t n, uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* mixes) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i m = Load(mixes + i);
    Store(out + i, Blend16(Load(a + i), Load(b + i), _mm_unpacklo_epi8(m, zero), _mm_unpackhi_epi8(m, zero)));
  }
#endif
  for (; i < n; ++i) out[i] = FastBlend(mixes[i], a[i], b[i]);
}

// Built also for processors with wider vectors, taken where there are.
QV_TARGET_CLONES("avx2", "default") void BlendMarkedPixels(int w, uint8_t* outRow, const uint8_t* aRow,
                                                                        const uint8_t* bRow, const uint64_t* marks,
                                                                        int m) {
  using Bytes = uint8_t __attribute__((vector_size(32)));     // eight pixels
  using Words = uint16_t __attribute__((vector_size(64)));    // their bytes widened
  using Pixels = uint32_t __attribute__((vector_size(32)));  // a lane a pixel
  const Pixels lanes = {1, 2, 4, 8, 16, 32, 64, 128};
  const Words mixA = Words{} + static_cast<uint16_t>(m), mixB = Words{} + static_cast<uint16_t>(255 - m);
  // A word of marks covers 64 pixels: when it is all clear (or the marked
  // pixels' blend gives A or B exactly) the run is one copy.
  for (int x0 = 0; x0 < w; x0 += 64) {
    const int n = std::min(64, w - x0);
    const uint64_t all = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1, word = marks[x0 / 64] & all;
    const size_t at = static_cast<size_t>(x0) * 4;
    uint8_t* out = outRow + at;
    const uint8_t *a = aRow + at, *b = bRow + at;
    if (word == 0 || m == 255 || (word == all && m == 0)) {
      std::memcpy(out, word == 0 || m == 255 ? a : b, static_cast<size_t>(n) * 4);
      continue;
    }
    int x = 0;
    // Eight pixels at a time, without branches: marks fall at random. The
    // exact rule's division by 255 is (t + 1 + (t >> 8)) >> 8 for every t
    // up to 255 x 255, which stays within 16 bits.
    for (; x + 8 <= n; x += 8) {
      const Bytes set = reinterpret_cast<Bytes>(((Pixels{} + static_cast<uint32_t>(word >> x & 255)) & lanes) != 0);
      Bytes av, bv;
      std::memcpy(&av, a + x * 4, sizeof av);
      std::memcpy(&bv, b + x * 4, sizeof bv);
      Bytes marked = bv;
      if (m != 0) {
        const Words t = __builtin_convertvector(av, Words) * mixA + __builtin_convertvector(bv, Words) * mixB;
        marked = __builtin_convertvector((t + 1 + (t >> 8)) >> 8, Bytes);
      }
      const Bytes result = (av & ~set) | (marked & set);
      std::memcpy(out + x * 4, &result, sizeof result);
    }
    for (; x < n; ++x)
      for (int i = x * 4; i < x * 4 + 4; ++i) out[i] = word >> x & 1 ? ExactBlend(m, a[i], b[i]) : a[i];
  }
}

void BlendCanvasSpan(const PixelCanvas& canvas, int y, int x0, int x1, int m) {
  if (y < 0 || y >= canvas.height) return;
  BlendSpan(canvas.OutRow(y), canvas.ARow(y), canvas.BRow(y), std::max(x0, 0), std::min(x1, canvas.width - 1), m);
}

void BlendCanvasPoint(const PixelCanvas& canvas, int x, int y, int m) {
  if (x < 0 || x >= canvas.width || y < 0 || y >= canvas.height) return;
  // Each frame by its own pitch, so padded rows are addressed right.
  const ptrdiff_t at = static_cast<ptrdiff_t>(x) * 4;
  uint8_t* out = canvas.OutRow(y) + at;
  const uint8_t *a = canvas.ARow(y) + at, *b = canvas.BRow(y) + at;
  for (int i = 0; i < 4; ++i) out[i] = ExactBlend(m, a[i], b[i]);
}

void ApplyRowMixes(const PixelCanvas& canvas, const MixProfile& rows, int x0, int x1) {
  const int first = std::max(x0, 0), last = std::min(x1, canvas.width - 1);
  if (last < first) return;
  rowslices::ForEachBand(std::min(canvas.height, rows.length()), static_cast<size_t>(last - first + 1) * 12,
                         [&](int y0, int y1) {
                           for (int y = y0; y < y1; ++y) BlendCanvasSpan(canvas, y, first, last, rows[y]);
                         });
}

void ApplyRowMixes(const PixelCanvas& canvas, const MixProfile& left, const MixProfile& right, int split) {
  const int rows = std::min({canvas.height, left.length(), right.length()});
  rowslices::ForEachBand(rows, static_cast<size_t>(canvas.width) * 12, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      BlendCanvasSpan(canvas, y, 0, split - 1, left[y]);
      BlendCanvasSpan(canvas, y, split, canvas.width - 1, right[y]);
    }
  });
}

void ApplyColumnMixes(const PixelCanvas& canvas, const MixProfile& columns, int y0, int y1) {
  // One mix a byte. Long runs of one mix blend at that mix (at 0 or 255
  // reading one frame only); the rest, soft bands, byte by byte.
  constexpr int kRun = 8;
  struct Piece {
    int x0, x1;  // columns x0 to x1 - 1
    int mix;     // -1: each byte its own
  };
  const int w = std::min(canvas.width, columns.length());
  std::vector<uint8_t> bytes(static_cast<size_t>(w) * 4);
  for (int x = 0; x < w; ++x) std::memset(&bytes[static_cast<size_t>(x) * 4], columns[x], 4);
  std::vector<Piece> pieces;
  for (int x = 0; x < w;) {
    int end = x + 1;
    while (end < w && columns[end] == columns[x]) ++end;
    const bool run = end - x >= kRun;
    if (!run && !pieces.empty() && pieces.back().mix < 0)
      pieces.back().x1 = end;
    else
      pieces.push_back({x, end, run ? columns[x] : -1});
    x = end;
  }
  const int top = std::max(y0, 0), rows = std::min(canvas.height - 1, y1) + 1 - top;
  rowslices::ForEachBand(rows, static_cast<size_t>(w) * 12, [&](int first, int end) {
    for (int y = top + first; y < top + end; ++y)
      for (const Piece& piece : pieces) {
        const size_t at = static_cast<size_t>(piece.x0) * 4, n = static_cast<size_t>(piece.x1 - piece.x0) * 4;
        uint8_t* out = canvas.OutRow(y) + at;
        const uint8_t *a = canvas.ARow(y) + at, *b = canvas.BRow(y) + at;
        if (piece.mix < 0)
          BlendBytesByMix(n, out, a, b, bytes.data() + at);
        else
          BlendBytes(n, out, a, b, piece.mix, false);
      }
  });
}

// The mask cache -------------------------------------------------------------

namespace {

// Guards the instance pointer; the instance's own lock guards its table.
std::mutex instanceLock;
CMultiObject* instance = nullptr;
// Raised by DeleteMultiObject, so every thread's mark grid starts afresh.
std::atomic<unsigned> maskGeneration{0};

// Frees the thread's mask when the thread ends, so a later thread that gets
// the same id starts afresh and the table only holds live threads.
struct MaskReaper {
  DWORD key = 0;
  ~MaskReaper() {
    if (!key) return;
    std::lock_guard<std::mutex> hold(instanceLock);
    if (instance) instance->ForgetMask(key);
  }
};

void WatchThreadEnd(DWORD key) {
  thread_local MaskReaper reaper;
  reaper.key = key;
}

}  // namespace

CMultiObject::~CMultiObject() {
  std::lock_guard<std::mutex> hold(lock_);
  for (MaskEntry& e : entries_) delete[] e.buffer;
  entries_.clear();
}

int32_t* CMultiObject::FindMask(DWORD key) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const MaskEntry& e : entries_)
    if (e.key == key) return e.buffer;
  return nullptr;
}

int CMultiObject::FindMaskCount(DWORD key) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const MaskEntry& e : entries_)
    if (e.key == key) return e.count;
  return 0;
}

void CMultiObject::StoreMask(const MaskEntry& e) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const MaskEntry& x) { return x.key == e.key; });
    if (it != entries_.end()) {
      if (it->buffer != e.buffer) delete[] it->buffer;
      *it = e;
    } else {
      entries_.push_back(e);
    }
  }
  if (e.key == GetCurrentThreadId()) WatchThreadEnd(e.key);
}

void CMultiObject::ForgetMask(DWORD key) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const MaskEntry& x) { return x.key == key; });
  if (it == entries_.end()) return;
  delete[] it->buffer;
  entries_.erase(it);
}

int CMultiObject::EntryCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int>(entries_.size());
}

CMultiObject* GetMultiObject() {
  std::lock_guard<std::mutex> hold(instanceLock);
  if (!instance) instance = new (std::nothrow) CMultiObject;
  return instance;
}

void DeleteMultiObject() {
  std::lock_guard<std::mutex> hold(instanceLock);
  delete instance;
  instance = nullptr;
  ++maskGeneration;
}

int32_t* ThreadMask(int count) {
  CMultiObject* cache = GetMultiObject();
  if (!cache || count <= 0) return nullptr;
  const DWORD key = GetCurrentThreadId();
  if (cache->FindMaskCount(key) != count) {
    auto* buffer = new (std::nothrow) int32_t[static_cast<size_t>(count)]();
    if (!buffer) return nullptr;
    cache->StoreMask({key, buffer, count});
  }
  return cache->FindMask(key);
}

void MarkGrid::Clear() {
  std::fill_n(words.begin(), static_cast<size_t>(rows) * stride, 0);
  marked = 0;
}

MarkGrid* ThreadMarkGrid(int rows, int columns) {
  thread_local MarkGrid grid;
  thread_local unsigned generation = 0;
  const int64_t count = static_cast<int64_t>(rows) * columns;
  const size_t stride = (static_cast<size_t>(columns) + 63) / 64;
  if (rows <= 0 || columns <= 0 || count > INT32_MAX || static_cast<uint64_t>(rows) * stride * 64 > UINT32_MAX)
    return nullptr;
  const bool keep = count == grid.Count() && generation == maskGeneration.load();
  if (keep && columns == grid.columns) return &grid;
  try {
    // The same elements in another shape (a block mask taken over by the
    // pixel dissolve, say): element i keeps its mark.
    std::vector<uint64_t> kept;
    if (keep) kept.assign(grid.words.begin(), grid.words.begin() + static_cast<ptrdiff_t>(grid.rows * grid.stride));
    const MarkGrid old = {grid.rows, grid.columns, grid.stride, grid.marked, {}};
    if (grid.words.size() < static_cast<size_t>(rows) * stride) grid.words.resize(static_cast<size_t>(rows) * stride);
    grid.rows = rows;
    grid.columns = columns;
    grid.stride = stride;
    grid.Clear();
    generation = maskGeneration.load();
    if (!keep) return &grid;
    for (int64_t i = 0; i < count; ++i) {
      const int64_t r = i / old.columns, c = i % old.columns;
      if (kept[static_cast<size_t>(r) * old.stride + static_cast<size_t>(c / 64)] >> (c % 64) & 1)
        grid.Mark(static_cast<uint64_t>(i / columns) * stride * 64 + static_cast<uint64_t>(i % columns));
    }
    grid.marked = old.marked;
    return &grid;
  } catch (const std::bad_alloc&) {
    grid = MarkGrid{};
    return nullptr;
  }
}
