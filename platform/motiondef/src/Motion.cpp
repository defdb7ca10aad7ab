// Where a moving object is at a given point of its span.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "MotionClipObject.h"

namespace {

// Progress q (0..1) of a change shaped by its style.
double Ease(int style, double q) {
  // The four curves map 0 to 0 and 1 to 1, so a change still meets the states at both its ends. At
  // q = 0.25 Smooth gives about 0.146, Accelerate 0.0625, Decelerate 0.4375 and any other style
  // 0.25.
  switch (style) {
    case MotionStyleSmooth:
      return (1 - std::cos(M_PI * q)) / 2;
    case MotionStyleAccelerate:
      return q * q;
    case MotionStyleDecelerate:
      return 1 - (1 - q) * (1 - q);
    default:
      return q;
  }
}

double Mix(double a, double b, double q) { return a + (b - a) * q; }

// De Casteljau on the start point, the control points and the end point.
OrvoPoint Bezier(std::vector<OrvoPoint> points, double q) {
  // Neighbours are blended in place, one point fewer per round; with x values 0, 10, 0 and q = 0.5
  // they become 5, 5 and then 5. The list must hold at least one point, because front() is read at
  // the end.
  for (size_t n = points.size(); n > 1; --n)
    for (size_t i = 0; i + 1 < n; ++i)
      points[i] = {Mix(points[i].x, points[i + 1].x, q), Mix(points[i].y, points[i + 1].y, q)};
  return points.front();
}

bool KnownStyle(int s) { return s >= MotionStyleLinear && s <= MotionStyleDecelerate; }

}  // namespace

MotionState ObjectMotion::At(double progress) const {
  if (states.empty()) return MotionState{};
  // Lists whose lengths do not fit together hold the first state, which keeps the indexing of
  // states and changes below in range.
  if (states.size() == 1 || changes.size() + 1 != states.size()) return states.front();
  // The finite test comes first because clamp would let a NaN through.
  const double p = std::clamp(std::isfinite(progress) ? progress : 0.0, 0.0, 1.0);
  const double f = p * double(states.size() - 1);
  // The cap keeps the end inside the last change. With three states, progress 1 gives f = 2, k = 1
  // and q = 1, which is states[2]; progress 0.75 gives k = 1 and q = 0.5.
  const size_t k = std::min(size_t(f), states.size() - 2);
  const double q = f - double(k);
  const MotionState& a = states[k];
  const MotionState& b = states[k + 1];
  const MotionChange& c = changes[k];
  MotionState s;
  const double qp = Ease(c.pathStyle, q);
  if (c.pathType == MotionPathBezier && !c.controlPoints.empty()) {
    std::vector<OrvoPoint> points{{a.x, a.y}};
    points.insert(points.end(), c.controlPoints.begin(), c.controlPoints.end());
    points.push_back({b.x, b.y});
    const OrvoPoint at = Bezier(std::move(points), qp);
    s.x = at.x;
    s.y = at.y;
  } else {
    s.x = Mix(a.x, b.x, qp);
    s.y = Mix(a.y, b.y, qp);
  }
  s.zoom = Mix(a.zoom, b.zoom, Ease(c.zoomStyle, q));
  s.rotate = Mix(a.rotate, b.rotate, Ease(c.rotateStyle, q));
  return s;
}

bool ObjectMotion::IsStill() const {
  // An empty list counts as still, in line with At, which gives it the default state.
  return std::all_of(states.begin(), states.end(), [](const MotionState& s) { return s == MotionState{}; });
}

double ObjectMotion::MaxZoom() const {
  double z = 0;
  for (const MotionState& s : states) z = std::max(z, s.zoom);
  return z;
}

namespace {
// States are drawn through the 2D layer in single precision: a number past
// the float range would arrive there as an infinity.
bool FitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= double(FLT_MAX); }
}  // namespace

bool ObjectMotion::IsWellFormed() const {
  if (states.size() < 2 || changes.size() + 1 != states.size()) return false;
  if (synchronous < SynchronousTruncated || synchronous > SynchronousStretch) return false;
  for (const MotionState& s : states)
    if (!FitsFloat(s.x) || !FitsFloat(s.y) || !FitsFloat(s.rotate) || !FitsFloat(s.zoom) || s.zoom <= 0)
      return false;
  for (const MotionChange& c : changes) {
    if (!KnownStyle(c.pathStyle) || !KnownStyle(c.zoomStyle) || !KnownStyle(c.rotateStyle) ||
        !KnownStyle(c.effectStyle) || (c.pathType != MotionPathNormal && c.pathType != MotionPathBezier))
      return false;
    for (const OrvoPoint& p : c.controlPoints)
      if (!FitsFloat(p.x) || !FitsFloat(p.y)) return false;
  }
  return true;
}

int64_t ObjectMotion::StateTime(int state, int stateCount, int64_t span) {
  if (stateCount < 2 || state <= 0) return 0;
  if (state >= stateCount - 1) return span;
  // The inner states are spread evenly: with five states over 9000000, state 1 lies at 2250000.
  // The last state returned above as span itself, free of rounding.
  return int64_t(double(span) * state / (stateCount - 1));
}
