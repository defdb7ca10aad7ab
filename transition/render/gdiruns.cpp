#include "render/gdiruns.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "RowSlices.h"
#include "gdiplus/pixels.h"
#include "render/pixelframe.h"

using Gdiplus::ARGB;
using Gdiplus::Bitmap;

namespace {

using Runs = std::vector<std::pair<int, int>>;  // [x0, x1) of one row, ascending

const tagVideoFrame& FrameOf(const GdiScene& s, const Bitmap& image) {
  return &image == &s.a ? *s.frames.from : *s.frames.to;
}

ARGB* PixelRow(const tagVideoFrame& f, int y) {
  return reinterpret_cast<ARGB*>(f.bits + static_cast<ptrdiff_t>(y) * f.pitch);
}

// Whether the result shares memory with an input: the draws then read what
// they write, which only drawing in order gives.
bool SharesInput(const GdiScene& s) {
  auto end = [](const tagVideoFrame& f) { return f.bits + static_cast<ptrdiff_t>(f.height) * f.pitch; };
  const tagVideoFrame& out = *s.frames.out;
  for (const tagVideoFrame* in : {s.frames.from, s.frames.to})
    if (std::min(out.bits, end(out)) < std::max(in->bits, end(*in)) &&
        std::min(in->bits, end(*in)) < std::max(out.bits, end(out)))
      return true;
  return false;
}

}  // namespace

bool OpaquePixels(const uint32_t* pixels, int n) {
  // Four registers of four pixels a step; the alpha bytes of all ones
  // survive the and only where every pixel is opaque.
  int i = 0;
  __m128i all0 = _mm_set1_epi32(-1), all1 = all0, all2 = all0, all3 = all0;
  for (; i + 16 <= n; i += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(pixels + i);
    all0 = _mm_and_si128(all0, _mm_loadu_si128(at));
    all1 = _mm_and_si128(all1, _mm_loadu_si128(at + 1));
    all2 = _mm_and_si128(all2, _mm_loadu_si128(at + 2));
    all3 = _mm_and_si128(all3, _mm_loadu_si128(at + 3));
  }
  const __m128i all = _mm_or_si128(_mm_and_si128(_mm_and_si128(all0, all1), _mm_and_si128(all2, all3)),
                                   _mm_set1_epi32(0x00FFFFFF));
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(all, _mm_set1_epi32(-1))) != 0xFFFF) return false;
  uint32_t rest = 0xFFFFFFFFu;
  for (; i < n; ++i) rest &= pixels[i];
  return rest >= 0xFF000000u;
}

namespace {

constexpr size_t kManyRuns = 4;

// Writes rows [y0, y1): the overlay in the runs runsOf(y, runs) gives, the
// base (or transparent black) elsewhere. False when an overlay pixel to
// copy is not opaque (the graphics blends it); every row is still visited.
template <class RunsOf>
bool ComposeBand(const tagVideoFrame& out, const tagVideoFrame* under, const tagVideoFrame& over, int y0, int y1,
                 RunsOf& runsOf) {
  thread_local Runs runs;
  bool opaque = true;
  for (int y = y0; y < y1; ++y) {
    ARGB* d = PixelRow(out, y);
    const ARGB* b = under ? PixelRow(*under, y) : nullptr;
    const ARGB* o = PixelRow(over, y);
    auto lay = [&](int x0, int x1) {
      if (x0 >= x1) return;
      if (b)
        Gdiplus::LayPixelsOverClear(d + x0, b + x0, x1 - x0);
      else
        std::memset(d + x0, 0, static_cast<size_t>(x1 - x0) * 4);
    };
    runs.clear();
    runsOf(y, runs);
    // An overlay run with a pixel that is not opaque leaves the row wrong,
    // but the frame is then drawn over in order.
    auto copy = [&](int x0, int x1) { opaque = Gdiplus::CopyOpaque(d + x0, o + x0, x1 - x0) && opaque; };
    // Many short runs (bands) cost more in calls than in pixels: the base is
    // laid along the whole row and the overlay's runs copied over it.
    if (runs.size() >= kManyRuns) {
      lay(0, out.width);
      for (const auto& [x0, x1] : runs) copy(x0, x1);
      continue;
    }
    int x = 0;
    for (const auto& [x0, x1] : runs) {
      lay(x, x0);
      copy(x0, x1);
      x = x1;
    }
    lay(x, out.width);
  }
  return opaque;
}

// Frames of fewer pixels are written on the caller's thread alone: waking
// the band threads costs more than they save there.
constexpr int64_t kBandedPixels = 1 << 17;

// Writes every row as ComposeBand does. Rows do not depend on each other,
// so a large frame is split into bands on the band threads: runsOf is
// called from them, so it must not name the caller's thread_local data.
template <class RunsOf>
bool ComposeRows(GdiScene& s, Bitmap* base, Bitmap& overlay, RunsOf runsOf) {
  const tagVideoFrame& out = *s.frames.out;
  const tagVideoFrame* under = base ? &FrameOf(s, *base) : nullptr;
  const tagVideoFrame& over = FrameOf(s, overlay);
  if (int64_t{out.width} * out.height < kBandedPixels) return ComposeBand(out, under, over, 0, out.height, runsOf);
  std::atomic<bool> allOpaque{true};
  // Each row reads a base and an overlay row and writes one.
  rowslices::ForEachBand(out.height, static_cast<size_t>(out.width) * 12, [&](int y0, int y1) {
    if (!ComposeBand(out, under, over, y0, y1, runsOf)) allOpaque.store(false, std::memory_order_relaxed);
  });
  return allOpaque.load(std::memory_order_relaxed);
}

// The drawing the compositions stand for: clear, base, then the overlay
// drawn by draw().
template <class Draw>
void DrawInOrder(GdiScene& s, Bitmap* base, Draw draw) {
  ClearFrame(*s.frames.out);
  if (base) DrawImageAt(s, *base, 0, 0);
  draw();
}

// A frame-sized mask inked inside a region's clip, one per thread.
// Each call fills with an ink of its own (opaque, so written as it is) and
// reads back the pixels of that ink, so nothing a call filled needs
// clearing: every older pixel holds an earlier ink or none.
struct ClipMask {
  int width = 0, height = 0;
  ARGB ink = 0;  // the last call's
  std::vector<ARGB> pixels;

  ARGB* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  void Fit(int w, int h) {
    if (w == width && h == height) return;
    width = w;
    height = h;
    pixels.assign(static_cast<size_t>(w) * h, 0);
  }
  // An ink no pixel holds yet; the inks run out after 2^24 calls, when the
  // mask is cleared and they start again.
  ARGB NextInk() {
    if ((ink & 0x00FFFFFFu) == 0x00FFFFFFu) {
      std::fill(pixels.begin(), pixels.end(), 0);
      ink = 0;
    }
    ink = 0xFF000000u | ((ink & 0x00FFFFFFu) + 1);
    return ink;
  }
};

// The runs of [x0, x1) of a mask row holding ink; sixteen pixels a step
// through the long stretches.
void TakeRuns(const ARGB* row, int x0, int x1, ARGB ink, Runs& runs) {
  const __m128i inked = _mm_set1_epi32(static_cast<int>(ink));
  // Which of sixteen pixels from x hold the ink, in the mask of four
  // compares' halves: 0 none, 0xFFFF all.
  auto same4 = [&](int x) {
    return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), inked);
  };
  auto any16 = [&](int x) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(same4(x), same4(x + 4)), _mm_or_si128(same4(x + 8), same4(x + 12))));
  };
  auto all16 = [&](int x) {
    return _mm_movemask_epi8(
        _mm_and_si128(_mm_and_si128(same4(x), same4(x + 4)), _mm_and_si128(same4(x + 8), same4(x + 12))));
  };
  int x = x0;
  while (x < x1) {
    while (x + 16 <= x1 && any16(x) == 0) x += 16;
    while (x < x1 && row[x] != ink) ++x;
    if (x >= x1) break;
    const int start = x;
    while (x + 16 <= x1 && all16(x) == 0xFFFF) x += 16;
    while (x < x1 && row[x] == ink) ++x;
    runs.emplace_back(start, x);
  }
}

// The device pixels a clip to one rectangle leaves, as [left, right) and
// [top, bottom): edges rounded to the nearest boundary, halves upwards.
int ClipEdge(double v) { return static_cast<int>(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); }

}  // namespace

bool LayImage(GdiScene& s, Bitmap& image) {
  const tagVideoFrame &out = *s.frames.out, &in = FrameOf(s, image);
  if (SharesInput(s)) {
    ClearFrame(out);
    DrawImageAt(s, image, 0, 0);
    return false;
  }
  std::atomic<bool> opaque{true};
  rowslices::ForEachBand(out.height, static_cast<size_t>(out.width) * 8, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      if (!Gdiplus::LayPixelsOverClear(PixelRow(out, y), PixelRow(in, y), out.width))
        opaque.store(false, std::memory_order_relaxed);
  });
  return opaque.load(std::memory_order_relaxed);
}

void ComposeThroughRegion(GdiScene& s, Bitmap* base, Bitmap& overlay, const Gdiplus::Region& region) {
  auto draw = [&] { DrawImageClipped(s, overlay, region); };
  if (SharesInput(s)) return DrawInOrder(s, base, draw);
  const int w = s.width, h = s.height;
  thread_local ClipMask kept;
  ClipMask& mask = kept;  // named below, so the band threads see this thread's
  mask.Fit(w, h);
  Gdiplus::RectF bounds;
  if (region.GetBounds(&bounds) != Gdiplus::Ok) return DrawInOrder(s, base, draw);
  // A rounded edge or a sample reaches at most a pixel beyond the bounds.
  const int top = std::max(0, static_cast<int>(std::floor(bounds.Y)) - 1);
  const int bottom = std::min(h, static_cast<int>(std::ceil(double{bounds.Y} + bounds.Height)) + 1);
  const int left = std::max(0, static_cast<int>(std::floor(bounds.X)) - 1);
  const int right = std::min(w, static_cast<int>(std::ceil(double{bounds.X} + bounds.Width)) + 1);
  const ARGB ink = mask.NextInk();
  // The mask takes the ink in the pixels the graphics' clip to the region
  // leaves, the clip the overlay would be drawn through. Only the part of
  // the frame the region's pixels may take is filled and read back.
  bool filled = left >= right || top >= bottom;
  if (!filled)
    filled = region.FillPixels(reinterpret_cast<BYTE*>(mask.pixels.data()), w, h, w * 4, ink,
                               Gdiplus::Rect(left, top, right - left, bottom - top)) == Gdiplus::Ok;
  if (!filled) return DrawInOrder(s, base, draw);
  const bool done = ComposeRows(s, base, overlay, [&](int y, Runs& runs) {
    if (y >= top && y < bottom && left < right) TakeRuns(mask.Row(y), left, right, ink, runs);
  });
  if (!done) DrawInOrder(s, base, draw);
}

void ComposeThroughRects(GdiScene& s, Bitmap* base, Bitmap& overlay, const ClipRect* rects, int count,
                         const std::function<void()>& drawOverlay) {
  if (SharesInput(s)) return DrawInOrder(s, base, drawOverlay);
  // Each rectangle's pixels, cut to the frame, ordered left to right.
  struct Pixels {
    int left, top, right, bottom;
  };
  thread_local std::vector<Pixels> kept;
  std::vector<Pixels>& pixels = kept;  // named below, so the band threads see this thread's
  pixels.clear();
  for (int i = 0; i < count; ++i) {
    const ClipRect& r = rects[i];
    if (!(r.width > 0 && r.height > 0)) continue;
    const Pixels p{std::max(ClipEdge(r.x), 0), std::max(ClipEdge(r.y), 0), std::min(ClipEdge(r.x + r.width), s.width),
                   std::min(ClipEdge(r.y + r.height), s.height)};
    if (p.left < p.right && p.top < p.bottom) pixels.push_back(p);
  }
  std::sort(pixels.begin(), pixels.end(), [](const Pixels& a, const Pixels& b) { return a.left < b.left; });
  const bool done = ComposeRows(s, base, overlay, [&](int y, Runs& runs) {
    for (const Pixels& p : pixels)
      if (y >= p.top && y < p.bottom) {
        // Touching or overlapping rectangles make one run.
        if (!runs.empty() && runs.back().second >= p.left)
          runs.back().second = std::max(runs.back().second, p.right);
        else
          runs.emplace_back(p.left, p.right);
      }
  });
  if (!done) DrawInOrder(s, base, drawOverlay);
}
