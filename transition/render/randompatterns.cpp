// Random pattern transitions: streams of B running down the frame with a
// ragged front, dissolves of 25 x 25 blocks or of single pixels, and a front
// of speckles moving down. The dissolves keep their pattern from frame to
// frame in the calling thread's mask, so a block or pixel once switched to
// B stays switched while the position grows; streams and speckles are drawn
// anew every frame.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "TransitionCatalogue.h"
#include "RowSlices.h"
#include "render/pixelframe.h"

namespace {

// The library's own generator, one state per thread starting at 1 and
// never seeded, so a seed given to the foundation library's generator does
// not reach these patterns.
thread_local uint32_t randomState = 1;

int NextRandom() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>(randomState >> 16 & 32767);
}

// x % d for the generator's values and a positive d, by a multiplication:
// the dissolves take two remainders for every pixel they mark.
class Modulo {
 public:
  explicit Modulo(int d) : d_(static_cast<uint32_t>(d)), m_(~uint64_t{0} / d_ + 1) {}
  int operator()(int x) const {
    const uint64_t low = m_ * static_cast<uint32_t>(x);
    return static_cast<int>((static_cast<unsigned __int128>(low) * d_) >> 64);
  }

 private:
  uint32_t d_;
  uint64_t m_;
};

// Marks `wanted` more of the n elements (1 marked, 0 free), each at
// draw() (an element index). A frame larger than the generator's range has
// elements it can never draw: after enough draws to have met every
// reachable one many times over, the free ones are taken in order, so the
// frame still ends instead of drawing for ever.
template <class Element, class Draw>
void MarkMore(Element* elements, int64_t n, int64_t wanted, Draw draw) {
  const int64_t patience = 64 * n + 1024;
  // Without a branch on the element: whether a draw meets a marked one is
  // a coin toss the processor cannot foresee.
  for (int64_t tries = 0; wanted > 0 && tries < patience; ++tries) {
    Element& e = elements[draw()];
    wanted -= e == 0;
    e = 1;
  }
  for (int64_t i = 0; wanted > 0 && i < n; ++i) {
    if (elements[i]) continue;
    elements[i] = 1;
    --wanted;
  }
}

// The thread's mask of n elements grown to trunc(progress x n) marks. A
// target not above what is marked (a new dissolve on this thread, a step
// back or the same position again) clears it instead. Null when the mask
// cannot be had. A byte a mark, in the first quarter of the thread's
// buffer: the random marking reads a quarter of the memory it would.
template <class Draw>
uint8_t* GrowMask(int64_t n, double progress, Draw draw) {
  int32_t* storage = n > 0 && n <= INT32_MAX ? ThreadMask(static_cast<int>(n)) : nullptr;
  if (!storage) return nullptr;
  auto* mask = reinterpret_cast<uint8_t*>(storage);
  const int64_t marked = std::count(mask, mask + n, 1);
  const int64_t wanted = static_cast<int64_t>(progress * static_cast<double>(n)) - marked;
  if (wanted <= 0)
    std::fill(mask, mask + n, 0);
  else
    MarkMore(mask, n, wanted, draw);
  return mask;
}

// "Stream" (B at full weight) and "Stream Fade" (B's weight grows with the
// position): each strip of four columns shows B down to its own front row,
// scattered 30 rows about a line that runs from the top to 30 rows below
// the frame.
void Streams(const PixelCanvas& c, bool fade) {
  const int w = c.width, h = c.height;
  const int bMix = 255 - (fade ? static_cast<int>(c.p * 255.0) : 255);
  const int centre = static_cast<int>(c.p * (h + 60.0));
  // Rows 0 to front - 1 of a strip take B's weight; row `front` ends as A
  // (a front at the last row or below covers the whole strip).
  std::vector<int> fronts;
  for (int x = 0; x < w; x += 4) {
    const int l = NextRandom() % 60 - 30 + centre;
    fronts.push_back(l <= 0 ? 0 : l >= h - 1 ? h : l);
  }
  // Row by row, for the cache; every pixel gets the blend its column would.
  for (int y = 0; y < h; ++y)
    for (size_t s = 0; s < fronts.size(); ++s) {
      const int x0 = static_cast<int>(s) * 4;
      BlendCanvasSpan(c, y, x0, std::min(x0 + 3, w - 1), y < fronts[s] ? bMix : 255);
    }
}

// "Pixel" and "Fade Pixel": blocks of 25 x 25 pixels switch to B (or to
// the crossfade) in random order; when the height is not a multiple of 25
// the top block row is the short one, and the last block column takes the
// rest of the width.
void BlockDissolve(const PixelCanvas& c, bool fade) {
  constexpr int kBlock = 25;
  const int w = c.width, h = c.height;
  const int columns = w / kBlock, top = h % kBlock;
  const int rows = h / kBlock + (top ? 1 : 0);
  if (columns == 0) return;  // narrower than a block: the cleared frame
  const Modulo byRows(rows), byColumns(columns);
  const uint8_t* mask = GrowMask(static_cast<int64_t>(columns) * rows, c.p, [&] {
    const int r1 = byRows(NextRandom());
    return r1 * columns + byColumns(NextRandom());
  });
  const int marked = fade ? FadeMix(c.p) : 0;
  for (int y = 0; y < h; ++y) {
    const int blockRow = top ? (y < top ? 0 : 1 + (y - top) / kBlock) : y / kBlock;
    for (int b = 0; b < columns; ++b) {
      const bool on = mask && mask[blockRow * columns + b];
      BlendCanvasSpan(c, y, b * kBlock, b == columns - 1 ? w - 1 : b * kBlock + kBlock - 1, on ? marked : 255);
    }
  }
}

// "Dissolve" and "Dissolve Fade In": single pixels switch in random order,
// each written exactly (marked pixels exactly B in the plain member).
void PixelDissolve(const PixelCanvas& c, double p, bool fade) {
  const int w = c.width, h = c.height;
  const Modulo byRows(h), byColumns(w);
  const uint8_t* mask = GrowMask(static_cast<int64_t>(w) * h, p, [&] {
    const int r1 = byRows(NextRandom());
    return static_cast<int64_t>(r1) * w + byColumns(NextRandom());
  });
  const int marked = fade ? FadeMix(c.p) : 0;
  rowslices::ForEachBand(h, static_cast<size_t>(w) * 12, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* out = c.OutRow(y);
      if (mask)
        BlendMarkedPixels(w, out, c.ARow(y), c.BRow(y), mask + static_cast<int64_t>(y) * w, marked);
      else
        std::memcpy(out, c.ARow(y), static_cast<size_t>(w) * 4);
    }
  });
}

// "Dissolve Down": B above a front row, and below it 50 rows of speckles of
// B that thin out by 2 percent a row.
void SpeckleFront(const PixelCanvas& c) {
  constexpr int kRows = 50;
  const int w = c.width, h = c.height;
  const int edge = static_cast<int>(c.p * static_cast<double>(h));
  for (int y = 0; y < h; ++y) BlendRow(w, c.OutRow(y), c.ARow(y), c.BRow(y), y < edge ? 0 : 255);
  std::vector<int32_t> chosen(static_cast<size_t>(w));
  for (int k = 0; k < kRows && edge + k < h; ++k) {
    std::fill(chosen.begin(), chosen.end(), 0);
    MarkMore(chosen.data(), w, static_cast<int64_t>(kRows - k) * w / kRows, [w] { return NextRandom() % w; });
    for (int x = 0; x < w; ++x)
      if (chosen[static_cast<size_t>(x)]) BlendCanvasPoint(c, x, edge + k, 0);
  }
}

enum class Pattern { Stream, StreamFade, Pixel, FadePixel, DissolveDown, Dissolve, DissolveFadeIn };

template <Pattern P>
bool QV_STDCALL RenderPattern(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RunPixelTransition(frames, duration, position, [=](const PixelCanvas& c) {
    switch (P) {
      case Pattern::Stream: Streams(c, false); break;
      case Pattern::StreamFade: Streams(c, true); break;
      case Pattern::Pixel: BlockDissolve(c, false); break;
      case Pattern::FadePixel: BlockDissolve(c, true); break;
      case Pattern::DissolveDown: SpeckleFront(c); break;
      case Pattern::Dissolve: PixelDissolve(c, ExactTransitionProgress(duration, position), false); break;
      case Pattern::DissolveFadeIn: PixelDissolve(c, ExactTransitionProgress(duration, position), true); break;
    }
  }, P == Pattern::Dissolve || P == Pattern::DissolveFadeIn ? PixelClear::Covered : PixelClear::Cleared);
}

const TransitionFamily kRandomPatterns = {
    {81, RenderPattern<Pattern::Stream>},          // "Stream"
    {82, RenderPattern<Pattern::StreamFade>},      // "Stream Fade"
    {83, RenderPattern<Pattern::Pixel>},           // "Pixel"
    {84, RenderPattern<Pattern::FadePixel>},       // "Fade Pixel"
    {97, RenderPattern<Pattern::DissolveDown>},    // "Dissolve Down"
    {98, RenderPattern<Pattern::Dissolve>},        // "Dissolve"
    {99, RenderPattern<Pattern::DissolveFadeIn>},  // "Dissolve Fade In"
};

}  // namespace
