// Circle and rotate wipes: round or turning edges. A quarter disc of B grows
// from the bottom-left corner ("Circle"), a disc centred in the frame
// shrinks onto A's centre or grows from it ("Circle In", "Circle Out"), or
// an edge turns about the bottom-left corner like a clock hand ("Rotate").
// Hard regions are blended span by span with the fast rule; the soft bands
// of the Smooth members are rings or fans of points blended one by one with
// the exact rule over them.
#include <algorithm>
#include <cstdint>
#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

#include "TransitionCatalogue.h"
#include "RowSlices.h"
#include "render/pixelframe.h"
#include "render/pointmarks.h"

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

// The sample angles of a ring: 0, then each the last plus the step,
// rounded to single precision. Within one binade of the float the step
// always adds the same amount (unless it falls half way between two
// floats), so the angles run in arithmetic progressions first + k delta,
// k < count, each exact in double.
struct AngleRun {
  float first;
  double delta;
  int count;
};

void FindAngleRuns(double step, int n, std::vector<AngleRun>& runs) {
  runs.clear();
  float a = 0;
  for (int i = 0; i < n;) {
    const float next = Single(a + step);
    int e;
    std::frexp(a, &e);
    const double top = std::ldexp(1.0, e), ulp = std::ldexp(1.0, e - 24);
    const double part = (static_cast<double>(a) + step - a) / ulp;
    if (a <= 0 || !(next > a) || part - std::floor(part) == 0.5) {
      runs.push_back({a, 0, 1});
      a = next, ++i;
      continue;
    }
    const double delta = static_cast<double>(next) - a;
    // The step from a + k delta stays in the binade while the sum lies below its top.
    auto within = [&](int64_t k) { return a + static_cast<double>(k) * delta + step < top; };
    int64_t k = std::max<int64_t>(0, static_cast<int64_t>((top - step - a) / delta));
    while (k > 0 && !within(k - 1)) --k;
    while (within(k)) ++k;
    const int count = static_cast<int>(std::min<int64_t>(k + 1, n - i));
    runs.push_back({a, delta, count});
    a = Single(a + (count - 1) * delta + step);
    i += count;
  }
}

// cos or sin of a ring angle rounded to single precision as the rounding of
// the library's value would be: v lies within 1e-14 of it, so unless v is
// that near the middle between two floats both round alike; near it,
// exact() decides.
template <class Exact>
float RoundLike(double v, Exact exact) {
  constexpr double kMargin = 1e-13;
  const float f = Single(v);
  if (Single(v - kMargin) != f || Single(v + kMargin) != f) return Single(exact());
  return f;
}

// A soft ring: n points of the circle of radius r from angle 0 on in steps
// of sweep / n (the running angle in single precision, y up), each blended
// exactly at the ring's mix.
struct RingSpec {
  int r, n;
  double sweep;
  int mix;
};

// The pixels of one ring's points that lie in the frame, in the points'
// order, a repeat of the last one left out: row << 16 | column.
using RingPoints = std::vector<uint32_t>;

void FindRingPoints(const PixelCanvas& c, double cx, double cy, const RingSpec& ring, RingPoints& out) {
  thread_local std::vector<AngleRun> runs;
  out.clear();
  FindAngleRuns(ring.sweep / ring.n, ring.n, runs);
  uint32_t last = UINT32_MAX;
  const double r = ring.r;
  auto keep = [&](double angle, double cosA, double sinA) {
    const float tc = RoundLike(cosA, [angle] { return std::cos(angle); });
    const float ts = RoundLike(sinA, [angle] { return std::sin(angle); });
    const int x = static_cast<int>(cx + tc * r);
    const int y = static_cast<int>(cy - ts * r);
    if (x < 0 || x >= c.width || y < 0 || y >= c.height) return;
    const uint32_t pixel = static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x);
    if (pixel != last) out.push_back(last = pixel);
  };
  // Along a run the angles are first + (j + m) delta: the cosine and sine
  // of each block's first angle turned by m delta from a table, to within
  // a few units in the last place of the library's values.
  constexpr int kBlock = 64;
  double turnCos[kBlock], turnSin[kBlock];
  for (const AngleRun& run : runs) {
    if (run.count < 2 * kBlock) {
      for (int k = 0; k < run.count; ++k) {
        const double angle = run.first + k * run.delta;
        keep(angle, std::cos(angle), std::sin(angle));
      }
      continue;
    }
    for (int m = 0; m < kBlock; ++m) turnCos[m] = std::cos(m * run.delta), turnSin[m] = std::sin(m * run.delta);
    for (int j = 0; j < run.count; j += kBlock) {
      const double start = run.first + j * run.delta;
      const double startCos = std::cos(start), startSin = std::sin(start);
      const int count = std::min(kBlock, run.count - j);
      for (int m = 0; m < count; ++m)
        keep(start + m * run.delta, startCos * turnCos[m] - startSin * turnSin[m],
             startSin * turnCos[m] + startCos * turnSin[m]);
    }
  }
}

// Draws rows(y0, y1) for every row, then blends the rings' points about
// (cx, cy) over them as if point after point, ring after ring. The
// cosines and sines are most of the work: the rings' points are found at
// once on the band pool; the last point at a pixel decides it, so the
// points are then marked ring after ring and each pixel blended once.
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
  rowslices::ForEachBand(c.height, static_cast<size_t>(c.width) * 8, rows);
  if (rings.empty()) return;
  PointMarks& marks = PointMarks::Begin(c);
  for (size_t i = 0; i < rings.size(); ++i)
    for (const uint32_t pixel : found[i]) marks.MarkInside(static_cast<int>(pixel & 0xFFFF), static_cast<int>(pixel >> 16), rings[i].mix);
  marks.Apply(c);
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
