#pragma once
// What the pixel transitions share: the frame check and copy, the two blend
// rules and the routines that apply them, the order of work of a member,
// mix profiles along one axis, and the per-thread mask cache.
//
// A mix value m (0..255) is the weight of A; 255 - m is B's. Every blend
// works on each of the four bytes of a pixel alike, alpha included:
// - exact: (m a + (255 - m) b) / 255, which reproduces A at 255 and B at 0;
// - fast:  (m a + (255 - m) b) >> 8, so a byte of 255 comes out as 254.
#include <climits>
#include <cstdint>
#include <mutex>
#include <vector>

#include "TransitionTypes.h"
#include "win32/wintypes.h"

// A routine built once per instruction set, the best one picked as the
// program is loaded (GCC). ThreadSanitizer builds keep the default alone: the
// picking runs before that sanitizer's runtime is up, and its checks in the
// picker crash the start. Clang would need the clones named on every
// declaration; its builds (the fuzzers') keep the default too.
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define QV_TARGET_CLONES(...)
#else
#define QV_TARGET_CLONES(...) __attribute__((target_clones(__VA_ARGS__)))
#endif

// Frames -----------------------------------------------------------------

// The first step of every member. Duration 0: B is copied into the result
// frame and the copy's result returned (the member then stops). Otherwise
// true only when A, B and the result frame all have pixels and one size.
bool CheckTransitionFrames(const tagTransitionFrames& frames, int64_t duration);

// Copies the pixels row by row, each frame advancing by its own pitch;
// false (nothing written) when a buffer is missing or the sizes differ.
bool CopyTransitionFrame(const tagVideoFrame& src, const tagVideoFrame& dst);

// position / duration in single precision, kept within 0..1 (an empty or
// negative transition is over).
float TransitionProgress(int64_t duration, int64_t position);
// The same before the rounding to single precision, for the members that
// count in it.
double ExactTransitionProgress(int64_t duration, int64_t position);

// The mix of a region that crossfades while it grows: trunc((1 - p) 255).
int FadeMix(double p);

// Blends ------------------------------------------------------------------

inline uint8_t ExactBlend(int m, uint8_t a, uint8_t b) { return static_cast<uint8_t>((m * a + (255 - m) * b) / 255); }
inline uint8_t FastBlend(int m, uint8_t a, uint8_t b) { return static_cast<uint8_t>((m * a + (255 - m) * b) >> 8); }

// Exact blend of pixel (x, y) of three frames of that width (pitch 4 x width).
void BlendPixel(int width, int m, const uint8_t* a, const uint8_t* b, uint8_t* out, int x, int y);
// Fast blend of pixels x0 to x1 inclusive of one row.
void BlendSpan(uint8_t* outRow, const uint8_t* aRow, const uint8_t* bRow, int x0, int x1, int m);
// Fast blend of one pixel column over rows y0 to y1 inclusive; the pointers
// address the column in row 0 and each frame advances by its own pitch.
void BlendColumn(uint8_t* outPixel, const uint8_t* aPixel, const uint8_t* bPixel, int outPitch, int aPitch,
                 int bPitch, int y0, int y1, int m);
// Fast blend of the first w pixels of a row.
void BlendRow(int w, uint8_t* outRow, const uint8_t* aRow, const uint8_t* bRow, int m);
// Fast blend of w pixels of a source row (weight m) with one colour
// (0xAARRGGBB, weight 255 - m).
void BlendRowWithColour(uint32_t colour, uint8_t* outRow, const uint8_t* srcRow, int w, int m);
// Fast blend of n bytes, each with its own mix value.
void BlendBytesByMix(size_t n, uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* mixes);
// The first w pixels of a row: where the pixel's mark (bit x % 64 of word
// x / 64) is set the exact blend at m, elsewhere A's pixel.
void BlendMarkedPixels(int w, uint8_t* outRow, const uint8_t* aRow, const uint8_t* bRow, const uint64_t* marks, int m);

// The order of work of a member --------------------------------------------

// The three frames of one call, checked, with the result cleared.
struct PixelCanvas {
  uint8_t* out;
  const uint8_t* a;
  const uint8_t* b;
  int width, height;
  int outPitch, aPitch, bPitch;
  float p;            // progress, single precision
  double unroundedP;  // the same before the rounding, for the members that count in it

  uint8_t* OutRow(int y) const { return out + static_cast<ptrdiff_t>(y) * outPitch; }
  const uint8_t* ARow(int y) const { return a + static_cast<ptrdiff_t>(y) * aPitch; }
  const uint8_t* BRow(int y) const { return b + static_cast<ptrdiff_t>(y) * bPitch; }
};

// Fast blend of pixels x0 to x1 inclusive of row y, the run cut to the row
// (nothing when it lies outside).
void BlendCanvasSpan(const PixelCanvas& canvas, int y, int x0, int x1, int m);
// Exact blend of one point; points outside the frame are skipped. Soft
// bands of curved and slanted edges are drawn point by point with it.
void BlendCanvasPoint(const PixelCanvas& canvas, int x, int y, int m);

// The three variants of a member with a moving edge: the region B takes
// shows B (Plain), A and B crossfading (Fade), or B behind a soft band along
// the edge (Smooth).
enum class PixelVariant { Plain, Fade, Smooth };

// The mix of the region B takes: 0, or the fade mix in Fade.
inline int TakenMix(PixelVariant v, float p) { return v == PixelVariant::Fade ? FadeMix(p) : 0; }

// round(x) of the members: trunc(x + 0.5).
inline int RoundHalfUp(double x) { return static_cast<int>(x + 0.5); }

enum class PixelStart { Failed, Done, Draw };

// Every pixel of the frame transparent black.
void ClearFrame(const tagVideoFrame& frame);

// Whether the result frame is cleared before the member draws: members
// that write every pixel whatever the position skip the pass.
enum class PixelClear { Cleared, Covered };

// Frame check; on Draw the result frame is cleared to transparent black
// (unless covered) and the canvas describes the call.
PixelStart BeginPixelTransition(const tagTransitionFrames* frames, int64_t duration, int64_t position,
                                PixelCanvas* canvas, PixelClear clear = PixelClear::Cleared);

// Check, clear, then draw(const PixelCanvas&) writes the result frame.
template <class Draw>
bool RunPixelTransition(const tagTransitionFrames* frames, int64_t duration, int64_t position, Draw&& draw,
                        PixelClear clear = PixelClear::Cleared) {
  PixelCanvas canvas{};
  const PixelStart start = BeginPixelTransition(frames, duration, position, &canvas, clear);
  if (start == PixelStart::Draw) draw(static_cast<const PixelCanvas&>(canvas));
  return start != PixelStart::Failed;
}

// Mix profiles ---------------------------------------------------------------

// Columns whose first byte lies below a byte offset of a row.
inline int ColumnsBelow(int bytes) { return bytes <= 0 ? 0 : (bytes + 3) / 4; }

// Mix values along one axis (one per row, or one per column), written in
// order from the start: each step covers the entries from where the last
// one stopped up to its end (nothing when the end is not past that point),
// so no entry is written twice and none is skipped by a later step.
class MixProfile {
 public:
  explicit MixProfile(int length) : mixes_(static_cast<size_t>(length > 0 ? length : 0)) {}

  int cursor() const { return cursor_; }
  int length() const { return static_cast<int>(mixes_.size()); }
  const uint8_t* data() const { return mixes_.data(); }
  uint8_t operator[](int i) const { return mixes_[static_cast<size_t>(i)]; }

  // Entries up to end - 1 get the mix.
  void Fill(int end, int mix) {
    Ramp(end, [mix](int) { return mix; });
  }
  // Entries i up to end - 1 get mixAt(i), kept within 0..255.
  template <class MixAt>
  void Ramp(int end, MixAt mixAt) {
    end = end < length() ? end : length();
    for (; cursor_ < end; ++cursor_) {
      const int m = mixAt(cursor_);
      mixes_[static_cast<size_t>(cursor_)] = static_cast<uint8_t>(m < 0 ? 0 : m > 255 ? 255 : m);
    }
  }

 private:
  std::vector<uint8_t> mixes_;
  int cursor_ = 0;
};

// trunc(k / span x 255): the mix k entries into a soft band span entries wide.
inline int BandMix(double k, double span) { return static_cast<int>(k / span * 255.0); }

// Writes every row (columns x0 to x1 of it) with the fast blend at its
// row's mix.
void ApplyRowMixes(const PixelCanvas& canvas, const MixProfile& rows, int x0 = 0, int x1 = INT_MAX);
// Writes every row with the fast blend, columns 0 to split - 1 at the row's
// mix in `left`, the others at its mix in `right`: the two halves in one
// pass.
void ApplyRowMixes(const PixelCanvas& canvas, const MixProfile& left, const MixProfile& right, int split);
// Writes every row (or rows y0 to y1) with the fast blend, each column at
// its column's mix.
void ApplyColumnMixes(const PixelCanvas& canvas, const MixProfile& columns, int y0 = 0, int y1 = INT_MAX);

// The mask cache -------------------------------------------------------------

// The mask of one thread: elements of 1 (marked) or 0. The buffer is owned
// by the cache once stored (allocate it with new int32_t[count]).
struct MaskEntry {
  DWORD key;  // the owning thread's id
  int32_t* buffer;
  int32_t count;
};

// Keeps one mask per thread from frame to frame, so a random pattern grows
// over a transition. A thread's entry is freed when that thread ends, so
// the table holds only live threads and never runs out of room.
class CMultiObject {
 public:
  CMultiObject() = default;
  virtual ~CMultiObject();
  CMultiObject(const CMultiObject&) = delete;
  CMultiObject& operator=(const CMultiObject&) = delete;

  // The buffer (null) or element count (0) of the key's entry. The buffer
  // is used outside the lock by its own thread only.
  int32_t* FindMask(DWORD key);
  int FindMaskCount(DWORD key);
  // Takes over e's buffer; replaces (and frees) the key's old buffer.
  void StoreMask(const MaskEntry& e);
  // Frees the key's entry, if any.
  void ForgetMask(DWORD key);
  int EntryCount();

 private:
  std::mutex lock_;
  std::vector<MaskEntry> entries_;
};

// The process's cache, created on the first call (once, whatever the
// threads); DeleteMultiObject frees it and every mask.
CMultiObject* GetMultiObject();
void DeleteMultiObject();

// The calling thread's mask of count elements: kept from the last call when
// its size matches, else a new zero-filled one; null when count <= 0 or
// memory runs out.
int32_t* ThreadMask(int count);

// A random pattern's marks: rows x columns elements of one bit, each row
// starting on a whole word, and how many are set.
struct MarkGrid {
  int rows = 0, columns = 0;
  size_t stride = 0;  // words a row
  int64_t marked = 0;
  std::vector<uint64_t> words;

  int64_t Count() const { return static_cast<int64_t>(rows) * columns; }
  const uint64_t* Row(int r) const { return words.data() + static_cast<size_t>(r) * stride; }
  bool Test(int r, int c) const { return Row(r)[c / 64] >> (c % 64) & 1; }
  // Sets the element and tells whether it was clear.
  bool Mark(uint64_t bit) {
    uint64_t& w = words[bit / 64];
    const uint64_t m = uint64_t{1} << (bit % 64);
    const bool was = (w & m) == 0;
    w |= m;
    return was;
  }
  void Clear();
};

// The calling thread's mask as a grid of rows x columns. Like ThreadMask,
// one mask a thread: its marks are kept when the element count matches
// the last call's (laid out anew when the shape differs), else cleared,
// and DeleteMultiObject clears every thread's. The storage is kept at its
// largest, so a change of size or member costs no allocation. Null when
// the count is not within 1..INT32_MAX, the grid would pass 2^32 bits (a
// bit's place is 32 bits) or memory runs out.
MarkGrid* ThreadMarkGrid(int rows, int columns);
