// Effects with position-dependent noise. The grain comes from a hash of
// the position, the values and the frame's time, never from shared state.
#include <cmath>

#include "effects.h"

namespace pixfx {
namespace {

uint64_t Seed(const Frame& f, int effect) { return uint64_t(f.time) * 0x100000001B3ull + uint64_t(effect); }

// The same offset on the three channels (grey grain), up to 1.28 x amount.
bool Noise(const Frame& f, const int* v) {
  const int amount = v[0] * 128 / 100;
  if (amount == 0) return true;
  const uint64_t seed = Seed(f, PixfxNoise);
  ForSlices(f.height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint32_t* row = f.Row(y);
      for (int x = 0; x < f.width; ++x) {
        const uint32_t p = row[x];
        const int n = Grain(x, y, seed, amount);
        row[x] = Pack(A(p), R(p) + n, G(p) + n, B(p) + n);
      }
    }
  });
  return true;
}

// A faded brown print: sepia tone, corners darkened by the vignette
// (nothing inside the central ellipse of half the frame's size, up to
// the full vignette value at the corners) and grain.
bool OldFilm(const Frame& f, const int* v) {
  const float vignette = v[0] / 100.0f;
  const int grain = v[1] * 64 / 100;
  const uint64_t seed = Seed(f, PixfxOldFilm);
  const float cx = f.width / 2.0f, cy = f.height / 2.0f;
  ForSlices(f.height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint32_t* row = f.Row(y);
      const float dy = (y + 0.5f - cy) / cy;
      for (int x = 0; x < f.width; ++x) {
        const float dx = (x + 0.5f - cx) / cx;
        // d2 runs from 0 at the centre to 2 at the corners.
        const float t = std::fmin(std::fmax((dx * dx + dy * dy - 0.25f) / 1.75f, 0.0f), 1.0f);
        const int keep = int(256.0f * (1.0f - vignette * t));
        const uint32_t p = SepiaTone(row[x], 80);
        const int n = grain ? Grain(x, y, seed, grain) : 0;
        row[x] = Pack(A(p), ((R(p) * keep) >> 8) + n, ((G(p) * keep) >> 8) + n, ((B(p) * keep) >> 8) + n);
      }
    }
  });
  return true;
}

}  // namespace

std::vector<EffectRow> GrainEffects() {
  return {
      {PixfxNoise, u"Noise", 1, {{u"Amount", 0, 100, 30}}, Noise},
      {PixfxOldFilm, u"Old Film", 2, {{u"Vignette", 0, 100, 60}, {u"Grain", 0, 100, 40}}, OldFilm},
  };
}

}  // namespace pixfx
