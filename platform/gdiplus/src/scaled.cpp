// Smooth draws of scaled, turned and mirrored pictures, as the painter draws
// them onto straight-alpha frames: it samples in 16-bit premultiplied colour,
// gathering, widening and storing through buffers in several passes over
// every pixel. Here each frame pixel goes through the same operations on the
// same numbers in one pass, in registers.
#include "scaled.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <QPainter>
#include <QPainterPath>

#include "RowSlices.h"

namespace Gdiplus {
namespace {

// The painter's sample positions: 16.16 fixed point, taken at pixel
// centres, and recomputed from the transform at the start of every run of
// this many pixels it fetches at once (stepped within it).
constexpr int kFixed = 1 << 16;
constexpr int kHalf = kFixed / 2;
constexpr int kFetchRun = 2048;

struct Plan {
  QRect fill;                              // the device pixels drawn
  int tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0;  // the source pixels sampled from
  double m22 = 0, m12 = 0, dy = 0;         // device to source, for rows
  std::vector<int> left, right;            // per column of fill: source columns
  std::vector<uint16_t> weight;            // and the right one's share (0: left alone)
  // Every whole block of four frame pixels, for sampling them at once.
  struct Block4 {
    int32_t entries[8];     // source columns: left and right of each pixel
    uint16_t shares[2][16]; // pixels 0 and 2, then 1 and 3: each one's two shares
    int64_t keep[2][4];     // the same pixels: all ones where the left one is taken alone
    int base = 0;           // entries[] - base all below 8: one load gathers them
    bool near = false;
  };
  std::vector<Block4> blocks;
};

// A source position clamped to the sampled area, as the painter clamps it;
// the second one is the next pixel, or the same at an edge.
void Bounds(int first, int last, int v, int& a, int& b) {
  if (v < first)
    a = b = first;
  else if (v >= last)
    a = b = last;
  else
    a = v, b = v + 1;
}

// Whether a fixed-point run from (cx, cy) of length pixels stays within
// int, as the painter requires for its fixed-point path.
bool FitsFixed(const QTransform& inv, double cx, double cy, int length) {
  double fx = (inv.m21() * cy + inv.m11() * cx + inv.dx()) * kFixed;
  double fy = (inv.m22() * cy + inv.m12() * cx + inv.dy()) * kFixed;
  double low = std::min(fx, fy), high = std::max(fx, fy);
  fx += std::trunc(inv.m11() * kFixed) * length;
  fy += std::trunc(inv.m12() * kFixed) * length;
  low = std::min({low, fx, fy});
  high = std::max({high, fx, fy});
  return low >= INT_MIN && high <= INT_MAX;
}

// The source pixels of a part of whole pixels within the picture, and the
// inverse of the placement the painter builds for it, with its rounding
// offset. False when the part is of another kind or the placement outside
// what the painter samples in fixed point.
bool PainterInverse(const QImage& source, const QRectF& part, const QTransform& final, QRect* whole,
                    QTransform* inv) {
  *whole = part.toRect();
  if (QRectF(*whole) != part || whole->isEmpty() || !source.rect().contains(*whole)) return false;
  QTransform placed = final;
  placed.translate(part.x(), part.y());
  placed.translate(-part.x(), -part.y());
  QTransform delta;
  delta.translate(1.0 / kFixed, 1.0 / kFixed);
  bool invertible = false;
  *inv = (delta * placed).inverted(&invertible);
  const double f1 = inv->m11() * inv->m11() + inv->m21() * inv->m21();
  const double f2 = inv->m12() * inv->m12() + inv->m22() * inv->m22();
  return invertible && inv->isAffine() && f1 < 1e4 && f2 < 1e4 && f1 > 1.0 / kFixed && f2 > 1.0 / kFixed &&
         std::fabs(inv->dx()) < 1e4 && std::fabs(inv->dy()) < 1e4;
}

bool MakePlan(const QImage& target, const QRect* clipRect, const QImage& source, const QRectF& part,
              const QTransform& final, Plan& plan) {
  if (final.type() != QTransform::TxScale || !(final.m11() > 0) || !(final.m22() > 0)) return false;
  QRect whole;
  QTransform inv;
  if (!PainterInverse(source, part, final, &whole, &inv)) return false;
  // A one-pixel source is filled as a colour.
  if (whole.width() == 1 && whole.height() == 1) return false;
  plan.tx1 = whole.x();
  plan.ty1 = whole.y();
  plan.tx2 = whole.x() + whole.width();
  plan.ty2 = whole.y() + whole.height();
  // Rows and columns sampled independently of each other.
  if (inv.m12() != 0 || inv.m21() != 0) return false;
  const QRectF mapped = final.mapRect(part);
  const int x1 = qRound(mapped.x()), y1 = qRound(mapped.y()), x2 = qRound(mapped.right()),
            y2 = qRound(mapped.bottom());
  QRect fill = QRect(x1, y1, x2 - x1, y2 - y1).intersected(target.rect());
  if (clipRect) fill = fill.intersected(*clipRect);
  if (fill.isEmpty()) return true;
  plan.fill = fill;
  plan.m22 = inv.m22();
  plan.m12 = inv.m12();
  plan.dy = inv.dy();
  const int fdx = int(inv.m11() * kFixed);
  const int width = fill.width();
  plan.left.resize(size_t(width));
  plan.right.resize(size_t(width));
  plan.weight.resize(size_t(width));
  for (int run = 0; run < width; run += kFetchRun) {
    const int length = std::min(kFetchRun, width - run);
    const double cx = fill.x() + run + 0.5;
    for (const int y : {fill.top(), fill.bottom()})
      if (!FitsFixed(inv, cx, y + 0.5, length)) return false;
    // Without shear the rows' term is zero, so every row starts alike.
    int fx = int((inv.m21() * (fill.y() + 0.5) + inv.m11() * cx + inv.dx()) * kFixed) - kHalf;
    for (int i = run; i < run + length; ++i, fx += fdx) {
      Bounds(plan.tx1, plan.tx2 - 1, fx >> 16, plan.left[size_t(i)], plan.right[size_t(i)]);
      plan.weight[size_t(i)] = uint16_t(fx & 0xFFFF);
    }
  }
  plan.blocks.resize(size_t(width / 4));
  for (size_t b = 0; b < plan.blocks.size(); ++b) {
    Plan::Block4& block = plan.blocks[b];
    for (int i = 0; i < 4; ++i) {
      const size_t k = 4 * b + size_t(i);
      block.entries[2 * i] = plan.left[k];
      block.entries[2 * i + 1] = plan.right[k];
      const int half = i % 2, lane = i / 2, w = plan.weight[k];
      for (int c = 0; c < 4; ++c) {
        block.shares[half][8 * lane + c] = uint16_t(kFixed - w);
        block.shares[half][8 * lane + 4 + c] = uint16_t(w);
      }
      block.keep[half][2 * lane] = w ? 0 : -1;
      block.keep[half][2 * lane + 1] = 0;
    }
    block.base = block.entries[0];
    block.near = block.entries[7] - block.base < 8 && block.base + 8 <= source.width();
    if (block.near)
      for (int32_t& e : block.entries) e -= block.base;
  }
  return true;
}

// Pixels run through the painter's stages four frame pixels at a time,
// counted from the start of the row (its fetch runs and store runs are
// whole multiples of four), each channel kept in 16 bits in the frame's own
// byte order (every stage treats the channels alike but for alpha, which
// stays in the fourth place).
//
// Gathering: the two source pixels beside each frame pixel are widened in
// blocks of four frame pixels: a block with no alpha is clear black, a
// block of opaque pixels is widened as it is, and in any other block every
// pixel is premultiplied, opaque ones included (which rounds them
// differently).
__attribute__((target("sse4.1"))) void Widen(__m128i pixels0, __m128i pixels1, int count, __m128i* out) {
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  // Entries past the count take no part in deciding the block's kind.
  const __m128i valid0 = count >= 2 ? _mm_set1_epi32(-1) : _mm_setr_epi32(-1, -1, 0, 0);
  const __m128i valid1 = count >= 4 ? _mm_set1_epi32(-1) : count == 3 ? _mm_setr_epi32(-1, -1, 0, 0) : _mm_setzero_si128();
  const __m128i a0 = _mm_and_si128(pixels0, _mm_and_si128(valid0, alpha));
  const __m128i a1 = _mm_and_si128(pixels1, _mm_and_si128(valid1, alpha));
  if (_mm_testz_si128(_mm_or_si128(a0, a1), _mm_or_si128(a0, a1))) {
    out[0] = out[1] = out[2] = out[3] = _mm_setzero_si128();
    return;
  }
  const bool opaque = _mm_testc_si128(_mm_or_si128(a0, _mm_andnot_si128(valid0, alpha)), alpha) &&
                      _mm_testc_si128(_mm_or_si128(a1, _mm_andnot_si128(valid1, alpha)), alpha);
  out[0] = _mm_unpacklo_epi8(pixels0, pixels0);
  out[1] = _mm_unpackhi_epi8(pixels0, pixels0);
  out[2] = _mm_unpacklo_epi8(pixels1, pixels1);
  out[3] = _mm_unpackhi_epi8(pixels1, pixels1);
  if (opaque) return;
  const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  for (int i = 0; i < 4; ++i) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(out[i], _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    __m128i m = _mm_mulhi_epu16(out[i], a);
    m = _mm_add_epi16(m, _mm_srli_epi16(m, 15));
    out[i] = _mm_blendv_epi8(m, out[i], alphaLanes);
  }
}

// Storing: a block of four whose alpha is all zero is stored as zero, an
// opaque block rounded to 8 bits, any other divided by its alpha through an
// approximate reciprocal refined once; pixels past the last whole block go
// one by one, with the division to 16 bits first.
__attribute__((target("sse4.1"))) inline __m128i Round8(__m128i v32) {
  v32 = _mm_add_epi32(v32, _mm_set1_epi32(128));
  v32 = _mm_sub_epi32(v32, _mm_srli_epi32(v32, 8));
  return _mm_srli_epi32(v32, 8);
}

__attribute__((target("sse4.1"))) uint32_t StoreOne(__m128i p) {
  const uint64_t bits = uint64_t(_mm_cvtsi128_si64(p));
  const int a = int(bits >> 48);
  if (a == 0) return 0;
  __m128i v = p;
  if (a != 0xFFFF) {
    __m128 r = _mm_rcp_ss(_mm_set1_ps(float(a)));
    const __m128 af = _mm_set1_ps(float(a));
    r = _mm_sub_ss(_mm_add_ss(r, r), _mm_mul_ss(r, _mm_mul_ss(r, af)));
    r = _mm_mul_ss(r, _mm_set_ss(65535.0f));
    r = _mm_shuffle_ps(r, r, _MM_SHUFFLE(0, 0, 0, 0));
    v = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128())), r));
    v = _mm_packus_epi32(v, v);
    v = _mm_insert_epi16(v, a, 3);
  }
  v = Round8(_mm_unpacklo_epi16(v, _mm_setzero_si128()));
  v = _mm_packs_epi32(v, v);
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}

// A whole block of four frame pixels through every stage at once, two
// pixels to a register: pixels 0 and 2 in one, 1 and 3 in the other, until
// the store puts them in order.
__attribute__((target("avx2"))) inline void WidenBlock(__m256i pixels, __m256i& a, __m256i& b);

__attribute__((target("avx2"))) inline void Wide4(const Plan::Block4& block, const uint32_t* line, __m256i& a, __m256i& b) {
  const int32_t* e = block.entries;
  // Loaded one by one where they lie apart: gathers are slow on some
  // processors.
  const __m256i pixels =
      block.near ? _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + block.base)),
                                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e)))
                 : _mm256_setr_epi32(int(line[e[0]]), int(line[e[1]]), int(line[e[2]]), int(line[e[3]]),
                                     int(line[e[4]]), int(line[e[5]]), int(line[e[6]]), int(line[e[7]]));
  WidenBlock(pixels, a, b);
}

// Eight gathered source pixels (two for each of four frame pixels) widened
// as one block.
__attribute__((target("avx2"))) inline void WidenBlock(__m256i pixels, __m256i& a, __m256i& b) {
  const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
  if (_mm256_testz_si256(pixels, alpha)) {
    a = b = _mm256_setzero_si256();
    return;
  }
  const bool opaque = _mm256_testc_si256(pixels, alpha);
  a = _mm256_unpacklo_epi8(pixels, pixels);
  b = _mm256_unpackhi_epi8(pixels, pixels);
  if (opaque) return;
  for (__m256i* v : {&a, &b}) {
    const __m256i alphas = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(*v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    __m256i m = _mm256_mulhi_epu16(*v, alphas);
    m = _mm256_add_epi16(m, _mm256_srli_epi16(m, 15));
    *v = _mm256_blend_epi16(m, *v, 0x88);
  }
}

// The low 64 bits of each lane, in order.
__attribute__((target("avx2"))) inline __m128i InOrder(__m256i v) {
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 1, 2, 0)));
}

__attribute__((target("avx2"))) inline __m256i Round8x8(__m256i v32) {
  v32 = _mm256_add_epi32(v32, _mm256_set1_epi32(128));
  v32 = _mm256_sub_epi32(v32, _mm256_srli_epi32(v32, 8));
  return _mm256_srli_epi32(v32, 8);
}

// Each pixel's four channels (32 bits each) divided by its alpha, to 8 bits.
__attribute__((target("avx2"))) inline __m256i Divided(__m256i channels) {
  const __m256 a = _mm256_cvtepi32_ps(_mm256_shuffle_epi32(channels, _MM_SHUFFLE(3, 3, 3, 3)));
  __m256 r = _mm256_rcp_ps(a);
  r = _mm256_sub_ps(_mm256_add_ps(r, r), _mm256_mul_ps(r, _mm256_mul_ps(r, a)));
  r = _mm256_mul_ps(r, _mm256_set1_ps(255.0f));
  return _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(channels), r));
}

// What the draw lays its samples over: clear black, or opaque pixels it
// blends with in 16 bits (source-over: the sample plus the frame pixel
// times the sample's missing alpha, divided by 65535 rounded). Either way
// each sample is first scaled by the painter's constant alpha (255: none).
struct Under {
  bool opaque = false;
  int constAlpha = 255;
};

// x / 65535 rounded, for each 32-bit x.
__attribute__((target("avx2"))) inline __m256i Div65535(__m256i x) {
  x = _mm256_add_epi32(x, _mm256_srli_epi32(x, 16));
  return _mm256_srli_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(0x8000)), 16);
}

// Each 16-bit channel times m (16 bits per lane), divided by 65535 rounded.
__attribute__((target("avx2"))) inline __m256i Scale65535(__m256i v, __m256i m) {
  const __m256i lo = _mm256_mullo_epi16(v, m), hi = _mm256_mulhi_epu16(v, m);
  const __m256i a = Div65535(_mm256_unpacklo_epi16(lo, hi)), b = Div65535(_mm256_unpackhi_epi16(lo, hi));
  return _mm256_packus_epi32(a, b);
}

// x / 255 rounded, for each 32-bit x.
__attribute__((target("avx2"))) inline __m256i Div255(__m256i x) {
  x = _mm256_add_epi32(x, _mm256_srli_epi32(x, 8));
  return _mm256_srli_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(0x80)), 8);
}

// Each 16-bit channel times an 8-bit factor, divided by 255 rounded.
__attribute__((target("avx2"))) inline __m256i Scale255(__m256i v, int factor) {
  const __m256i m = _mm256_set1_epi16(short(factor));
  const __m256i lo = _mm256_mullo_epi16(v, m), hi = _mm256_mulhi_epu16(v, m);
  return _mm256_packus_epi32(Div255(_mm256_unpacklo_epi16(lo, hi)), Div255(_mm256_unpackhi_epi16(lo, hi)));
}

// Four premultiplied 16-bit samples (pixels 0 and 1 in the low lane, 2 and
// 3 in the high one) laid over what is under them; over opaque pixels the
// result is opaque.
__attribute__((target("avx2"))) inline __m256i LayOver(__m256i p, const Under& under, const uint32_t* frame) {
  if (under.constAlpha != 255) p = Scale65535(p, _mm256_set1_epi16(short(under.constAlpha * 257)));
  if (!under.opaque) return p;
  const __m256i alpha = _mm256_set1_epi64x(int64_t(uint64_t(0xFFFF) << 48));
  if (_mm256_testc_si256(p, alpha)) return p;
  __m256i d = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(frame)));
  d = _mm256_or_si256(d, _mm256_slli_epi16(d, 8));
  const __m256i alphas = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  return _mm256_add_epi16(p, Scale65535(d, _mm256_sub_epi16(_mm256_set1_epi16(-1), alphas)));
}

__attribute__((target("avx2"), always_inline)) inline void Store4(__m256i sampled, const Under& under, uint32_t* out);

// Four frame pixels from their widened upper (a, b) and lower (c, d)
// source pixels.
__attribute__((target("avx2"), always_inline)) inline void Mix4(const Plan::Block4& block, __m256i a, __m256i b,
                                                                __m256i c, __m256i d, int disty, const Under& under,
                                                                uint32_t* out) {
  if (disty) {
    const __m256i down = _mm256_set1_epi16(short(disty)), up = _mm256_set1_epi16(short(kFixed - disty));
    a = _mm256_add_epi16(_mm256_mulhi_epu16(a, up), _mm256_mulhi_epu16(c, down));
    b = _mm256_add_epi16(_mm256_mulhi_epu16(b, up), _mm256_mulhi_epu16(d, down));
  }
  for (int half = 0; half < 2; ++half) {
    __m256i& v = half ? b : a;
    const __m256i m =
        _mm256_mulhi_epu16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block.shares[half])));
    const __m256i blended = _mm256_add_epi16(m, _mm256_srli_si256(m, 8));
    v = _mm256_blendv_epi8(blended, v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block.keep[half])));
  }
  // Pixels 0 and 1 in the low lane, 2 and 3 in the high one.
  Store4(_mm256_unpacklo_epi64(a, b), under, out);
}

__attribute__((target("avx2"))) inline void Sample4(const Plan::Block4& block, const uint32_t* upper, const uint32_t* lower,
                                             int disty, const Under& under, uint32_t* out) {
  __m256i a, b, c = _mm256_setzero_si256(), d = _mm256_setzero_si256();
  Wide4(block, upper, a, b);
  if (disty) Wide4(block, lower, c, d);
  Mix4(block, a, b, c, d, disty, under, out);
}

// Four samples laid over the frame pixels at out and stored there.
__attribute__((target("avx2"), always_inline)) inline void Store4(__m256i sampled, const Under& under, uint32_t* out) {
  const __m256i p = LayOver(sampled, under, out);
  const __m256i alpha = _mm256_set1_epi64x(int64_t(uint64_t(0xFFFF) << 48)), zero = _mm256_setzero_si256();
  if (_mm256_testz_si256(p, alpha)) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_setzero_si128());
    return;
  }
  const __m256i low = _mm256_unpacklo_epi16(p, zero), high = _mm256_unpackhi_epi16(p, zero);
  if (_mm256_testc_si256(p, alpha)) {
    const __m256i words = _mm256_packus_epi32(Round8x8(low), Round8x8(high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), InOrder(_mm256_packus_epi16(words, words)));
    return;
  }
  const __m256i alphas = _mm256_srli_epi64(p, 48);
  const __m256i words = _mm256_andnot_si256(_mm256_cmpeq_epi64(alphas, zero),
                                            _mm256_packus_epi32(Divided(low), Divided(high)));
  const __m128i bytes = InOrder(_mm256_packus_epi16(words, words));
  const __m128i alpha8 = _mm_slli_epi32(
      _mm256_castsi256_si128(Round8x8(_mm256_permutevar8x32_epi32(alphas, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)))), 24);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_blendv_epi8(bytes, alpha8, _mm_set1_epi32(int(0xFF000000u))));
}

// The source rows of the frame rows a thread samples, widened block by
// block, for the last two rows read: a picture enlarged upright reads each
// of its rows for several frame rows in turn.
struct WideRows {
  int row[2] = {-1, -1};
  std::vector<uint64_t> wide[2];  // four words a register
};

// Source row y widened (two registers a block), kept in the slot not
// holding row keep.
__attribute__((target("avx2"))) const uint64_t* WideRow(const Plan& plan, WideRows& rows, const uint32_t* line, int y,
                                                        int keep) {
  for (int slot = 0; slot < 2; ++slot)
    if (rows.row[slot] == y) return rows.wide[slot].data();
  const int slot = rows.row[0] == keep ? 1 : 0;
  std::vector<uint64_t>& wide = rows.wide[slot];
  wide.resize(8 * plan.blocks.size());
  auto* to = reinterpret_cast<__m256i*>(wide.data());
  for (size_t b = 0; b < plan.blocks.size(); ++b) {
    __m256i a, c;
    Wide4(plan.blocks[b], line, a, c);
    _mm256_storeu_si256(to + 2 * b, a);
    _mm256_storeu_si256(to + 2 * b + 1, c);
  }
  rows.row[slot] = y;
  return wide.data();
}

// The whole blocks of a row, from source rows ya and yb (widened through
// rows when given).
__attribute__((target("avx2"))) void SampleBlocks(const Plan& plan, const uint32_t* upper, const uint32_t* lower,
                                                  int ya, int yb, WideRows* rows, int disty, const Under& under,
                                                  uint32_t* out) {
  if (!rows) {
    for (size_t b = 0; b < plan.blocks.size(); ++b) Sample4(plan.blocks[b], upper, lower, disty, under, out + 4 * b);
    return;
  }
  const auto* up = reinterpret_cast<const __m256i*>(WideRow(plan, *rows, upper, ya, -1));
  const auto* low = disty ? reinterpret_cast<const __m256i*>(WideRow(plan, *rows, lower, yb, ya)) : up;
  for (size_t b = 0; b < plan.blocks.size(); ++b)
    Mix4(plan.blocks[b], _mm256_loadu_si256(up + 2 * b), _mm256_loadu_si256(up + 2 * b + 1),
         _mm256_loadu_si256(low + 2 * b), _mm256_loadu_si256(low + 2 * b + 1), disty, under, out + 4 * b);
}

// The same for the last pixels of a row, fewer than four, each in the low
// 64 bits of its register.
__attribute__((target("avx2"))) void LayOverTail(__m128i* v, int n, const Under& under, const uint32_t* frame) {
  alignas(32) uint64_t lanes[4] = {};
  uint32_t pixels[4] = {};
  for (int i = 0; i < n; ++i) {
    lanes[i] = uint64_t(_mm_cvtsi128_si64(v[i]));
    pixels[i] = frame[i];
  }
  // Lanes 0 and 1 hold pixels 0 and 1, lanes 2 and 3 pixels 2 and 3.
  const __m256i laid = LayOver(_mm256_load_si256(reinterpret_cast<const __m256i*>(lanes)), under, pixels);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), laid);
  for (int i = 0; i < n; ++i) v[i] = _mm_cvtsi64_si128(int64_t(lanes[i]));
}

// One frame row, sampled and stored into out (fill.width() pixels).
__attribute__((target("sse4.1"))) void SampleRow(const Plan& plan, const QImage& source, int y, const Under& under,
                                                WideRows* rows, uint32_t* out) {
  const double cy = y + 0.5, cx = plan.fill.x() + 0.5;
  const int fy = int((plan.m22 * cy + plan.m12 * cx + plan.dy) * kFixed) - kHalf;
  const int disty = fy & 0xFFFF;
  int ya = 0, yb = 0;
  Bounds(plan.ty1, plan.ty2 - 1, fy >> 16, ya, yb);
  const auto* upper = reinterpret_cast<const uint32_t*>(source.constScanLine(ya));
  const auto* lower = reinterpret_cast<const uint32_t*>(source.constScanLine(yb));
  const __m128i down = _mm_set1_epi16(short(disty)), up = _mm_set1_epi16(short(kFixed - disty));
  const int* left = plan.left.data();
  const int* right = plan.right.data();
  const uint16_t* weight = plan.weight.data();
  SampleBlocks(plan, upper, lower, ya, yb, rows, disty, under, out);
  // The last pixels, fewer than four.
  const int first = int(plan.blocks.size()) * 4, n = plan.fill.width() - first;
  if (n > 0) {
    const int* l = left + first;
    const int* r = right + first;
    auto gather = [&](const uint32_t* line, __m128i* wide) {
      const int l1 = n > 1 ? l[1] : l[0], r1 = n > 1 ? r[1] : r[0], l2 = n > 2 ? l[2] : l[0], r2 = n > 2 ? r[2] : r[0];
      Widen(_mm_setr_epi32(int(line[l[0]]), int(line[r[0]]), int(line[l1]), int(line[r1])),
            _mm_setr_epi32(int(line[l2]), int(line[r2]), 0, 0), n, wide);
    };
    __m128i v[4], w[4];
    gather(upper, v);
    if (disty) {
      gather(lower, w);
      for (int i = 0; i < 4; ++i) v[i] = _mm_add_epi16(_mm_mulhi_epu16(v[i], up), _mm_mulhi_epu16(w[i], down));
    }
    for (int i = 0; i < n; ++i) {
      const int distx = weight[first + i];
      if (!distx) continue;
      const __m128i shares = _mm_unpacklo_epi64(_mm_set1_epi16(short(kFixed - distx)), _mm_set1_epi16(short(distx)));
      const __m128i m = _mm_mulhi_epu16(v[i], shares);
      v[i] = _mm_add_epi16(m, _mm_srli_si128(m, 8));
    }
    if (under.opaque || under.constAlpha != 255) LayOverTail(v, n, under, out + first);
    for (int i = 0; i < n; ++i) out[first + i] = StoreOne(v[i]);
  }
}

// What the area of the frame holds: all clear black, all opaque, or
// neither (null). Looked at before every band is sampled (only where the
// sampling runs, on AVX2): eight pixels a step.
__attribute__((target("avx2"))) std::optional<bool> AllOpaqueOrClear(const uchar* bits, qsizetype stride,
                                                                    const QRect& area) {
  uint32_t any = 0, all = 0xFFFFFFFFu;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(bits + y * stride) + area.x();
    __m256i wideAny = _mm256_setzero_si256(), wideAll = _mm256_set1_epi32(-1);
    int x = 0;
    for (; x + 8 <= area.width(); x += 8) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
      wideAny = _mm256_or_si256(wideAny, v);
      wideAll = _mm256_and_si256(wideAll, v);
    }
    alignas(32) uint32_t lanesAny[8], lanesAll[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanesAny), wideAny);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanesAll), wideAll);
    for (int k = 0; k < 8; ++k) {
      any |= lanesAny[k];
      all &= lanesAll[k];
    }
    for (; x < area.width(); ++x) {
      any |= row[x];
      all &= row[x];
    }
    if (any && all < 0xFF000000u) return std::nullopt;
  }
  return any != 0;
}

// The draw left to the painter, only inside clip (bands of rows, so each pixel
// is sampled as when drawn whole).
void PaintClipped(QImage& target, const QRegion& clip, const QImage& source, const QRectF& part,
                  const QTransform& final, double opacity) {
  QPainter p(&target);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.setClipRegion(clip);
  p.setWorldTransform(final);
  p.setOpacity(opacity);
  p.drawImage(part, source, part);
}

// The painter's constant alpha for an opacity.
int ConstAlpha(double opacity) { return (255 * int(opacity * 256)) >> 8; }

// Over frame pixels that are neither clear black nor (with blend) opaque,
// the painter draws.
bool DrawSampled(QImage& target, const QRect* clipRect, const QImage& source, const QRectF& part,
                 const QTransform& final, double opacity, bool blend) {
  if (target.format() != QImage::Format_ARGB32 || source.format() != QImage::Format_ARGB32) return false;
  // Kept per thread: no allocation a draw (the bands see the caller's).
  thread_local Plan kept;
  Plan& plan = kept;
  plan.fill = QRect();
  if (!MakePlan(target, clipRect, source, part, final, plan)) return false;
  if (plan.fill.isEmpty()) return true;
  uchar* const bits = target.bits();
  const int width = target.width(), height = target.height();
  const qsizetype stride = target.bytesPerLine();
  const QImage::Format format = target.format();
  auto band = [&](int first, int end) {
    const QRect rows(plan.fill.x(), plan.fill.y() + first, plan.fill.width(), end - first);
    // Over clear black the painter's composite leaves each sample as it is,
    // over opaque pixels it blends as LayOver does; over anything else it
    // draws these rows itself (clipped to them, the same pixels as drawn
    // whole).
    const std::optional<bool> opaque = AllOpaqueOrClear(bits, stride, rows);
    if (opaque && (!*opaque || blend)) {
      const Under under{*opaque, ConstAlpha(opacity)};
      // Kept only where frame rows step by less than a source row.
      thread_local WideRows wide;
      wide.row[0] = wide.row[1] = -1;
      WideRows* reuse = plan.m22 < 1 ? &wide : nullptr;
      for (int y = rows.top(); y <= rows.bottom(); ++y)
        SampleRow(plan, source, y, under, reuse, reinterpret_cast<uint32_t*>(bits + y * stride) + rows.x());
      return;
    }
    QImage view(bits, width, height, stride, format);
    PaintClipped(view, QRegion(rows), source, part, final, opacity);
  };
  // Bands the painter draws are rare (frames are mostly clear or opaque):
  // the row-band pool, whose threads watch for the next pass, hands over
  // sooner than the painter's pool.
  rowslices::ForEachBand(plan.fill.height(), size_t(plan.fill.width()) * 8, band);
  return true;
}

// ---- Turned and mirrored draws ------------------------------------------
//
// Under any other affine placement the painter steps both source
// coordinates along each span it fills, from the span's first pixel, and
// fetches the four pixels around each sample from their own rows.

QImage* KeptMask(const QSize& size) {
  thread_local QImage mask;
  if (mask.size() != size) mask = QImage(size, QImage::Format_ARGB32_Premultiplied);
  return mask.isNull() ? nullptr : &mask;
}

// The mask's pixels are taken once by its owner: bits() on a shared image
// from several threads would race on its detach count.
void ClearRows(uchar* bits, const QImage& mask, const QRect& area, int first, int end) {
  for (int y = first; y < end; ++y)
    std::memset(bits + y * mask.bytesPerLine() + size_t(area.x()) * 4, 0, size_t(area.width()) * 4);
}

// Fills the mask with a painter of this thread; with clip, only its rows
// [first, end).
void FillRows(uchar* bits, const QImage& mask, int first, int end, bool clip,
              const std::function<void(QPainter&)>& fill) {
  QPainter p(&ViewOf(bits, mask));
  p.setRenderHint(QPainter::Antialiasing, false);
  if (clip) p.setClipRect(QRect(0, first, mask.width(), end - first));
  fill(p);
}

// Whether fills clipped to bands of rows give the rows of the whole fill on
// this machine: a fold's triangles, a clock's hand and mirrored pictures,
// filled both ways.
bool BandsFillAsWhole() {
  static const bool same = [] {
    const QSize size(59, 43);
    std::vector<std::function<void(QPainter&)>> fills;
    for (const QPolygonF& polygon :
         {QPolygonF({{0, 0}, {37.3, 0}, {0, 37.3}}), QPolygonF({{21.6, 43}, {59, 43}, {59, 5.6}}),
          QPolygonF({{3.2, 40.1}, {30.5, 2.7}, {55.9, 40.8}})})
      fills.push_back([polygon](QPainter& p) {
        QPainterPath path;
        path.addPolygon(polygon);
        p.fillPath(path, QColor(255, 255, 255));
      });
    for (const QTransform& placed : {QTransform(0, 1, 1, 0, -11.6, 11.6), QTransform(0, -1, -1, 0, 49.3, 37.7)})
      fills.push_back([placed](QPainter& p) {
        p.setWorldTransform(placed);
        p.fillRect(QRectF(-5.5, 3.25, 61, 37), QColor(255, 255, 255));
      });
    for (const auto& fill : fills) {
      QImage whole(size, QImage::Format_ARGB32_Premultiplied), banded(size, QImage::Format_ARGB32_Premultiplied);
      whole.fill(0);
      banded.fill(0);
      FillRows(whole.bits(), whole, 0, size.height(), false, fill);
      for (int first = 0; first < size.height(); first += 5)
        FillRows(banded.bits(), banded, first, std::min(first + 5, size.height()), true, fill);
      if (whole != banded) return false;
    }
    return true;
  }();
  return same;
}

// Whether, on this machine, a rectangle turned by quarter turns fills alike
// every row between the two its top edge may cross and the two its bottom
// edge may cross, and fills clipped to rows give the rows of whole ones:
// mirrored and turned rectangles with edges between pixels.
bool UprightRowsAlike() {
  static const bool alike = [] {
    for (const QTransform& placed : {QTransform(0, 1, 1, 0, -11.6, 11.6), QTransform(0, -1, -1, 0, 49.3, 37.7),
                                     QTransform(0, 1, -1, 0, 50.5, -3.25), QTransform(0, -1, 1, 0, 2.5, 58.75)}) {
      const QRectF part(1.25, 3.5, 35.6, 41);
      QImage mask(59, 43, QImage::Format_ARGB32_Premultiplied);
      mask.fill(0);
      {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setWorldTransform(placed);
        p.fillRect(part, QColor(255, 255, 255));
      }
      const QRect rows = placed.mapRect(part).toAlignedRect().adjusted(-1, -1, 1, 1).intersected(mask.rect());
      for (int y = rows.top() + 2; y < rows.bottom() - 1; ++y)
        if (std::memcmp(mask.constScanLine(y), mask.constScanLine(rows.top() + 2), size_t(mask.bytesPerLine())))
          return false;
    }
    return BandsFillAsWhole();
  }();
  return alike;
}

// The pixels the painter fills for the placed part, as one span a row:
// found by filling the same placed rectangle, which the painter rasterizes
// alike, into a mask.
bool TurnedSpans(const QImage& target, const QRectF& part, const QTransform& final, QRect* rows,
                 std::vector<std::pair<int, int>>& spans) {
  *rows = final.mapRect(part).toAlignedRect().adjusted(-1, -1, 1, 1).intersected(target.rect());
  spans.assign(size_t(std::max(0, rows->height())), {0, 0});
  if (rows->isEmpty()) return true;
  const QRect area = *rows;
  auto fill = [&](QPainter& p) {
    p.setWorldTransform(final);
    p.fillRect(part, QColor(255, 255, 255));
  };
  auto scan = [&](const QImage& mask, int first, int end) {
    const int right = area.right() + 1;
    for (int y = first; y < end; ++y) {
      const int x0 = FirstFilled(mask, y, area.left(), right), x1 = FilledEnd(mask, y, x0, right);
      // One span a row, as a convex shape fills.
      if (FirstFilled(mask, y, x1, right) != right) return false;
      spans[size_t(y - area.top())] = {x0, x1};
    }
    return true;
  };
  if (!(final.m11() == 0 && final.m22() == 0)) return FillMask(target.size(), area, false, fill, scan);
  // Turned by quarter turns, the rectangle stands upright: its top edge
  // crosses the first two rows, its bottom edge the last two, and every row
  // between holds the same span. Those rows and one beside each are filled.
  constexpr int kEdgeRows = 3;
  const int top = area.top(), end = area.bottom() + 1;
  if (area.height() <= 2 * kEdgeRows + 2 || !UprightRowsAlike()) return FillMask(target.size(), area, true, fill, scan);
  auto rowsOf = [&](int first, int last) { return QRect(area.left(), first, area.width(), last - first); };
  if (!FillMask(target.size(), rowsOf(top, top + kEdgeRows + 1), true, fill, scan) ||
      !FillMask(target.size(), rowsOf(end - kEdgeRows - 1, end), true, fill, scan))
    return false;
  for (int y = top + kEdgeRows + 1; y < end - kEdgeRows - 1; ++y) spans[size_t(y - top)] = spans[size_t(kEdgeRows)];
  return true;
}

struct TurnPlan {
  int tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0;  // the source pixels sampled from
  QTransform inv;                          // device to source, with the painter's offset
  QRect rows;
  std::vector<std::pair<int, int>> spans;  // per row of rows: columns [x0, x1)
};

bool MakeTurnPlan(const QImage& target, const QImage& source, const QRectF& part, const QTransform& final,
                  TurnPlan& plan) {
  // Shears (the doors) the painter draws as fast.
  if (final.type() != QTransform::TxRotate) return false;
  QRect whole;
  if (!PainterInverse(source, part, final, &whole, &plan.inv) || whole.width() < 2 || whole.height() < 2) return false;
  const QTransform& inv = plan.inv;
  plan.tx1 = whole.x();
  plan.ty1 = whole.y();
  plan.tx2 = whole.x() + whole.width();
  plan.ty2 = whole.y() + whole.height();
  if (!TurnedSpans(target, part, final, &plan.rows, plan.spans)) return false;
  for (size_t i = 0; i < plan.spans.size(); ++i) {
    const auto [x0, x1] = plan.spans[i];
    const double cy = plan.rows.top() + int(i) + 0.5;
    for (int run = x0; run < x1; run += kFetchRun)
      if (!FitsFixed(inv, run + 0.5, cy, std::min(kFetchRun, x1 - run))) return false;
  }
  return true;
}

// Indices that spread 32-bit lane p0 over the low half and p1 over the high.
__attribute__((target("avx2"))) inline __m256i Lanes(int p0, int p1) {
  return _mm256_setr_epi32(p0, p0, p0, p0, p1, p1, p1, p1);
}

// Each 16-bit weight of the four 32-bit lanes in both halves of its lane.
__attribute__((target("avx2"))) inline __m128i Twice(__m128i v) { return _mm_or_si128(v, _mm_slli_epi32(v, 16)); }

// The four pixels around each of four samples, widened in two blocks (the
// upper pair of each, then the lower), blended as the painter blends them
// with the sample's own weights (the lower row's share disty, the right
// pixel's distx; a weight of 0 takes the upper row or the left pixel
// alone). Pixels 0 and 2 end in a, 1 and 3 in b, each in the low 64 bits
// of its lane.
__attribute__((target("avx2"))) inline void Turned4(const __m256i upper, const __m256i lower, __m128i distx,
                                                    __m128i disty, __m256i& a, __m256i& b) {
  __m256i c, d;
  WidenBlock(upper, a, b);
  WidenBlock(lower, c, d);
  const __m128i full = _mm_set1_epi32(kFixed);
  const __m256i vertical = _mm256_setr_m128i(Twice(disty), Twice(_mm_sub_epi32(full, disty)));
  const __m256i horizontal = _mm256_setr_m128i(Twice(_mm_sub_epi32(full, distx)), Twice(distx));
  for (int half = 0; half < 2; ++half) {
    __m256i& v = half ? b : a;
    const __m256i& w = half ? d : c;
    const __m256i down = _mm256_permutevar8x32_epi32(vertical, Lanes(half, 2 + half));
    const __m256i up = _mm256_permutevar8x32_epi32(vertical, Lanes(4 + half, 6 + half));
    const __m256i keepUpper = _mm256_cmpeq_epi16(down, _mm256_setzero_si256());
    v = _mm256_blendv_epi8(_mm256_add_epi16(_mm256_mulhi_epu16(v, up), _mm256_mulhi_epu16(w, down)), v, keepUpper);
    const __m256i shares = _mm256_permutevar8x32_epi32(
        horizontal, _mm256_setr_epi32(half, half, 4 + half, 4 + half, 2 + half, 2 + half, 6 + half, 6 + half));
    const __m256i keepLeft =
        _mm256_cmpeq_epi16(_mm256_permutevar8x32_epi32(horizontal, Lanes(4 + half, 6 + half)), _mm256_setzero_si256());
    const __m256i m = _mm256_mulhi_epu16(v, shares);
    v = _mm256_blendv_epi8(_mm256_add_epi16(m, _mm256_srli_si256(m, 8)), v, keepLeft);
  }
}

// The left and right pixels of four samples on their rows (by their index
// in the picture's words), in pairs. Loaded a pair at a time where the
// right one is the next pixel, as it is but at the picture's edges
// (gathers are slow on some processors).
__attribute__((target("avx2"))) inline __m256i Pairs(const uint32_t* picture, __m128i row, __m128i left,
                                                     __m128i right, bool adjacent) {
  alignas(16) int l[4], r[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(l), _mm_add_epi32(row, left));
  if (adjacent) {
    uint64_t pair[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&pair[k], picture + l[k], 8);
    return _mm256_setr_epi64x(int64_t(pair[0]), int64_t(pair[1]), int64_t(pair[2]), int64_t(pair[3]));
  }
  _mm_store_si128(reinterpret_cast<__m128i*>(r), _mm_add_epi32(row, right));
  return _mm256_setr_epi32(int(picture[l[0]]), int(picture[r[0]]), int(picture[l[1]]), int(picture[r[1]]),
                           int(picture[l[2]]), int(picture[r[2]]), int(picture[l[3]]), int(picture[r[3]]));
}

// v clamped to [low, high] in each lane.
__attribute__((target("avx2"))) inline __m128i Clamp(__m128i v, __m128i low, __m128i high) {
  return _mm_min_epi32(_mm_max_epi32(v, low), high);
}

// One fetch run of a span: length pixels from (x, y), laid over out.
__attribute__((target("avx2"))) void TurnedRun(const TurnPlan& plan, const QImage& source, int x, int y, int length,
                                               const Under& under, uint32_t* out) {
  const QTransform& inv = plan.inv;
  const double cx = x + 0.5, cy = y + 0.5;
  const int fdx = int(inv.m11() * kFixed), fdy = int(inv.m12() * kFixed);
  int fx = int((inv.m21() * cy + inv.m11() * cx + inv.dx()) * kFixed) - kHalf;
  int fy = int((inv.m22() * cy + inv.m12() * cx + inv.dy()) * kFixed) - kHalf;
  const uchar* bits = source.constBits();
  const qsizetype stride = source.bytesPerLine();
  auto pixel = [&](int px, int py) { return reinterpret_cast<const uint32_t*>(bits + py * stride)[px]; };
  // Whole blocks: Bounds for four samples at once (the pair is the clamped
  // position and the clamped next one), the pixels gathered by their index
  // in the picture's words.
  const __m128i lowX = _mm_set1_epi32(plan.tx1), highX = _mm_set1_epi32(plan.tx2 - 1);
  const __m128i lowY = _mm_set1_epi32(plan.ty1), highY = _mm_set1_epi32(plan.ty2 - 1);
  const __m128i words = _mm_set1_epi32(int(stride / 4)), one = _mm_set1_epi32(1), fraction = _mm_set1_epi32(0xFFFF);
  const __m128i stepX = _mm_mullo_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(fdx));
  const __m128i stepY = _mm_mullo_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(fdy));
  const auto* picture = reinterpret_cast<const uint32_t*>(bits);
  int whole = 0;
  for (; whole + 4 <= length; whole += 4) {
    const __m128i fxs = _mm_add_epi32(_mm_set1_epi32(fx), stepX), fys = _mm_add_epi32(_mm_set1_epi32(fy), stepY);
    fx += 4 * fdx;
    fy += 4 * fdy;
    const __m128i x = _mm_srai_epi32(fxs, 16), y = _mm_srai_epi32(fys, 16);
    const __m128i left = Clamp(x, lowX, highX), right = Clamp(_mm_add_epi32(x, one), lowX, highX);
    const __m128i above = _mm_mullo_epi32(Clamp(y, lowY, highY), words);
    const __m128i below = _mm_mullo_epi32(Clamp(_mm_add_epi32(y, one), lowY, highY), words);
    const bool adjacent = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_sub_epi32(right, left), one)) == 0xFFFF;
    __m256i a, b;
    Turned4(Pairs(picture, above, left, right, adjacent), Pairs(picture, below, left, right, adjacent),
            _mm_and_si128(fxs, fraction), _mm_and_si128(fys, fraction), a, b);
    Store4(_mm256_unpacklo_epi64(a, b), under, out + whole);
  }
  for (int i = whole; i < length; i += 4) {
    const int n = std::min(4, length - i);
    uint32_t upper[8], lower[8];
    int distx[4], disty[4];
    for (int k = 0; k < 4; ++k) {
      if (k >= n) {  // past the run: copies of the first, which the widening ignores
        upper[2 * k] = upper[2 * k + 1] = upper[0];
        lower[2 * k] = lower[2 * k + 1] = lower[0];
        distx[k] = distx[0];
        disty[k] = disty[0];
        continue;
      }
      int x1, x2, y1, y2;
      Bounds(plan.tx1, plan.tx2 - 1, fx >> 16, x1, x2);
      Bounds(plan.ty1, plan.ty2 - 1, fy >> 16, y1, y2);
      upper[2 * k] = pixel(x1, y1);
      upper[2 * k + 1] = pixel(x2, y1);
      lower[2 * k] = pixel(x1, y2);
      lower[2 * k + 1] = pixel(x2, y2);
      distx[k] = fx & 0xFFFF;
      disty[k] = fy & 0xFFFF;
      fx += fdx;
      fy += fdy;
    }
    // The last pixels, fewer than four, widened together as the painter
    // widens what is left of its buffer.
    __m128i v[4], w[4];
    Widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 4)), n, v);
    Widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 4)), n, w);
    for (int k = 0; k < n; ++k) {
      if (disty[k])
        v[k] = _mm_add_epi16(_mm_mulhi_epu16(v[k], _mm_set1_epi16(short(kFixed - disty[k]))),
                             _mm_mulhi_epu16(w[k], _mm_set1_epi16(short(disty[k]))));
      if (distx[k]) {
        const __m128i shares =
            _mm_unpacklo_epi64(_mm_set1_epi16(short(kFixed - distx[k])), _mm_set1_epi16(short(distx[k])));
        const __m128i m = _mm_mulhi_epu16(v[k], shares);
        v[k] = _mm_add_epi16(m, _mm_srli_si128(m, 8));
      }
    }
    if (under.opaque || under.constAlpha != 255) LayOverTail(v, n, under, out + i);
    for (int k = 0; k < n; ++k) out[i + k] = StoreOne(v[k]);
  }
}

// Rows whose pixels under the span are neither all clear nor (with blend)
// all opaque are left to the painter, clipped to them.
bool DrawTurned(QImage& target, const QImage& source, const QRectF& part, const QTransform& final, double opacity,
                bool blend) {
  if (target.format() != QImage::Format_ARGB32 || source.format() != QImage::Format_ARGB32) return false;
  if (target.constBits() == source.constBits()) return false;
  thread_local TurnPlan keptPlan;
  TurnPlan& plan = keptPlan;
  if (!MakeTurnPlan(target, source, part, final, plan)) return false;
  if (plan.rows.isEmpty()) return true;
  uchar* const bits = target.bits();
  const qsizetype stride = target.bytesPerLine();
  const int top = plan.rows.top();
  thread_local std::vector<char> keptRows;
  std::vector<char>& byPainter = keptRows;
  byPainter.assign(plan.spans.size(), 0);
  rowslices::ForEachBand(plan.rows.height(), size_t(plan.rows.width()) * 8, [&](int first, int end) {
    for (int r = first; r < end; ++r) {
      const auto [x0, x1] = plan.spans[size_t(r)];
      if (x0 >= x1) continue;
      const int y = top + r;
      const std::optional<bool> opaque = AllOpaqueOrClear(bits, stride, QRect(x0, y, x1 - x0, 1));
      if (!opaque || (*opaque && !blend) || (!*opaque && opacity != 1 && !blend)) {
        byPainter[size_t(r)] = 1;
        continue;
      }
      const Under under{*opaque, ConstAlpha(opacity)};
      auto* line = reinterpret_cast<uint32_t*>(bits + y * stride);
      for (int x = x0; x < x1; x += kFetchRun)
        TurnedRun(plan, source, x, y, std::min(kFetchRun, x1 - x), under, line + x);
    }
  });
  QRegion painterRows;
  for (size_t r = 0; r < byPainter.size(); ++r)
    if (byPainter[r]) painterRows += QRect(0, top + int(r), target.width(), 1);
  if (!painterRows.isEmpty()) PaintClipped(target, painterRows, source, part, final, opacity);
  return true;
}

// A small picture of every kind of pixel: opaque, clear, see-through and
// anything (with under, only opaque pixels).
QImage TestPicture(int width, int height, uint32_t seed, bool opaque) {
  QImage picture(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
      const int region = opaque ? 0 : (x / 9 + y / 7) % 4;
      uint32_t px = seed & 0xFFFFFFu;
      if (region == 0) px |= 0xFF000000u;
      if (region == 1) px = (seed & 8) ? 0 : px;
      if (region == 2) px |= ((seed >> 24) | 1) << 24;
      if (region == 3) px = seed;
      reinterpret_cast<uint32_t*>(picture.scanLine(y))[x] = px;
    }
  return picture;
}

using ExactDraw = bool (*)(QImage& target, const QImage& source, const QRectF& part, const QTransform& final,
                           double opacity, bool blend);

// Whether a draw here gives the painter's pixels on this machine (the
// painter picks its routines by the processor): the test picture drawn both
// ways through the placements over clear black, and with blend also over
// opaque pixels and at opacities below 1.
bool SameAsPainter(ExactDraw draw, std::initializer_list<QTransform> placements, bool blend) {
  // The painter widens in blocks of four pixels only in its AVX2 routine.
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("sse4.1")) return false;
  const QImage picture = TestPicture(67, 41, 2463534242u, false);
  const double opacities[] = {1, 0.5, 0.8125, 0.03, 0.997, 0.1, 0.7, 0.25, 0.999};
  for (const bool overOpaque : {false, true})
    for (const double opacity : opacities) {
      if (!blend && (overOpaque || opacity != 1)) continue;
      for (const QTransform& placed : placements) {
        QImage painted = TestPicture(59, 43, 88172645u, true);
        if (!overOpaque) painted.fill(0);
        QImage sampled = painted.copy();
        {
          QPainter p(&painted);
          p.setRenderHint(QPainter::SmoothPixmapTransform, true);
          p.setWorldTransform(placed);
          p.setOpacity(opacity);
          p.drawImage(QRectF(picture.rect()), picture, QRectF(picture.rect()));
        }
        if (!draw(sampled, picture, QRectF(picture.rect()), placed, opacity, true) || sampled != painted) return false;
      }
    }
  return true;
}

bool SampledWhole(QImage& target, const QImage& source, const QRectF& part, const QTransform& final, double opacity,
                  bool blend) {
  return DrawSampled(target, nullptr, source, part, final, opacity, blend);
}

// Upright scales, some with their edges on half pixels.
const std::initializer_list<QTransform> kScales = {
    QTransform(0.77, 0, 0, 1.31, 2.25, -3.5), QTransform(1.6, 0, 0, 0.5, -7.75, 1),
    QTransform(1, 0, 0, 1.25, 0.5, 0),        QTransform(2, 0, 0, 2, -9, -4),
    QTransform(0.4375, 0, 0, 1, 30.5, 0.5),   QTransform(1, 0, 0, 0.3, 0, 20.25)};

// Turns about a corner and the centre, a turn with a scale and a fold's
// mirror.
QTransform Turn(double degrees, QPointF about, double scale = 1) {
  QTransform m;
  m.translate(about.x(), about.y());
  m.rotate(degrees);
  m.scale(scale, scale);
  m.translate(-about.x(), -about.y());
  return m;
}
const std::initializer_list<QTransform> kTurns = {
    Turn(-30.7, QPointF(0, 43)),   Turn(17.25, QPointF(0, 43)),        Turn(-200.5, QPointF(29.5, 21.5), 0.63),
    Turn(91.3, QPointF(30, 20), 0.8), QTransform(0, -1, -1, 0, 37.3, 37.3), QTransform(0, 1, 1, 0, -11.6, 11.6)};

}  // namespace

bool DrawScaledExact(QImage& target, const QRect* clipRect, const QImage& source, const QRectF& part,
                     const QTransform& final, double opacity) {
  static const bool plain = SameAsPainter(SampledWhole, kScales, false);
  static const bool blends = plain && SameAsPainter(SampledWhole, kScales, true);
  if (!plain || (opacity != 1 && !blends)) return false;
  return DrawSampled(target, clipRect, source, part, final, opacity, blends);
}

bool DrawTurnedExact(QImage& target, const QImage& source, const QRectF& part, const QTransform& final,
                     double opacity) {
  static const bool plain = SameAsPainter(DrawTurned, kTurns, false);
  static const bool blends = plain && SameAsPainter(DrawTurned, kTurns, true);
  if (!plain || (opacity != 1 && !blends)) return false;
  return DrawTurned(target, source, part, final, opacity, blends);
}

int FirstNonZero(const uchar* bytes, int from, int to) {
  for (; from + 8 <= to; from += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + from, 8);
    if (word) return from + __builtin_ctzll(word) / 8;
  }
  while (from < to && !bytes[from]) ++from;
  return from;
}

int RunEnd(const uchar* bytes, int from, int to) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (; from + 8 <= to; from += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + from, 8);
    // The lowest zero byte's high bit is the lowest bit set here.
    if (const uint64_t zeros = (word - kOnes) & ~word & kHighs) return from + __builtin_ctzll(zeros) / 8;
  }
  while (from < to && bytes[from]) ++from;
  return from;
}

bool FillMask(const QSize& size, const QRect& area, bool inBands, const std::function<void(QPainter&)>& fill,
              const std::function<bool(const QImage& mask, int first, int end)>& scan) {
  if (area.isEmpty()) return true;
  QImage* mask = KeptMask(size);
  if (!mask) return false;
  uchar* const bits = mask->bits();
  std::atomic<bool> ok{true};
  auto rows = [&](int first, int end, bool clip) {
    first += area.top();
    end += area.top();
    ClearRows(bits, *mask, area, first, end);
    FillRows(bits, *mask, first, end, clip, fill);
    if (!scan(*mask, first, end)) ok = false;
  };
  // Each pixel is cleared, filled, scanned and mostly copied.
  if (inBands && BandsFillAsWhole())
    rowslices::ForEachBand(area.height(), size_t(area.width()) * 16,
                           [&](int first, int end) { rows(first, end, true); });
  else
    rows(0, area.height(), false);
  return ok;
}

QImage& ViewOf(uchar* bits, const QImage& image) {
  constexpr size_t kKept = 4;
  thread_local std::vector<QImage> views;
  auto same = [&](const QImage& v) {
    return v.bits() == bits && v.size() == image.size() && v.bytesPerLine() == image.bytesPerLine() &&
           v.format() == image.format();
  };
  auto found = std::find_if(views.begin(), views.end(), same);
  if (found == views.end()) {
    if (views.size() == kKept) views.pop_back();
    views.insert(views.begin(), QImage(bits, image.width(), image.height(), image.bytesPerLine(), image.format()));
    return views.front();
  }
  std::rotate(views.begin(), found, found + 1);
  return views.front();
}

// A filled pixel has all four bytes set, a clear one none.
int FirstFilled(const QImage& mask, int y, int from, int to) {
  return FirstNonZero(mask.constScanLine(y), 4 * from, 4 * to) / 4;
}

int FilledEnd(const QImage& mask, int y, int from, int to) { return RunEnd(mask.constScanLine(y), 4 * from, 4 * to) / 4; }

}  // namespace Gdiplus
