// Entrance transforms, probed on the ink they draw: the caption as the
// plain slide draws it, moved by what each member's description says it
// looks like on screen (turned about its centre, squeezed about a line,
// thrown by the travel to the frame's edge...).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "entrance_probe.h"

namespace {

using namespace entrance;

// Uneven ink, so its centre of mass tells a turn's direction.
const char16_t kCaption[] = u"Mw.";

// X' = a X + c Y + e, Y' = b X + d Y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // This map, then other.
  Affine Then(const Affine& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,       c * o.a + d * o.c,
            c * o.b + d * o.d, e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
  }
  Gdiplus::PointF Apply(Gdiplus::PointF p) const {
    return {static_cast<float>(a * p.X + c * p.Y + e), static_cast<float>(b * p.X + d * p.Y + f)};
  }
  // The bounds of a box's image (exact for quarter turns and scales).
  PixelBox Bound(const PixelBox& box) const {
    double l = 1e9, t = 1e9, r = -1e9, btm = -1e9;
    for (double X : {double(box.left), double(box.right)})
      for (double Y : {double(box.top), double(box.bottom)}) {
        const double x = a * X + c * Y + e, y = b * X + d * Y + f;
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), btm = std::max(btm, y);
      }
    return {static_cast<int>(std::lround(l)), static_cast<int>(std::lround(t)), static_cast<int>(std::lround(r)),
            static_cast<int>(std::lround(btm))};
  }
};

Affine Move(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
Affine ScaleAbout(double sx, double sy, double x0, double y0) { return {sx, 0, 0, sy, x0 - sx * x0, y0 - sy * y0}; }
// Quarter turns, clockwise on screen for positive ones.
Affine TurnAbout(int quarters, double x0, double y0) {
  const int k = ((quarters % 4) + 4) % 4;
  const double cs[4] = {1, 0, -1, 0}, sn[4] = {0, 1, 0, -1};
  const Affine r{cs[k], sn[k], -sn[k], cs[k], 0, 0};
  return Move(-x0, -y0).Then(r).Then(Move(x0, y0));
}

// The centre of mass of the ink (alpha over a transparent frame).
Gdiplus::PointF InkCentre(const TestFrame& frame) {
  double sum = 0, sx = 0, sy = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const double alpha = frame.at(x, y) >> 24;
      sum += alpha, sx += alpha * (x + 0.5), sy += alpha * (y + 0.5);
    }
  return sum > 0 ? Gdiplus::PointF(static_cast<float>(sx / sum), static_cast<float>(sy / sum)) : Gdiplus::PointF();
}

// The caption's slide box and the frame width, as a member sees them.
struct Geo {
  double x, y, w, h, W;
  double cx() const { return x + w / 2; }
  double cy() const { return y + h / 2; }
};

Geo GeoAt(const Scene& s, float p) {
  const texteffect::CaptionPlace place = Measure(kCaption, s);
  const Gdiplus::PointF at = place.EntranceSlide(s.direction, p);
  return {at.X, at.Y, place.w, place.h, place.W};
}

struct Case {
  uint32_t id;
  float p;
  std::function<Affine(const Geo&)> looks;  // from the slide drawing's ink
  TextDirection direction = TextDirection::None;
};

TEST(EntranceTransform, InkLandsWhereTheDescriptionPutsIt) {
  const Case cases[] = {
      // "Rotate Fade In": a counter-clockwise turn about the centre.
      {37, 0.25f, [](const Geo& g) { return TurnAbout(-1, g.cx(), g.cy()); }},
      {37, 0.5f, [](const Geo& g) { return TurnAbout(2, g.cx(), g.cy()); }},
      {37, 0.5f, [](const Geo& g) { return TurnAbout(2, g.cx(), g.cy()); }, TextDirection::Top},
      // "Compressing": (2 - p) w wide about the centre line.
      {38, 0.5f, [](const Geo& g) { return ScaleAbout(1.5, 1, g.cx(), 0); }},
      // "Shrink" and its fading twin: p w wide from the left edge.
      {30, 0.5f, [](const Geo& g) { return ScaleAbout(0.5, 1, g.x, 0); }},
      {31, 0.25f, [](const Geo& g) { return ScaleAbout(0.25, 1, g.x, 0); }},
      {30, 0.5f, [](const Geo& g) { return ScaleAbout(0.5, 1, g.x, 0); }, TextDirection::Bottom},
      // "Shrink Center" and its twin: p w wide about the centre line.
      {32, 0.5f, [](const Geo& g) { return ScaleAbout(0.5, 1, g.cx(), 0); }},
      {33, 0.75f, [](const Geo& g) { return ScaleAbout(0.75, 1, g.cx(), 0); }},
      // "Rotate Size In" and its twin: turned and p times the size about the centre.
      {35, 0.5f, [](const Geo& g) { return TurnAbout(2, g.cx(), g.cy()).Then(ScaleAbout(0.5, 0.5, g.cx(), g.cy())); }},
      {36, 0.75f,
       [](const Geo& g) { return TurnAbout(1, g.cx(), g.cy()).Then(ScaleAbout(0.75, 0.75, g.cx(), g.cy())); }},
      {35, 0.5f, [](const Geo& g) { return TurnAbout(2, g.cx(), g.cy()).Then(ScaleAbout(0.5, 0.5, g.cx(), g.cy())); },
       TextDirection::Left},
      // "Throw": a quarter turn, thrown right by the travel to the edge.
      {29, 0.25f, [](const Geo& g) { return TurnAbout(1, g.cx(), g.cy()).Then(Move(0.5 * (g.W - g.w - g.x), 0)); }},
      {29, 0.5f, [](const Geo& g) { return TurnAbout(1, g.cx(), g.cy()).Then(Move(g.W - g.w - g.x, 0)); }},
      // "Float": rises from a quarter width left and a height below.
      {34, 0.5f, [](const Geo& g) { return Move(-g.w / 4, g.h); }},
      {34, 0.75f, [](const Geo& g) { return Move(-g.w / 8, g.h / 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.id) + " at p " + std::to_string(c.p) + " direction " +
                 std::to_string(static_cast<int>(c.direction)));
    Scene s;
    s.fill = 0;  // any coverage leaves ink
    s.width = 400;
    s.height = 200;
    s.h = TextPosition::Center;
    s.v = TextPosition::Center;
    s.direction = c.direction;
    const int64_t t = static_cast<int64_t>(c.p * kDur);
    const TestFrame plain = Drawn(kSlideIn, kCaption, t, s);
    const Affine looks = c.looks(GeoAt(s, c.p));
    const PixelBox expected = looks.Bound(plain.Changed());
    const TestFrame drawn = Drawn(c.id, kCaption, t, s);
    const PixelBox box = drawn.Changed();
    ASSERT_FALSE(box.empty());
    const Gdiplus::PointF centre = InkCentre(drawn), expectedCentre = looks.Apply(InkCentre(plain));
    EXPECT_NEAR(centre.X, expectedCentre.X, 1.5);
    EXPECT_NEAR(centre.Y, expectedCentre.Y, 1.5);
    ExpectNear(box, expected, 2);
  }
}

// "Shear": each row moved left by 5 q times its distance from the frame's
// top edge.
TEST(EntranceTransform, ShearSlantsByTheDistanceFromTheTopEdge) {
  Scene s;
  s.width = 600;
  s.h = TextPosition::Custom;
  s.customX = 0.6;
  auto leftmost = [&](const TestFrame& f, int y) {
    for (int x = 0; x < f.width(); ++x)
      if (f.at(x, y) != s.fill) return x;
    return -1;
  };
  for (float p : {0.0f, 0.5f}) {
    const int64_t t = static_cast<int64_t>(p * kDur);
    const TestFrame plain = Drawn(kSlideIn, kCaption, t, s);
    const TestFrame sheared = Drawn(43, kCaption, t, s);
    int rows = 0;
    for (int y = 0; y < s.height; ++y) {
      const int from = leftmost(plain, y);
      if (from < 0) {
        EXPECT_EQ(leftmost(sheared, y), -1) << y;
        continue;
      }
      ++rows;
      // The caption's left edge is upright, so sheared it runs down to the
      // left: a row's leftmost ink is where the edge leaves the row.
      EXPECT_NEAR(leftmost(sheared, y), from - 5 * (1 - p) * (y + 1), 2) << p << " row " << y;
    }
    EXPECT_GT(rows, 10);
  }
}

// Members that divide by the progress draw nothing until it reaches 0.01;
// the fading ones, "Throw" and "Float" start invisible.
TEST(EntranceTransform, StartInvisible) {
  const TestFrame blank(Scene{}.width, Scene{}.height);
  for (uint32_t id : {29u, 30u, 31u, 32u, 33u, 34u, 35u, 36u, 37u, 38u}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Drawn(id, kCaption, 0).SameAs(blank));
  }
  for (uint32_t id : {30u, 32u, 35u}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Drawn(id, kCaption, kDur / 200).SameAs(blank));
    EXPECT_FALSE(Drawn(id, kCaption, kDur / 50).SameAs(blank));
  }
}

// At the end every member stands at its place, upright and whole.
TEST(EntranceTransform, EndAtRest) {
  Scene right;
  right.direction = TextDirection::Right;
  right.h = TextPosition::Far;
  right.v = TextPosition::Center;
  for (const Scene& s : {Scene{}, right}) {
    const TestFrame rest = Drawn(0, kCaption, 0, s);
    for (uint32_t id : {29u, 30u, 31u, 32u, 33u, 34u, 35u, 36u, 37u, 38u, 43u})
      EXPECT_TRUE(Drawn(id, kCaption, kDur, s).SameAs(rest)) << id;
  }
}

TEST(EntranceTransform, RampsIgnoreTheFontAlpha) {
  Scene s;
  s.fill = 0;
  s.color = 0x40FFFFFFu;
  struct Case {
    uint32_t id;
    int64_t t;
    int alpha;
  };
  const Case cases[] = {
      {31, kDur / 2, 127},
      {33, kDur, 255},
      {36, kDur, 255},
      {37, kDur / 2, 127},
      {38, kDur, 255},
      // "Throw" and "Float" ramp twice as fast and stay opaque from half-way.
      {29, kDur / 4, 127},
      {29, kDur / 2, 255},
      {34, kDur * 3 / 10, 153},
      {34, kDur * 3 / 4, 255},
      // The caption brush keeps the font's alpha.
      {30, kDur, 0x40},
      {32, kDur, 0x40},
      {35, kDur, 0x40},
      {43, kDur, 0x40},
  };
  for (const Case& c : cases) EXPECT_EQ(MaxAlpha(Drawn(c.id, kCaption, c.t, s)), c.alpha) << c.id << "@" << c.t;
}

// Both halves of "Throw" and "Float" meet half-way.
TEST(EntranceTransform, ThrowAndFloatAreContinuousHalfWay) {
  for (uint32_t id : {29u, 34u}) {
    const PixelBox before = Drawn(id, kCaption, kDur / 2 - 1).Changed();
    const PixelBox at = Drawn(id, kCaption, kDur / 2).Changed();
    SCOPED_TRACE(id);
    ExpectNear(before, at, 2);
  }
}

}  // namespace
