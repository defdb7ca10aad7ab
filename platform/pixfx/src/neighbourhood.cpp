// Effects that read a pixel's neighbours: they work from a copy (or a
// pass buffer) so that slices never read pixels another slice has written.
// Edges repeat the outermost pixel.
#include <algorithm>
#include <cstring>

#include "effects.h"

namespace pixfx {
namespace {

// Rounded division by n for sums up to 255 x 41, in 1/65536.
struct Divider {
  explicit Divider(int n) : inv((65536u + unsigned(n) / 2) / unsigned(n)) {}
  int operator()(unsigned sum) const { return int((sum * inv + 32768u) >> 16); }
  unsigned inv;
};

// The frame's pixels in a packed buffer (rows of exactly width words).
std::vector<uint32_t> CopyOf(const Frame& f) {
  std::vector<uint32_t> copy(size_t(f.width) * f.height);
  ForSlices(f.height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) std::memcpy(&copy[size_t(y) * f.width], f.Row(y), size_t(f.width) * 4);
  });
  return copy;
}

// A box of (2 radius + 1) pixels each way, as two running-sum passes:
// rows into a buffer, then columns (in strips) back into the frame.
bool Blur(const Frame& f, const int* v) {
  const int r = v[0], w = f.width, h = f.height;
  const Divider div(2 * r + 1);
  std::vector<uint32_t> pass(size_t(w) * h);
  ForSlices(h, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint32_t* src = f.Row(y);
      uint32_t* dst = &pass[size_t(y) * w];
      unsigned sr = 0, sg = 0, sb = 0;
      for (int i = -r; i <= r; ++i) {
        const uint32_t p = src[std::clamp(i, 0, w - 1)];
        sr += R(p), sg += G(p), sb += B(p);
      }
      for (int x = 0; x < w; ++x) {
        dst[x] = A(src[x]) | (uint32_t(div(sr)) << 16) | (uint32_t(div(sg)) << 8) | uint32_t(div(sb));
        const uint32_t in = src[std::min(x + r + 1, w - 1)], out = src[std::max(x - r, 0)];
        sr += R(in) - R(out), sg += G(in) - G(out), sb += B(in) - B(out);
      }
    }
  });
  // Allocated here: nothing may throw inside a slice.
  std::vector<unsigned> columnSums(size_t(w) * 3, 0);
  ForSlices(w, [&](int x0, int x1) {
    unsigned* sums = &columnSums[size_t(x0) * 3];
    for (int i = -r; i <= r; ++i) {
      const uint32_t* row = &pass[size_t(std::clamp(i, 0, h - 1)) * w];
      for (int x = x0; x < x1; ++x) {
        unsigned* s = &sums[size_t(x - x0) * 3];
        s[0] += R(row[x]), s[1] += G(row[x]), s[2] += B(row[x]);
      }
    }
    for (int y = 0; y < h; ++y) {
      uint32_t* dst = f.Row(y);
      const uint32_t* in = &pass[size_t(std::min(y + r + 1, h - 1)) * w];
      const uint32_t* out = &pass[size_t(std::max(y - r, 0)) * w];
      for (int x = x0; x < x1; ++x) {
        unsigned* s = &sums[size_t(x - x0) * 3];
        dst[x] = A(dst[x]) | (uint32_t(div(s[0])) << 16) | (uint32_t(div(s[1])) << 8) | uint32_t(div(s[2]));
        s[0] += R(in[x]) - R(out[x]), s[1] += G(in[x]) - G(out[x]), s[2] += B(in[x]) - B(out[x]);
      }
    }
  });
  return true;
}

// Unsharp mask over a 3 x 3 mean: detail scaled by amount / 25, so the
// default 50 doubles it.
bool Sharpen(const Frame& f, const int* v) {
  const int amount = v[0], w = f.width, h = f.height;
  const std::vector<uint32_t> src = CopyOf(f);
  const Divider div(9);
  ForSlices(h, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint32_t* rows[3] = {&src[size_t(std::max(y - 1, 0)) * w], &src[size_t(y) * w],
                                 &src[size_t(std::min(y + 1, h - 1)) * w]};
      uint32_t* dst = f.Row(y);
      for (int x = 0; x < w; ++x) {
        const int xs[3] = {std::max(x - 1, 0), x, std::min(x + 1, w - 1)};
        unsigned sr = 0, sg = 0, sb = 0;
        for (const uint32_t* row : rows)
          for (int xi : xs) sr += R(row[xi]), sg += G(row[xi]), sb += B(row[xi]);
        const uint32_t p = rows[1][x];
        dst[x] = Pack(A(p), R(p) + (R(p) - div(sr)) * amount / 25, G(p) + (G(p) - div(sg)) * amount / 25,
                      B(p) + (B(p) - div(sb)) * amount / 25);
      }
    }
  });
  return true;
}

// Grey relief: mid-grey where the picture is flat, lighter where it gets
// darker towards the lower right (light from the upper left).
bool Emboss(const Frame& f, const int* v) {
  const int depth = v[0], w = f.width, h = f.height;
  std::vector<uint8_t> luma(size_t(w) * h);
  ForSlices(h, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint32_t* row = f.Row(y);
      for (int x = 0; x < w; ++x) luma[size_t(y) * w + x] = uint8_t(Luma(row[x]));
    }
  });
  ForSlices(h, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* up = &luma[size_t(std::max(y - 1, 0)) * w];
      const uint8_t* down = &luma[size_t(std::min(y + 1, h - 1)) * w];
      uint32_t* dst = f.Row(y);
      for (int x = 0; x < w; ++x) {
        const int g = 128 + (up[std::max(x - 1, 0)] - down[std::min(x + 1, w - 1)]) * depth / 2;
        dst[x] = Pack(A(dst[x]), g, g, g);
      }
    }
  });
  return true;
}

}  // namespace

std::vector<EffectRow> NeighbourhoodEffects() {
  return {
      {PixfxBlur, u"Blur", 1, {{u"Radius", 1, 20, 3}}, Blur},
      {PixfxSharpen, u"Sharpen", 1, {{u"Amount", 0, 100, 50}}, Sharpen},
      {PixfxEmboss, u"Emboss", 1, {{u"Depth", 1, 10, 3}}, Emboss},
  };
}

}  // namespace pixfx
