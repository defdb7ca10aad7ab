// Random pattern transitions: streams of B running down the frame with a
// ragged front, dissolves of 25 x 25 blocks or of single pixels, and a front
// of speckles moving down. The dissolves keep their pattern from frame to
// frame in the calling thread's mask, so a block or pixel once switched to
// B stays switched while the position grows; streams and speckles are drawn
// anew every frame.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "TransitionCatalogue.h"
#include "RowSlices.h"
#include "render/pixelframe.h"


namespace {

// The library's own generator, one state per thread starting at 1 and
// never seeded, so a seed given to the foundation library's generator does
// not reach these patterns.
thread_local uint32_t randomState = 1;

constexpr uint32_t kMultiplier = 214013u, kIncrement = 2531011u;

int NextRandom() {
  randomState = randomState * kMultiplier + kIncrement;
  return static_cast<int>(randomState >> 16 & 32767);
}

// The generator's map taken k times over: state x mul + add.
struct Leap {
  uint32_t mul = 1, add = 0;
  uint32_t From(uint32_t state) const { return state * mul + add; }
};

Leap LeapOf(uint64_t k) {
  Leap leap, step{kMultiplier, kIncrement};
  for (; k; k >>= 1) {
    if (k & 1) leap = {leap.mul * step.mul, leap.add * step.mul + step.add};
    step = {step.mul * step.mul, step.add * step.mul + step.add};
  }
  return leap;
}

// How draws become elements: a dissolve's draw takes two states, the
// element's row (value % rows) then its column (value % columns), and its
// bit is row x rowBits + column; a speckle's takes one, the column. The
// divisors and their inverses are laid out as the lanes meet the states.
struct DrawRule {
  int values;        // states a draw
  uint32_t rowBits;  // bits a row of the grid (pairs only)
  int32_t by[8];
  float inverse[8];
  DrawRule(int rows, int columns, uint32_t bitsARow) : values(2), rowBits(bitsARow) {
    for (int i = 0; i < 8; ++i) by[i] = i % 2 ? columns : rows;
    Invert();
  }
  explicit DrawRule(int columns) : values(1), rowBits(0) {
    for (int32_t& d : by) d = columns;
    Invert();
  }
  void Invert() {
    for (int i = 0; i < 8; ++i) inverse[i] = 1.0f / static_cast<float>(by[i]);
  }
};

// The bits of the draws taking the n states that follow `from` (n a
// multiple of 16): sixteen chains a step apart, each leaping sixteen steps
// at once, so no state waits for the multiplication of the one before,
// eight lanes a vector. A remainder's quotient comes from single
// precision, within one of the true one for values under 32,768, and is
// put right by the remainder's sign and size. Built also for processors
// with wider vectors, taken where there are.
QV_TARGET_CLONES("avx2", "default") void BitsAfter(uint32_t from, int n, const DrawRule& rule,
                                                                uint32_t* bits) {
  using U = uint32_t __attribute__((vector_size(32)));
  using I = int32_t __attribute__((vector_size(32)));
  using F = float __attribute__((vector_size(32)));
  static const Leap leap = LeapOf(16);
  uint32_t first[16];
  first[0] = from * kMultiplier + kIncrement;
  for (int j = 1; j < 16; ++j) first[j] = first[j - 1] * kMultiplier + kIncrement;
  U s[2];
  std::memcpy(s, first, sizeof s);
  I by;
  F inverse;
  std::memcpy(&by, rule.by, sizeof by);
  std::memcpy(&inverse, rule.inverse, sizeof inverse);
  const U mul = U{} + leap.mul, add = U{} + leap.add;
  for (int i = 0; i < n; i += 16) {
    I r[2];
    for (int j = 0; j < 2; ++j) {
      const I v = reinterpret_cast<I>(s[j] >> 16 & 32767);
      const I q = __builtin_convertvector(__builtin_convertvector(v, F) * inverse, I);
      r[j] = v - q * by;
      r[j] += (r[j] < 0) & by;
      r[j] -= (r[j] >= by) & by;
      s[j] = s[j] * mul + add;
    }
    if (rule.values == 1) {
      std::memcpy(bits + i, r, sizeof r);
    } else {
      const U placed =
          reinterpret_cast<U>(__builtin_shufflevector(r[0], r[1], 0, 2, 4, 6, 8, 10, 12, 14)) * rule.rowBits +
          reinterpret_cast<U>(__builtin_shufflevector(r[0], r[1], 1, 3, 5, 7, 9, 11, 13, 15));
      std::memcpy(bits + i / 2, &placed, sizeof placed);
    }
  }
}

// Adds to counts[c] the bits that chunk c's grid (chunks[c x words + i])
// sets in words i0 to i1 - 1 beyond the grid's and the chunks' before it.
// The processor's own bit count where it has one.
QV_TARGET_CLONES("popcnt", "default") void CountAdded(const uint64_t* grid, const uint64_t* chunks,
                                                                     size_t words, int count, size_t i0, size_t i1,
                                                                     int64_t* counts) {
  for (size_t i = i0; i < i1; ++i) {
    uint64_t seen = grid[i];
    for (int c = 0; c < count; ++c) {
      const uint64_t bits = chunks[words * static_cast<size_t>(c) + i];
      counts[c] += __builtin_popcountll(bits & ~seen);
      seen |= bits;
    }
  }
}

constexpr int kBatch = 256;  // draws generated at once

// Walks draws [first, end) of the generator's run from `from`;
// visit(the draw's bit) returns false to stop early. Returns the draws
// walked and the visitor as it ends. The visitor is worked on as a local
// copy, so its members stay in registers whatever memory it writes.
template <class Visit>
std::pair<int64_t, Visit> WalkDraws(uint32_t from, int64_t first, int64_t end, const DrawRule& rule, Visit visit) {
  uint32_t bits[kBatch + 16];
  uint32_t at = LeapOf(static_cast<uint64_t>(first) * rule.values).From(from);
  int64_t d = first;
  while (d < end) {
    const int n = static_cast<int>(std::min<int64_t>(kBatch, end - d));
    BitsAfter(at, (n * rule.values + 15) / 16 * 16, rule, bits);
    int k = 0;
    while (k < n && visit(bits[k])) ++k;
    if (k < n) {
      d += k + 1;
      break;
    }
    d += n;
    at = LeapOf(static_cast<uint64_t>(n) * rule.values).From(at);
  }
  return {d - first, visit};
}

// Visitors of the draws: every drawn element set, or elements marked until
// `left` clear ones were met. Without a branch on the element: whether a
// draw meets a marked one is a coin toss the processor cannot foresee.
struct SetEvery {
  uint64_t* words;
  bool operator()(uint32_t bit) {
    words[bit / 64] |= uint64_t{1} << (bit % 64);
    return true;
  }
};

struct MarkUntilDone {
  uint64_t* words;
  int64_t left;
  bool operator()(uint32_t bit) {
    const uint64_t m = uint64_t{1} << (bit % 64);
    uint64_t& w = words[bit / 64];
    left -= (w & m) == 0;
    w |= m;
    return left > 0;
  }
};

// Draws expected to meet `wanted` more of the clear elements, with a
// margin, so that one pass in chunks mostly suffices.
int64_t ExpectedDraws(const MarkGrid& g, int64_t wanted) {
  const double clear = static_cast<double>(g.Count() - g.marked) + 0.5;
  const double mean = static_cast<double>(g.Count()) * std::log(clear / (clear - static_cast<double>(wanted)));
  return static_cast<int64_t>(mean * 1.0625) + 4096;
}

// Draws past which a mark pass is split into chunks on the band threads.
constexpr int64_t kChunkedDraws = 131072;

// Grids and frames of fewer elements have their whole-grid and whole-frame
// passes that mostly copy run on the caller's thread alone: waking the band
// threads costs more than they save there. Passes that blend most pixels
// still take the band threads.
constexpr int64_t kBandedElements = 1 << 20;

void ForRowBands(bool banded, int rows, size_t bytesPerRow, const std::function<void(int first, int end)>& work) {
  if (banded)
    rowslices::ForEachBand(rows, bytesPerRow, work);
  else
    work(0, rows);
}

// Marks up to `wanted` more of the grid's clear elements with the next
// `draws` draws, as the one-by-one marking would, and moves the generator
// past the draws it took; returns how many it marked. The draws are split
// into chunks, each marked into a grid of its own at once; a count in
// word bands of what each chunk adds to the ones before tells the chunk in
// which the marking ends, and only that one is walked draw by draw.
int64_t MarkInChunks(MarkGrid& g, int64_t wanted, int64_t draws, const DrawRule& rule) {
  // With the grid passes on the caller's thread, each chunk costs it a pass
  // over a grid: a chunk a thread then, two otherwise.
  const bool banded = g.Count() >= kBandedElements;
  const int chunks = std::min(16, (banded ? 2 : 1) * rowslices::BandThreads());
  const int64_t length = (draws + chunks - 1) / chunks;
  const size_t words = static_cast<size_t>(g.rows) * g.stride;
  thread_local std::vector<uint64_t> scratch;  // named below, so the band threads see this thread's
  std::vector<uint64_t>& chunkBits = scratch;
  chunkBits.resize(words * chunks);
  const uint32_t from = randomState;
  rowslices::ForEachBand(chunks, rowslices::kMinBandBytes, [&](int c0, int c1) {
    for (int c = c0; c < c1; ++c) {
      uint64_t* bits = chunkBits.data() + words * c;
      std::fill_n(bits, words, 0);
      WalkDraws(from, std::min(draws, length * c), std::min(draws, length * (c + 1)), rule, SetEvery{bits});
    }
  });
  // What each chunk adds to the grid and the chunks before it.
  std::vector<std::atomic<int64_t>> added(static_cast<size_t>(chunks));
  const size_t rowBytes = g.stride * 8 * chunks;
  ForRowBands(banded, g.rows, rowBytes, [&](int r0, int r1) {
    std::vector<int64_t> counts(static_cast<size_t>(chunks), 0);
    CountAdded(g.words.data(), chunkBits.data(), words, chunks, static_cast<size_t>(r0) * g.stride,
               static_cast<size_t>(r1) * g.stride, counts.data());
    for (int c = 0; c < chunks; ++c) added[static_cast<size_t>(c)] += counts[static_cast<size_t>(c)];
  });
  int last = 0;  // the chunk the marking ends in, or `chunks` when it runs past them all
  int64_t before = 0;
  for (; last < chunks && before + added[static_cast<size_t>(last)] < wanted; ++last)
    before += added[static_cast<size_t>(last)];
  ForRowBands(banded, g.rows, rowBytes, [&](int r0, int r1) {
    for (size_t i = static_cast<size_t>(r0) * g.stride; i < static_cast<size_t>(r1) * g.stride; ++i)
      for (int c = 0; c < last; ++c) g.words[i] |= chunkBits[words * c + i];
  });
  if (last == chunks) {
    randomState = LeapOf(static_cast<uint64_t>(draws) * rule.values).From(from);
    return before;
  }
  const int64_t first = length * last;
  const MarkUntilDone mark{g.words.data(), wanted - before};
  const int64_t walked = WalkDraws(from, first, std::min(draws, first + length), rule, mark).first;
  randomState = LeapOf(static_cast<uint64_t>(first + walked) * rule.values).From(from);
  return wanted;
}

// Marks `wanted` more elements of the grid, drawn by the rule. A frame
// larger than the generator's range has elements it can never draw: after
// enough draws to have met every reachable one many times over, the clear
// ones are taken in order, so the frame still ends instead of drawing for
// ever.
void MarkMore(MarkGrid& g, int64_t wanted, const DrawRule& rule) {
  const int64_t patience = 64 * g.Count() + 1024;
  int64_t tries = 0;
  for (int64_t draws; wanted > 0 && (draws = std::min(patience - tries, ExpectedDraws(g, wanted))) > kChunkedDraws;) {
    const int64_t marked = MarkInChunks(g, wanted, draws, rule);
    g.marked += marked;
    wanted -= marked;
    tries += draws;  // all of them or, when done, no matter
  }
  if (wanted > 0 && tries < patience) {
    const auto [walked, mark] =
        WalkDraws(randomState, 0, patience - tries, rule, MarkUntilDone{g.words.data(), wanted});
    randomState = LeapOf(static_cast<uint64_t>(walked) * rule.values).From(randomState);
    g.marked += wanted - mark.left;
    wanted = mark.left;
  }
  for (int64_t i = 0; wanted > 0 && i < g.Count(); ++i) {
    const int r = static_cast<int>(i / g.columns), c = static_cast<int>(i % g.columns);
    if (g.Test(r, c)) continue;
    g.Mark(static_cast<uint64_t>(r) * g.stride * 64 + static_cast<uint64_t>(c));
    --wanted;
    ++g.marked;
  }
}

// The thread's mask of rows x columns elements grown to trunc(progress x
// count) marks, drawing the row then the column of each. A target not
// above what is marked (a new dissolve on this thread, a step back or the
// same position again) clears it instead. Null when the mask cannot be
// had.
MarkGrid* GrowMask(int rows, int columns, double progress) {
  MarkGrid* g = ThreadMarkGrid(rows, columns);
  if (!g) return nullptr;
  const int64_t wanted = static_cast<int64_t>(progress * static_cast<double>(g->Count())) - g->marked;
  if (wanted <= 0) {
    if (g->marked) g->Clear();
    return g;
  }
  MarkMore(*g, wanted, DrawRule(rows, columns, static_cast<uint32_t>(g->stride * 64)));
  return g;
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
  thread_local std::vector<int> kept;  // named below, so the band threads see this thread's
  std::vector<int>& fronts = kept;
  fronts.clear();
  for (int x = 0; x < w; x += 4) {
    const int l = NextRandom() % 60 - 30 + centre;
    fronts.push_back(l <= 0 ? 0 : l >= h - 1 ? h : l);
  }
  const auto extremes = std::minmax_element(fronts.begin(), fronts.end());
  const auto lowest = extremes.first, highest = extremes.second;
  const int strips = static_cast<int>(fronts.size());
  // Above every front and below every front a row is one run; between,
  // neighbouring strips on one side of their fronts make one span. Without
  // the fade every pixel is copied.
  ForRowBands(fade || int64_t{w} * h >= kBandedElements, h, static_cast<size_t>(w) * 12, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      if (y < *lowest || y >= *highest) {
        BlendRow(w, c.OutRow(y), c.ARow(y), c.BRow(y), y < *lowest ? bMix : 255);
        continue;
      }
      for (int s = 0; s < strips;) {
        const bool taken = y < fronts[static_cast<size_t>(s)];
        int end = s + 1;
        while (end < strips && (y < fronts[static_cast<size_t>(end)]) == taken) ++end;
        BlendCanvasSpan(c, y, s * 4, std::min(end * 4 - 1, w - 1), taken ? bMix : 255);
        s = end;
      }
    }
  });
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
  if (columns == 0) {  // narrower than a block: the cleared frame
    for (int y = 0; y < h; ++y) std::memset(c.OutRow(y), 0, static_cast<size_t>(w) * 4);
    return;
  }
  const MarkGrid* mask = GrowMask(rows, columns, c.p);
  const int marked = fade ? FadeMix(c.p) : 0;
  // Neighbouring blocks of one state make one span.
  rowslices::ForEachBand(h, static_cast<size_t>(w) * 12, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const int blockRow = top ? (y < top ? 0 : 1 + (y - top) / kBlock) : y / kBlock;
      for (int b = 0; b < columns;) {
        const bool on = mask && mask->Test(blockRow, b);
        int end = b + 1;
        while (end < columns && (mask && mask->Test(blockRow, end)) == on) ++end;
        BlendCanvasSpan(c, y, b * kBlock, end == columns ? w - 1 : end * kBlock - 1, on ? marked : 255);
        b = end;
      }
    }
  });
}

// "Dissolve" and "Dissolve Fade In": single pixels switch in random order,
// each written exactly (marked pixels exactly B in the plain member).
void PixelDissolve(const PixelCanvas& c, double p, bool fade) {
  const int w = c.width, h = c.height;
  const MarkGrid* mask = GrowMask(h, w, p);
  const int marked = fade ? FadeMix(c.p) : 0;
  ForRowBands(int64_t{w} * h >= kBandedElements, h, static_cast<size_t>(w) * 12, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* out = c.OutRow(y);
      if (mask)
        BlendMarkedPixels(w, out, c.ARow(y), c.BRow(y), mask->Row(y), marked);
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
  ForRowBands(int64_t{w} * h >= kBandedElements, h, static_cast<size_t>(w) * 12, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) BlendRow(w, c.OutRow(y), c.ARow(y), c.BRow(y), y < edge ? 0 : 255);
  });
  thread_local MarkGrid chosen;
  chosen.rows = 1;
  chosen.columns = w;
  chosen.stride = (static_cast<size_t>(w) + 63) / 64;
  chosen.words.resize(chosen.stride);
  const DrawRule byWidth(w);
  for (int k = 0; k < kRows && edge + k < h; ++k) {
    chosen.Clear();
    MarkMore(chosen, static_cast<int64_t>(kRows - k) * w / kRows, byWidth);
    // The exact blend at mix 0 is B's pixel itself.
    uint8_t* out = c.OutRow(edge + k);
    const uint8_t* b = c.BRow(edge + k);
    for (size_t i = 0; i < chosen.stride; ++i)
      for (uint64_t bits = chosen.words[i]; bits; bits &= bits - 1) {
        const size_t at = (i * 64 + static_cast<size_t>(__builtin_ctzll(bits))) * 4;
        std::memcpy(out + at, b + at, 4);
      }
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
  }, PixelClear::Covered);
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
