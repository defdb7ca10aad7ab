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
#include "render/pointmarks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// The rows run one way within each quarter of the ring: up from angle 0
// to a quarter turn, down to three quarters, then up again. The points are
// cut there, so each stretch between two cuts has its rows in order.
struct RingPoints {
  std::vector<uint32_t> room;  // the pixels, room[0] to room[count - 1]; kept from frame to frame
  size_t count = 0;
  size_t cuts[4] = {};  // 0, the first points at a quarter and at three quarters of a turn, the end
};

// The points of a block of up to kBlock ring points whose cosines and sines
// are the block's first pair turned by the table's: their pixels, row <<
// 16 | column (kOutside for a point out of the frame), and which of them
// had a value too near a tie between two floats to round it (the library
// then decides).
constexpr int kBlock = 64;
constexpr double kTieMargin = 1e-12;
constexpr uint32_t kOutside = UINT32_MAX;

struct RingFrame {
  double cx, cy, r;
  int width, height;

  uint32_t Pixel(int x, int y) const {
    if (x < 0 || x >= width || y < 0 || y >= height) return kOutside;
    return static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x);
  }
  // The point of an angle from the library's cosine and sine.
  uint32_t Exactly(double angle) const {
    const float tc = Single(std::cos(angle)), ts = Single(std::sin(angle));
    return Pixel(static_cast<int>(cx + tc * r), static_cast<int>(cy - ts * r));
  }
};

// The point m of the block from the double turns: its pixel, and whether
// a value lay too near a tie to round.
bool TurnPoint(const RingFrame& f, double startCos, double startSin, const double* turnCos, const double* turnSin,
               int m, uint32_t& pixel) {
  const double cosA = startCos * turnCos[m] - startSin * turnSin[m];
  const double sinA = startSin * turnCos[m] + startCos * turnSin[m];
  const float fc = Single(cosA), fs = Single(sinA);
  pixel = f.Pixel(static_cast<int>(f.cx + fc * f.r), static_cast<int>(f.cy - fs * f.r));
  return Single(cosA - kTieMargin) != fc || Single(cosA + kTieMargin) != fc || Single(sinA - kTieMargin) != fs ||
         Single(sinA + kTieMargin) != fs;
}

// Returns the unsure points' bits. Four points at a time in single
// precision first: a point whose column and row both lie farther from a
// pixel's edge than that arithmetic can stray (with the rounding of the
// cosine and sine) has them; the others are worked in double.
uint64_t TurnBlock(const RingFrame& f, double startCos, double startSin, const double* turnCos, const double* turnSin,
                   const float* turnCosF, const float* turnSinF, int count, uint32_t* pixels) {
  uint64_t unsure = 0;
  int m = 0;
#if defined(__SSE2__)
  const float margin = static_cast<float>(1e-6 * f.r + 2e-7 * (std::max(f.cx, f.cy) + f.r) + 1e-5);
  const __m128 sc = _mm_set1_ps(Single(startCos)), ss = _mm_set1_ps(Single(startSin));
  const __m128 radius = _mm_set1_ps(Single(f.r)), centreX = _mm_set1_ps(Single(f.cx)), centreY = _mm_set1_ps(Single(f.cy));
  const __m128 low = _mm_set1_ps(margin), high = _mm_set1_ps(1 - margin);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128i below = _mm_set1_epi32(-1), right = _mm_set1_epi32(f.width), bottom = _mm_set1_epi32(f.height);
  // Set where v lies too near a whole number.
  auto nearEdge = [&](__m128 v, __m128i whole) {
    const __m128 off = _mm_and_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(whole)), magnitude);
    return _mm_or_ps(_mm_cmplt_ps(off, low), _mm_cmpgt_ps(off, high));
  };
  for (; m + 4 <= count; m += 4) {
    const __m128 tc = _mm_loadu_ps(turnCosF + m), ts = _mm_loadu_ps(turnSinF + m);
    const __m128 cosA = _mm_sub_ps(_mm_mul_ps(sc, tc), _mm_mul_ps(ss, ts));
    const __m128 sinA = _mm_add_ps(_mm_mul_ps(ss, tc), _mm_mul_ps(sc, ts));
    const __m128 vx = _mm_add_ps(centreX, _mm_mul_ps(cosA, radius));
    const __m128 vy = _mm_sub_ps(centreY, _mm_mul_ps(sinA, radius));
    const __m128i x = _mm_cvttps_epi32(vx), y = _mm_cvttps_epi32(vy);
    const __m128i inside = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(x, below), _mm_cmplt_epi32(x, right)),
                                         _mm_and_si128(_mm_cmpgt_epi32(y, below), _mm_cmplt_epi32(y, bottom)));
    const __m128i pixel = _mm_or_si128(_mm_slli_epi32(y, 16), x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + m),
                     _mm_or_si128(_mm_and_si128(inside, pixel), _mm_andnot_si128(inside, below)));
    for (int doubt = _mm_movemask_ps(_mm_or_ps(nearEdge(vx, x), nearEdge(vy, y))); doubt; doubt &= doubt - 1) {
      const int k = m + std::countr_zero(static_cast<unsigned>(doubt));
      if (TurnPoint(f, startCos, startSin, turnCos, turnSin, k, pixels[k])) unsure |= uint64_t{1} << k;
    }
  }
#endif
  for (; m < count; ++m)
    if (TurnPoint(f, startCos, startSin, turnCos, turnSin, m, pixels[m])) unsure |= uint64_t{1} << m;
  return unsure;
}

void FindRingPoints(const PixelCanvas& c, double cx, double cy, const RingSpec& ring, RingPoints& out) {
  thread_local std::vector<AngleRun> runs;
  FindAngleRuns(ring.sweep / ring.n, ring.n, runs);
  const RingFrame f{cx, cy, static_cast<double>(ring.r), c.width, c.height};
  // Room for every point; a point out of the frame or at the last one's
  // pixel is written over by the next.
  if (out.room.size() < static_cast<size_t>(ring.n) + 1) out.room.resize(static_cast<size_t>(ring.n) + 1);
  uint32_t* const first = out.room.data();
  uint32_t* kept = first;
  uint32_t last = kOutside;
  constexpr double kTurns[2] = {kPi / 2, 3 * kPi / 2};
  int turn = 0;
  // Cuts before the first point at or past each turn up to the angle.
  auto passTurns = [&](double angle) {
    for (; turn < 2 && angle >= kTurns[turn]; ++turn) out.cuts[turn + 1] = static_cast<size_t>(kept - first);
  };
  auto keep = [&](uint32_t pixel) {
    *kept = pixel;
    kept += pixel != last && pixel != kOutside;
    last = pixel;
  };
  // Along a run the angles are first + (j + m) delta: the cosine and sine
  // of each block's first angle turned by m delta, both turns from the
  // library's values by repeated small turns (the library again every few
  // blocks), to within about 1e-14 of its values. A block whose arc stays
  // out of the frame is skipped.
  constexpr int kBlocksPerAnchor = 16;
  double turnCos[kBlock], turnSin[kBlock];
  float turnCosF[kBlock], turnSinF[kBlock];
  uint32_t pixels[kBlock];
  for (const AngleRun& run : runs) {
    if (run.count < 8) {
      for (int k = 0; k < run.count; ++k) {
        passTurns(run.first + k * run.delta);
        keep(f.Exactly(run.first + k * run.delta));
      }
      continue;
    }
    const double stepCos = std::cos(run.delta), stepSin = std::sin(run.delta);
    // Eight turns one step apart, then eight at a time (eight chains side
    // by side).
    turnCos[0] = 1, turnSin[0] = 0;
    for (int m = 1; m <= 8; ++m) {
      turnCos[m] = turnCos[m - 1] * stepCos - turnSin[m - 1] * stepSin;
      turnSin[m] = turnSin[m - 1] * stepCos + turnCos[m - 1] * stepSin;
    }
    for (int m = 9; m < kBlock; ++m) {
      turnCos[m] = turnCos[m - 8] * turnCos[8] - turnSin[m - 8] * turnSin[8];
      turnSin[m] = turnSin[m - 8] * turnCos[8] + turnCos[m - 8] * turnSin[8];
    }
    for (int m = 0; m < kBlock; ++m) turnCosF[m] = Single(turnCos[m]), turnSinF[m] = Single(turnSin[m]);
    const double blockCos = turnCos[kBlock - 1] * stepCos - turnSin[kBlock - 1] * stepSin;
    const double blockSin = turnSin[kBlock - 1] * stepCos + turnCos[kBlock - 1] * stepSin;
    const double arc = f.r * run.delta * kBlock + 2;  // pixels a block's points stay within
    double startCos = 0, startSin = 0;
    for (int j = 0, block = 0; j < run.count; j += kBlock, ++block) {
      const double start = run.first + j * run.delta;
      if (block % kBlocksPerAnchor == 0) {
        startCos = std::cos(start), startSin = std::sin(start);
      } else {
        const double turned = startCos * blockCos - startSin * blockSin;
        startSin = startSin * blockCos + startCos * blockSin;
        startCos = turned;
      }
      const int count = std::min(kBlock, run.count - j);
      const double end = start + (count - 1) * run.delta;
      const double px = cx + startCos * f.r, py = cy - startSin * f.r;
      if (px < -arc || px > f.width + arc || py < -arc || py > f.height + arc) {
        passTurns(end);
        continue;
      }
      for (uint64_t unsure = TurnBlock(f, startCos, startSin, turnCos, turnSin, turnCosF, turnSinF, count, pixels); unsure;
           unsure &= unsure - 1) {
        const int m = std::countr_zero(unsure);
        pixels[m] = f.Exactly(start + m * run.delta);
      }
      if (turn < 2 && end >= kTurns[turn]) {
        for (int m = 0; m < count; ++m) {
          passTurns(start + m * run.delta);
          keep(pixels[m]);
        }
      } else {
        for (int m = 0; m < count; ++m) keep(pixels[m]);
      }
    }
  }
  out.count = static_cast<size_t>(kept - first);
  for (; turn < 2; ++turn) out.cuts[turn + 1] = out.count;
  out.cuts[3] = out.count;
}

// Draws rows(y0, y1) for every row, then blends the rings' points about
// (cx, cy) over them as if point after point, ring after ring. The
// cosines and sines are most of the work: the rings' points are found at
// once on the band pool; the last point at a pixel decides it, so each band
// of rows then marks its points ring after ring and blends each pixel once.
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
  // Each band of rows draws its rows, then marks the points that fall in
  // them ring after ring, stretch by stretch, and blends them.
  rowslices::ForEachBand(c.height, static_cast<size_t>(c.width) * 8, [&](int y0, int y1) {
    rows(y0, y1);
    if (rings.empty()) return;
    PointMarks& marks = PointMarks::Begin(c, y0, y1);
    const uint32_t top = static_cast<uint32_t>(y0) << 16, end = static_cast<uint32_t>(y1) << 16;
    uint16_t* const cells = marks.Cell(0, y0);
    const ptrdiff_t stride = marks.width();
    for (size_t i = 0; i < rings.size(); ++i) {
      const uint32_t* pixels = found[i].room.data();
      const size_t* cuts = found[i].cuts;
      for (size_t k = 0; k < 3; ++k) {
        const uint32_t *from = pixels + cuts[k], *to = pixels + cuts[k + 1];
        if (from == to) continue;
        if (*from <= *(to - 1)) {  // rows going down
          from = std::lower_bound(from, to, top);
          to = std::lower_bound(from, to, end);
        } else {
          from = std::partition_point(from, to, [end](uint32_t p) { return p >= end; });
          to = std::partition_point(from, to, [top](uint32_t p) { return p >= top; });
        }
        if (from == to) continue;
        // The stretch's rows run from its first point's to its last's; its
        // columns' bounds are kept as it is marked.
        const uint16_t code = PointMarks::Code(rings[i].mix);
        uint32_t left = UINT32_MAX, right = 0;
        const int rowA = static_cast<int>(*from >> 16), rowB = static_cast<int>(*(to - 1) >> 16);
        for (const uint32_t* p = from; p != to; ++p) {
          const uint32_t x = *p & 0xFFFF;
          cells[static_cast<ptrdiff_t>((*p >> 16) - static_cast<uint32_t>(y0)) * stride + x] = code;
          left = std::min(left, x), right = std::max(right, x);
        }
        for (int y = std::min(rowA, rowB); y <= std::max(rowA, rowB); ++y)
          marks.Widen(y, static_cast<int>(left), static_cast<int>(right));
      }
    }
    marks.Apply(c);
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
  thread_local std::vector<double> slopes;
  thread_local std::vector<int> reach;
  thread_local std::vector<uint16_t> rayCodes;  // each ray's mix as its marks hold it
  slopes.clear();
  reach.clear();
  rayCodes.clear();
  const float first = Single(kPi / 2 - a);
  const double last = std::min(first + kFanSpan, kFanTop);
  if (v == Variant::Smooth && last > first) {
    const double step = (last - first) / kFanRays;
    const float d = Diagonal(c);
    for (int ray = 0; ray < kFanRays; ++ray) {
      const double angle = first + ray * step;
      slopes.push_back(std::tan(angle));
      reach.push_back(std::min(RoundHalfUp(Single(std::cos(angle)) * static_cast<double>(d)), w));
      rayCodes.push_back(PointMarks::Code(BandMix(ray, kFanRays)));
    }
  }
  // The rays steepen and shorten ray after ray, so in one column the rays
  // that reach it come first and their rows fall. Rays along the bottom
  // edge or below lie under the frame.
  const int rays = static_cast<int>(slopes.size());
  int firstRay = 0;
  while (firstRay < rays && !(slopes[static_cast<size_t>(firstRay)] > 0)) ++firstRay;
  const double* slope = slopes.data();  // the caller's, also in the bands
  const int* columns = reach.data();
  const uint16_t* codes = rayCodes.data();
  rowslices::ForEachBand(h, static_cast<size_t>(w) * 8, [&](int y0, int y1) {
    for (int i = y0; i < y1; ++i) {
      // At the start a rounds onto (or past) the vertical and its tangent
      // is meaningless: A everywhere. An edge past the right border leaves
      // the whole row to A.
      const double reachAt = c.p == 0 || t < 0 ? w : std::min((h - i) * static_cast<double>(t), static_cast<double>(w));
      const int edge = static_cast<int>(reachAt);
      BlendCanvasSpan(c, i, 0, edge, 255);
      BlendCanvasSpan(c, i, edge, w - 1, taken);
    }
    if (firstRay >= rays) return;
    // Strips of rows from the band's bottom up, so that a strip's marks stay
    // in the cache; in each column the rays go on from where the strip
    // below stopped.
    thread_local std::vector<int> nextRay;
    nextRay.assign(static_cast<size_t>(w), firstRay);
    int endRay = rays;  // the rays before it reach the column
    for (int j = 1; j < w; ++j) {
      while (endRay > firstRay && columns[endRay - 1] <= j) --endRay;
      // The first ray whose row lies above the band's last.
      int lo = firstRay - 1, hi = endRay;  // rays up to lo lie below the band, from hi on not
      while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (static_cast<int>(h - j * slope[mid]) >= y1 ? lo : hi) = mid;
      }
      nextRay[static_cast<size_t>(j)] = hi;
    }
    constexpr int kStrip = 16;
    for (int strip1 = y1; strip1 > y0; strip1 -= kStrip) {
      const int strip0 = std::max(y0, strip1 - kStrip);
      PointMarks& marks = PointMarks::Begin(c, strip0, strip1);
      for (int y = strip0; y < strip1; ++y) marks.Widen(y, 1, w - 1);
      const ptrdiff_t stride = marks.width();
      const double bottom = h;
      endRay = rays;
      for (int j = 1; j < w; ++j) {
        while (endRay > firstRay && columns[endRay - 1] <= j) --endRay;
        if (endRay <= firstRay) break;
        // Every ray in turn, the last one at a pixel marking it last: no
        // branches on how many rays share a row.
        uint16_t* cells = marks.Cell(j, strip0);
        const double column = j;
        int ray = nextRay[static_cast<size_t>(j)];
#if defined(__SSE2__)
        // Four rays at a time while all four stay in the strip.
        const __m128d bottom2 = _mm_set1_pd(bottom), column2 = _mm_set1_pd(column);
        for (; ray + 4 <= endRay; ray += 4) {
          const __m128i low = _mm_cvttpd_epi32(_mm_sub_pd(bottom2, _mm_mul_pd(column2, _mm_loadu_pd(slope + ray))));
          const __m128i high = _mm_cvttpd_epi32(_mm_sub_pd(bottom2, _mm_mul_pd(column2, _mm_loadu_pd(slope + ray + 2))));
          alignas(16) int rows[4];
          _mm_store_si128(reinterpret_cast<__m128i*>(rows), _mm_unpacklo_epi64(low, high));
          if (rows[3] < strip0) break;  // the rows fall ray after ray
          for (int k = 0; k < 4; ++k) cells[(rows[k] - strip0) * stride] = codes[ray + k];
        }
#endif
        for (; ray < endRay; ++ray) {
          const int y = static_cast<int>(bottom - column * slope[ray]);
          if (y < strip0) break;
          cells[(y - strip0) * stride] = codes[ray];
        }
        nextRay[static_cast<size_t>(j)] = ray;
      }
      marks.Apply(c);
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
