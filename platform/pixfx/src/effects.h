#pragma once
// The effect table and what every effect family shares: a view of the
// frame's rows, pixel packing, the luma weights and the row slicing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixfx.h"
#include "slices.h"

namespace pixfx {

// The frame being changed: rows of 0xAARRGGBB words, pitch in bytes.
struct Frame {
  unsigned char* bits;
  int width;
  int height;
  ptrdiff_t pitch;
  int64_t time;  // the frame's start time, seeds grain
  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(bits + y * pitch); }
};

struct Param {
  const char16_t* name;
  int min;
  int max;
  int def;
};

// Values arrive clamped into their parameters' ranges. False only when
// working memory could not be had (the frame is then unchanged).
using Kernel = bool (*)(const Frame& frame, const int* values);

struct EffectRow {
  int id;
  const char16_t* name;
  int paramCount;
  Param params[3];
  Kernel kernel;
};

// Each family file lists its rows; the catalogue joins them in id order.
std::vector<EffectRow> ToneEffects();
std::vector<EffectRow> NeighbourhoodEffects();
std::vector<EffectRow> GrainEffects();

inline int B(uint32_t p) { return p & 0xFF; }
inline int G(uint32_t p) { return (p >> 8) & 0xFF; }
inline int R(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t A(uint32_t p) { return p & 0xFF000000u; }
inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
inline uint32_t Pack(uint32_t alpha, int r, int g, int b) {
  return alpha | (uint32_t(Clamp255(r)) << 16) | (uint32_t(Clamp255(g)) << 8) | uint32_t(Clamp255(b));
}
// Rec. 601 weights in 1/256: 77 + 150 + 29.
inline int Luma(uint32_t p) { return (R(p) * 77 + G(p) * 150 + B(p) * 29) >> 8; }

// Runs f(pixel) -> pixel over every pixel, rows sliced across the pool.
template <typename F>
void MapPixels(const Frame& f, const F& fn) {
  ForSlices(f.height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint32_t* row = f.Row(y);
      for (int x = 0; x < f.width; ++x) row[x] = fn(row[x]);
    }
  });
}

// The sepia tone of a pixel mixed with the pixel by intensity (0..100).
uint32_t SepiaTone(uint32_t p, int intensity);

// A uniform value in [-amount, amount] from a position and a seed: the same
// inputs give the same value whatever thread computes it.
inline int Grain(int x, int y, uint64_t seed, int amount) {
  uint64_t h = seed ^ (uint64_t(uint32_t(x)) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(uint32_t(y)) * 0xC2B2AE3D27D4EB4Full);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return int(h % uint64_t(2 * amount + 1)) - amount;
}

}  // namespace pixfx
