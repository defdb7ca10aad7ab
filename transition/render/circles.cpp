// Circle and rotate wipes: round or turning edges. A quarter disc of B grows
// from the bottom-left corner ("Circle"), a disc centred in the frame
// shrinks onto A's centre or grows from it ("Circle In", "Circle Out"), or
// an edge turns about the bottom-left corner like a clock hand ("Rotate").
// Hard regions are blended span by span with the fast rule; the soft bands
// of the Smooth members are rings or fans of points blended one by one with
// the exact rule over them.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

#include "TransitionCatalogue.h"
#include "RowSlices.h"
#include "render/pixelframe.h"

namespace {

using Variant = PixelVariant;

constexpr double kPi = std::numbers::pi;
// Soft band widths: rings of the circles, rays of the fan.
constexpr int kRingBand = 60;
constexpr int kFanRays = 800;
// The fan spans 30 degrees and stops short of the vertical.
constexpr double kFanSpan = 0.5235988;
constexpr double kFanTop = 1.5657964;

float Single(double x) { return static_cast<float>(x); }

// The frame's diagonal, in single precision.
float Diagonal(const PixelCanvas& c) {
  return Single(std::sqrt(static_cast<double>(c.width) * c.width + static_cast<double>(c.height) * c.height));
}

// sqrt(r^2 - d^2) rounded to single precision.
float Chord(int r, int d) {
  return Single(std::sqrt(static_cast<double>(r) * r - static_cast<double>(d) * d));
}

// A double rounded to single precision as the rounding of `exact` would
// be: v lies within 1e-15 of exact(), so unless v is near the middle
// between two floats both round alike; near it, exact() decides.
template <class Exact>
float RoundLike(double v, Exact exact) {
  constexpr double kMargin = 1e-14;
  const float f = static_cast<float>(v);
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  const uint32_t exponent = bits >> 23 & 0xFF;
  if (exponent < 2) return Single(exact());  // zero and the smallest
  // v - f is at most half the spacing of floats at f, less where f is a
  // power of two and v lies below it.
  const double spacing = std::bit_cast<double>(static_cast<uint64_t>(exponent - 150 + 1023) << 52);
  const double off = std::fabs(v - f);
  if (std::fabs(off - spacing / 2) < kMargin || ((bits & 0x7FFFFF) == 0 && std::fabs(off - spacing / 4) < kMargin))
    return Single(exact());
  return f;
}

// cos(a) and sin(a) for the ring angles (0 to a turn and a bit) to well
// below 1e-15, for rounding to single precision as the library's functions
// round: the rings take hundreds of thousands a frame. The angle is brought
// within an eighth of a turn of a quarter-turn multiple (pi / 2 in two
// parts, so k times the first is exact) and both series summed. Angles
// outside 0..8 are left to the library (RingAngleInRange).
bool RingAngleInRange(double a) { return a >= 0 && a < 8; }

inline void RingSeries(double a, double& cosA, double& sinA) {
  constexpr double kHalfPi1 = 1.57079632673412561417e+00, kHalfPi2 = 6.07710050650619224932e-11;
  const int k = static_cast<int>(a * (2 / kPi) + 0.5);
  const double r = (a - k * kHalfPi1) - k * kHalfPi2, r2 = r * r;
  // Taylor series to r^15 and r^16: the first terms left out stay below
  // 5e-17 for |r| <= pi / 4.
  static constexpr double kSin[] = {-1.0 / 1307674368000, 1.0 / 6227020800, -1.0 / 39916800, 1.0 / 362880,
                                    -1.0 / 5040, 1.0 / 120, -1.0 / 6};
  static constexpr double kCos[] = {1.0 / 20922789888000, -1.0 / 87178291200, 1.0 / 479001600, -1.0 / 3628800,
                                    1.0 / 40320, -1.0 / 720, 1.0 / 24, -0.5, 1.0};
  double sinR = 0, cosR = 0;
  for (const double coefficient : kSin) sinR = sinR * r2 + coefficient;
  sinR = r + r * r2 * sinR;
  for (const double coefficient : kCos) cosR = cosR * r2 + coefficient;
  switch (k & 3) {
    case 0: cosA = cosR, sinA = sinR; break;
    case 1: cosA = -sinR, sinA = cosR; break;
    case 2: cosA = -cosR, sinA = -sinR; break;
    default: cosA = sinR, sinA = -cosR; break;
  }
}

// A soft ring: n points of the circle of radius r from angle 0 on in steps
// of sweep / n (the running angle in single precision, y up), each blended
// exactly at the ring's mix.
struct RingSpec {
  int r, n;
  double sweep;
  int mix;
};

// The points of one ring that lie in the frame, grouped by row: the columns
// of row first + k are columns[starts[k]] up to columns[starts[k + 1]].
// A ring's points share a mix, so their order within it does not matter.
struct RingPoints {
  int first = 0;
  std::vector<int> starts, columns;
};

void FindRingPoints(const PixelCanvas& c, double cx, double cy, const RingSpec& ring, RingPoints& out) {
  thread_local std::vector<int> xs, ys;
  xs.clear();
  ys.clear();
  const double step = ring.sweep / ring.n;
  int lastX = -1, lastY = -1, top = INT_MAX, bottom = -1;
  // A batch of angles at a time: the chain of angles is cheap, and the
  // series of different angles then overlap in the processor.
  constexpr int kBatch = 64;
  float angles[kBatch];
  double cosines[kBatch], sines[kBatch];
  float a = 0;
  for (int i0 = 0; i0 < ring.n; i0 += kBatch) {
    const int count = std::min(kBatch, ring.n - i0);
    for (int k = 0; k < count; ++k, a = Single(a + step)) angles[k] = a;
    for (int k = 0; k < count; ++k) RingSeries(angles[k], cosines[k], sines[k]);
    for (int k = 0; k < count; ++k) {
      const double angle = angles[k];
      float tc, ts;
      if (RingAngleInRange(angle)) {
        tc = RoundLike(cosines[k], [angle] { return std::cos(angle); });
        ts = RoundLike(sines[k], [angle] { return std::sin(angle); });
      } else {
        tc = Single(std::cos(angle)), ts = Single(std::sin(angle));
      }
      const int x = static_cast<int>(cx + tc * static_cast<double>(ring.r));
      const int y = static_cast<int>(cy - ts * static_cast<double>(ring.r));
      if (x < 0 || x >= c.width || y < 0 || y >= c.height || (x == lastX && y == lastY)) continue;
      lastX = x, lastY = y;
      xs.push_back(x);
      ys.push_back(y);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  out.columns.resize(xs.size());
  if (xs.empty()) {
    out.first = 0;
    out.starts.assign(1, 0);
    return;
  }
  out.first = top;
  out.starts.assign(static_cast<size_t>(bottom - top + 2), 0);
  for (const int y : ys) ++out.starts[static_cast<size_t>(y - top + 1)];
  for (size_t k = 1; k < out.starts.size(); ++k) out.starts[k] += out.starts[k - 1];
  std::vector<int> fill(out.starts.begin(), out.starts.end() - 1);
  for (size_t i = 0; i < xs.size(); ++i) out.columns[static_cast<size_t>(fill[static_cast<size_t>(ys[i] - top)]++)] = xs[i];
}

// Draws rows(y0, y1) for every row, then blends the rings' points about
// (cx, cy) over them as if point after point, ring after ring. The
// cosines and sines are most of the work: the rings' points are found at
// once on the band pool, then each band of rows draws its rows and the
// points that fall in them, ring by ring.
template <class Rows>
void DrawWithRings(const PixelCanvas& c, double cx, double cy, const std::vector<RingSpec>& rings, Rows rows) {
  thread_local std::vector<RingPoints> kept;
  std::vector<RingPoints>& found = kept;  // the caller's, also in the bands
  if (found.size() < rings.size()) found.resize(rings.size());
  size_t points = 0;
  for (const RingSpec& ring : rings) points += static_cast<size_t>(std::max(ring.n, 0));
  // A point's cosine and sine cost about what copying 64 bytes does.
  const size_t perRing = rings.empty() ? 0 : points / rings.size() * 64;
  rowslices::ForEachBand(static_cast<int>(rings.size()), perRing, [&](int first, int end) {
    for (int i = first; i < end; ++i) FindRingPoints(c, cx, cy, rings[static_cast<size_t>(i)], found[static_cast<size_t>(i)]);
  });
  rowslices::ForEachBand(c.height, static_cast<size_t>(c.width) * 8, [&](int y0, int y1) {
    rows(y0, y1);
    for (size_t i = 0; i < rings.size(); ++i) {
      const RingPoints& ring = found[i];
      const int from = std::max(y0, ring.first), to = std::min(y1, ring.first + static_cast<int>(ring.starts.size()) - 1);
      for (int y = from; y < to; ++y) {
        const size_t k = static_cast<size_t>(y - ring.first);
        for (int j = ring.starts[k]; j < ring.starts[k + 1]; ++j)
          BlendCanvasPoint(c, ring.columns[static_cast<size_t>(j)], y, rings[i].mix);
      }
    }
  });
}

// A row of a disc: pixels before `from` and from `to` on get one mix, those
// between the other.
void RowAroundSpan(const PixelCanvas& c, int y, int from, int to, int outside, int inside) {
  BlendCanvasSpan(c, y, 0, from - 1, outside);
  BlendCanvasSpan(c, y, from, to - 1, inside);
  BlendCanvasSpan(c, y, to, c.width - 1, outside);
}

// "Circle": B fills a quarter disc centred on the bottom-left corner.
void CornerCircle(const PixelCanvas& c, Variant v) {
  const int w = c.width, h = c.height;
  const float d = Diagonal(c), ps = c.p;
  int radius = RoundHalfUp(static_cast<double>(d) * ps);
  // round(D) can fall short of the far corner: at the end the disc reaches
  // past it whatever the frame's size.
  if (ps >= 1) radius = std::max(radius, static_cast<int>(d) + 1);
  const int taken = TakenMix(v, ps);
  std::vector<RingSpec> rings;
  if (v == Variant::Smooth) {
    // Rings on A's side, B at the disc's edge; larger rings get more points.
    const int end = d < radius + kRingBand ? static_cast<int>(d) : radius + kRingBand;
    const int more = static_cast<int>((1.0 - ps) * 20);
    int n = static_cast<int>(ps * 1700.0 + 1);
    for (int r = radius; r < end; ++r, n += more) rings.push_back({r, n, kPi / 2, BandMix(r - radius, kRingBand)});
  }
  DrawWithRings(c, 0, h, rings, [&](int y0, int y1) {
    for (int i = y0; i < y1; ++i) {
      if (i < h - radius) {
        BlendCanvasSpan(c, i, 0, w - 1, 255);
        continue;
      }
      // A disc reaching past the right border leaves no A in the row, the
      // last column included.
      const int s = RoundHalfUp(Chord(radius, h - i));
      BlendCanvasSpan(c, i, 0, s, taken);
      BlendCanvasSpan(c, i, s, w - 1, 255);
    }
  });
}

// "Circle In" (A inside a disc that shrinks onto the centre, B outside) and
// "Circle Out" (a disc of B grows from the centre).
void CentreDisc(const PixelCanvas& c, bool in, Variant v) {
  const int w = c.width, h = c.height, hw = w / 2, hh = h / 2;
  const float half = Single(Diagonal(c) * 0.5);
  const float q = in ? c.p : Single(1.0 - c.p);
  int u = RoundHalfUp((1.0 - q) * half);
  // round(L) can fall short of the corners: where the disc is whole (the
  // start of In, the end of Out) it reaches past them whatever the size.
  if (q <= 0) u = std::max(u, static_cast<int>(half) + 1);
  const int taken = TakenMix(v, c.p);
  const int inner = in ? 255 : taken, outer = in ? taken : 255;
  std::vector<RingSpec> rings;
  if (v == Variant::Smooth && in) {
    // Inside A's disc, B at its edge.
    int n = static_cast<int>((1.0 - q) * 4000);
    for (int r = u; r > std::max(u - kRingBand, 0) && n > 0; --r, n -= 60)
      rings.push_back({r, n, 2 * kPi, BandMix(u - r, kRingBand)});
  } else if (v == Variant::Smooth) {
    // Outside B's disc.
    int n = static_cast<int>((1.0 - q) * 4000 + 1);
    for (int r = u; r < std::min(u + kRingBand, static_cast<int>(half)); ++r, n += 60)
      rings.push_back({r, n, 2 * kPi, BandMix(r - u, kRingBand)});
  }
  DrawWithRings(c, hw, hh, rings, [&](int y0, int y1) {
    for (int i = y0; i < y1; ++i) {
      int a = w;  // the whole row outside
      if (i >= hh - u && i < hh) {
        a = std::min(hw - static_cast<int>(Chord(u, hh - i)), w - 1);
      } else if (i >= hh && i < hh + std::min(h - hh, u)) {
        // Down to the last row, also when the height is odd.
        a = std::clamp(hw - RoundHalfUp(Chord(u, i - hh)), 0, w - 1);
      }
      if (a >= w)
        BlendCanvasSpan(c, i, 0, w - 1, outer);
      else
        RowAroundSpan(c, i, a, w - a, outer, inner);
    }
  });
}

// "Rotate": the edge turns about the bottom-left corner from the bottom edge
// to the left one; A is where the direction from the corner stands more
// than pi / 2 - a above the bottom edge.
void CornerFan(const PixelCanvas& c, Variant v) {
  const int w = c.width, h = c.height;
  const float a = Single(Single(1.0 - c.p) * (kPi / 2));
  const float t = Single(std::tan(static_cast<double>(a)));
  const int taken = TakenMix(v, c.p);
  // 800 rays on A's side, B at the edge and A 30 degrees further round;
  // none once the edge is past where the fan stops. Ray k blends columns 0
  // to columns - 1 at row trunc(h - column x slope).
  struct Ray {
    double slope;
    int columns, mix;
  };
  std::vector<Ray> rays;
  const float first = Single(kPi / 2 - a);
  const double last = std::min(first + kFanSpan, kFanTop);
  if (v == Variant::Smooth && last > first) {
    const double step = (last - first) / kFanRays;
    const float d = Diagonal(c);
    for (int ray = 0; ray < kFanRays; ++ray) {
      const double angle = first + ray * step;
      rays.push_back({std::tan(angle), std::min(RoundHalfUp(Single(std::cos(angle)) * static_cast<double>(d)), w),
                      BandMix(ray, kFanRays)});
    }
  }
  rowslices::ForEachBand(h, static_cast<size_t>(w) * 8, [&](int y0, int y1) {
    for (int i = y0; i < y1; ++i) {
      // At the start a rounds onto (or past) the vertical and its tangent
      // is meaningless: A everywhere. An edge past the right border leaves
      // the whole row to A.
      const double reach = c.p == 0 || t < 0 ? w : std::min((h - i) * static_cast<double>(t), static_cast<double>(w));
      const int edge = static_cast<int>(reach);
      BlendCanvasSpan(c, i, 0, edge, 255);
      BlendCanvasSpan(c, i, edge, w - 1, taken);
    }
    // Each ray's points in these rows, ray after ray; the rows fall as the
    // column grows, so only the columns near the band's need checking.
    for (const Ray& ray : rays) {
      if (!(ray.slope > 0)) continue;  // along the bottom edge: below the frame
      const double from = std::floor((h - y1 - 1) / ray.slope) - 1, to = std::ceil((h - y0 + 1) / ray.slope) + 1;
      const int j0 = static_cast<int>(std::clamp(from, 0.0, static_cast<double>(ray.columns)));
      const int j1 = static_cast<int>(std::clamp(to, 0.0, static_cast<double>(ray.columns)));
      for (int j = j0; j < j1; ++j) {
        const int y = static_cast<int>(h - j * ray.slope);
        if (y >= y0 && y < y1) BlendCanvasPoint(c, j, y, ray.mix);
      }
    }
  });
}

enum class Routine { CornerCircle, CircleIn, CircleOut, CornerFan };

template <Routine R, Variant V>
bool QV_STDCALL RenderCircle(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RunPixelTransition(frames, duration, position, [](const PixelCanvas& c) {
    switch (R) {
      case Routine::CornerCircle: CornerCircle(c, V); break;
      case Routine::CircleIn: CentreDisc(c, true, V); break;
      case Routine::CircleOut: CentreDisc(c, false, V); break;
      case Routine::CornerFan: CornerFan(c, V); break;
    }
  }, PixelClear::Covered);  // every row is written whole
}

constexpr Variant kPlain = Variant::Plain, kFade = Variant::Fade, kSmooth = Variant::Smooth;

const TransitionFamily kCircleWipes = {
    {63, RenderCircle<Routine::CornerCircle, kPlain>},  // "Circle"
    {64, RenderCircle<Routine::CornerCircle, kFade>},
    {65, RenderCircle<Routine::CornerCircle, kSmooth>},
    {66, RenderCircle<Routine::CircleIn, kPlain>},  // "Circle In"
    {67, RenderCircle<Routine::CircleIn, kFade>},
    {68, RenderCircle<Routine::CircleIn, kSmooth>},
    {69, RenderCircle<Routine::CircleOut, kPlain>},  // "Circle Out"
    {70, RenderCircle<Routine::CircleOut, kFade>},
    {71, RenderCircle<Routine::CircleOut, kSmooth>},
    {78, RenderCircle<Routine::CornerFan, kPlain>},  // "Rotate"
    {79, RenderCircle<Routine::CornerFan, kFade>},
    {80, RenderCircle<Routine::CornerFan, kSmooth>},
};

}  // namespace
