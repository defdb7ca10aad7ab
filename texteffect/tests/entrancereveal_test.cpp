// Entrance reveals, probed pixel by pixel: inside the member's clip shape
// the caption shows exactly as the plain slide draws it (with the same
// brush), outside it the frame keeps its fill.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "entrance_probe.h"

namespace {

using namespace entrance;

const char16_t kCaption[] = u"MWHMWH";

// The caption rectangle R at its slide position, and the progress.
struct R {
  float x, y, w, h, p;
  float q() const { return 1 - p; }
  float cx() const { return x + w / 2; }
  float cy() const { return y + h / 2; }
  bool Holds(double X, double Y) const { return X >= x && X <= x + w && Y >= y && Y <= y + h; }
};

using Shape = std::function<bool(const R&, double X, double Y)>;

bool InEllipse(double X, double Y, double cx, double cy, double rx, double ry) {
  if (rx <= 0 || ry <= 0) return false;
  const double u = (X - cx) / rx, v = (Y - cy) / ry;
  return u * u + v * v <= 1;
}

// In R's ellipse grown by 5 % on every side, between the two angles
// (degrees clockwise from +x, 270 straight up).
bool InPie(const R& r, double X, double Y, double start, double sweep) {
  if (!InEllipse(X, Y, r.cx(), r.cy(), 0.55 * r.w, 0.55 * r.h)) return false;
  double a = std::atan2(Y - r.cy(), X - r.cx()) * 180 / M_PI - start;
  a = std::fmod(std::fmod(a, 360.0) + 360.0, 360.0);
  return a <= sweep;
}

// R's corners grown by s of half its size.
bool InCorner(const R& r, double X, double Y, double s) {
  const double dx = s * r.w / 2, dy = s * r.h / 2;
  return r.Holds(X, Y) && (X <= r.x + dx || X >= r.x + r.w - dx) && (Y <= r.y + dy || Y >= r.y + r.h - dy);
}

struct Member {
  uint32_t id;
  bool ramp;  // alpha ramp, else the caption brush
  Shape shows;
};

const Member kMembers[] = {
    {11, true, [](const R& r, double X, double Y) { return r.Holds(X, Y) && Y >= r.y + r.h - r.h * r.p; }},
    {12, true, [](const R& r, double X, double Y) { return r.Holds(X, Y) && Y <= r.y + r.h * r.p; }},
    {13, true, [](const R& r, double X, double Y) { return r.Holds(X, Y) && X <= r.x + r.w * r.p; }},
    {14, true, [](const R& r, double X, double Y) { return r.Holds(X, Y) && X >= r.x + r.q() * r.w; }},
    {19, true,
     [](const R& r, double X, double Y) {
       const double slat = std::fmod(Y - r.y, r.h / 3);
       return r.Holds(X, Y) && slat <= r.p * r.h / 3;
     }},
    {20, true,
     [](const R& r, double X, double Y) {
       const double slat = std::fmod(X - r.x, r.w / 3);
       return r.Holds(X, Y) && slat <= r.p * r.w / 3;
     }},
    {21, false,
     [](const R& r, double X, double Y) {
       return std::fabs(X - r.cx()) <= r.p * r.w / 2 && std::fabs(Y - r.cy()) <= r.p * r.h / 2;
     }},
    {22, false,
     [](const R& r, double X, double Y) {
       const int band = static_cast<int>(std::floor((Y - r.y) / (r.h / 3)));
       return r.Holds(X, Y) && X >= r.x + (1 - r.p + band / 3.0) * r.w;
     }},
    {23, false,
     [](const R& r, double X, double Y) {
       const double q = r.q();
       const bool diamond = q > 0 && std::fabs(X - r.cx()) / (q * r.w) + std::fabs(Y - r.cy()) / (q * r.h) < 1;
       return r.Holds(X, Y) && !diamond;
     }},
    {24, false,
     [](const R& r, double X, double Y) {
       return r.Holds(X, Y) && (Y <= r.y + r.p * r.h / 2 || Y >= r.y + r.h - r.p * r.h / 2);
     }},
    {25, false, [](const R& r, double X, double Y) { return InCorner(r, X, Y, r.p); }},
    {26, false, [](const R& r, double X, double Y) { return r.Holds(X, Y) && !InCorner(r, X, Y, r.q()); }},
    {27, false,
     [](const R& r, double X, double Y) {
       return r.Holds(X, Y) && !InEllipse(X, Y, r.cx(), r.cy(), r.q() * r.w / 2, r.q() * r.h / 2);
     }},
    {28, false,
     [](const R& r, double X, double Y) { return InEllipse(X, Y, r.cx(), r.cy(), 0.6 * r.p * r.w, 0.6 * r.p * r.h); }},
    {39, false, [](const R& r, double X, double Y) { return InPie(r, X, Y, 270 - 180 * r.p, 360 * r.p); }},
    {40, true, [](const R& r, double X, double Y) { return InPie(r, X, Y, 270 - 180 * r.p, 360 * r.p); }},
    {41, false, [](const R& r, double X, double Y) { return InPie(r, X, Y, 270, 360 * r.p); }},
};

R CaptionAt(const Scene& s, float p) {
  const texteffect::CaptionPlace place = Measure(kCaption, s);
  const Gdiplus::PointF at = place.EntranceSlide(s.direction, p);
  return {at.X, at.Y, place.w, place.h, p};
}

enum class Side { Inside, Outside, Edge };

// A pixel is surely in or out of a shape when its centre and four points
// 1.5 pixels away agree: the shape's edge may be anti-aliased or snapped.
Side Classify(const std::function<bool(double, double)>& in, int px, int py) {
  const double cx = px + 0.5, cy = py + 0.5, d = 1.5;
  const bool c = in(cx, cy);
  for (auto [dx, dy] : {std::pair{-d, -d}, {d, -d}, {d, d}, {-d, d}})
    if (in(cx + dx, cy + dy) != c) return Side::Edge;
  return c ? Side::Inside : Side::Outside;
}

struct Probe {
  int wrong = 0;  // sure pixels that differ from the expectation
  int inked = 0;  // sure inside pixels where the caption has ink
  std::string first;
};

// Compares a drawing with the reference inside the shape and with the fill
// outside it.
Probe ProbeShape(const TestFrame& drawn, const TestFrame& reference, const Scene& s,
                 const std::function<bool(double, double)>& in) {
  Probe probe;
  for (int py = 0; py < drawn.height(); ++py)
    for (int px = 0; px < drawn.width(); ++px) {
      const Side side = Classify(in, px, py);
      if (side == Side::Edge) continue;
      const uint32_t expected = side == Side::Inside ? reference.at(px, py) : s.fill;
      if (side == Side::Inside && expected != s.fill) ++probe.inked;
      if (drawn.at(px, py) != expected && probe.wrong++ == 0)
        probe.first = std::to_string(px) + "," + std::to_string(py) + (side == Side::Inside ? " inside" : " outside");
    }
  return probe;
}

void ExpectRevealed(const Member& m, float p, const Scene& s) {
  SCOPED_TRACE("row " + std::to_string(m.id) + " at p " + std::to_string(p) + " direction " +
               std::to_string(static_cast<int>(s.direction)));
  const int64_t t = static_cast<int64_t>(p * kDur);
  const TestFrame drawn = Drawn(m.id, kCaption, t, s);
  const TestFrame reference = Drawn(m.ramp ? kFadeIn : kSlideIn, kCaption, t, s);
  const R r = CaptionAt(s, p);
  const Probe probe = ProbeShape(drawn, reference, s, [&](double X, double Y) { return m.shows(r, X, Y); });
  EXPECT_EQ(probe.wrong, 0) << "first at " << probe.first;
}

TEST(EntranceReveal, ShowsTheCaptionThroughItsShape) {
  for (const Member& m : kMembers)
    for (float p : {0.0f, 0.2f, 0.45f, 0.7f, 0.9f, 1.0f}) ExpectRevealed(m, p, {});
}

// Shape and caption slide in together.
TEST(EntranceReveal, ShapeFollowsTheSlide) {
  for (TextDirection d : {TextDirection::Left, TextDirection::Top, TextDirection::Right, TextDirection::Bottom}) {
    Scene s;
    s.direction = d;
    s.h = TextPosition::Center;
    s.v = TextPosition::Center;
    for (uint32_t id : {13u, 21u, 26u, 41u})
      for (const Member& m : kMembers)
        if (m.id == id) ExpectRevealed(m, 0.6f, s);
  }
}

// What the probes leave open: which ends show nothing, part or all.
TEST(EntranceReveal, Endpoints) {
  const TestFrame rest = Drawn(0, kCaption, 0);
  const TestFrame blank(rest.width(), rest.height());
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.id);
    // Nothing at the start but the corners outside "Ellipse In"'s ellipse.
    EXPECT_EQ(Drawn(m.id, kCaption, 0).SameAs(blank), m.id != 27);
    const TestFrame end = Drawn(m.id, kCaption, kDur);
    // At the end the whole caption, but for the bands of "Echelonment"
    // still on their way and the box's far corners, outside the pies'
    // ellipse ("Ellipse Out"'s, larger, takes in the caption's ink).
    const bool cut = m.id == 22 || m.id == 39 || m.id == 40 || m.id == 41;
    EXPECT_EQ(end.SameAs(rest), !cut);
  }
  // Before band k has started (p < k/3) it shows nothing.
  const texteffect::CaptionPlace place = Measure(kCaption);
  const texttest::PixelBox early = Drawn(22, kCaption, kDur / 4).Changed();
  ASSERT_FALSE(early.empty());
  EXPECT_LE(early.bottom, place.ay + place.h / 3 + 1);
}

TEST(EntranceReveal, AlphaRampRowsFadeWhateverTheFontAlpha) {
  Scene s;
  s.fill = 0;
  s.color = 0x40FFFFFFu;
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.id);
    EXPECT_EQ(MaxAlpha(Drawn(m.id, kCaption, kDur, s)), m.ramp ? 255 : 0x40);
    if (m.ramp) {
      EXPECT_NEAR(MaxAlpha(Drawn(m.id, kCaption, kDur * 6 / 10, s)), 153, 1);
    }
  }
}

// "CloseWise 2": a half-opaque sweep, then the caption at alpha 127 under
// a second, opaque sweep.
TEST(EntranceReveal, CloseWise2SweepsTwice) {
  Scene half;
  half.color = 0x7FFFFFFFu;
  const TestFrame under = Drawn(0, kCaption, 0, half);
  const TestFrame opaque = Drawn(0, kCaption, 0);
  const Scene s;

  const R first = CaptionAt(s, 0.3f);
  auto firstSweep = [&](double X, double Y) { return InPie(first, X, Y, 270, 720 * 0.3); };
  Probe probe = ProbeShape(Drawn(42, kCaption, kDur * 3 / 10), under, s, firstSweep);
  EXPECT_EQ(probe.wrong, 0) << probe.first;
  EXPECT_GT(probe.inked, 0);

  // Half-way the second sweep starts from nothing over the whole caption.
  EXPECT_TRUE(Drawn(42, kCaption, kDur / 2).SameAs(under));

  // Past it: opaque inside the sweep (where the caption's ink is solid),
  // the under layer outside.
  const TestFrame late = Drawn(42, kCaption, kDur * 8 / 10);
  const R second = CaptionAt(s, 0.8f);
  int wrong = 0, solid = 0;
  for (int py = 0; py < late.height(); ++py)
    for (int px = 0; px < late.width(); ++px) {
      const Side side = Classify([&](double X, double Y) { return InPie(second, X, Y, 270, 720 * 0.8 - 360); }, px, py);
      if (side == Side::Outside) wrong += late.at(px, py) != under.at(px, py);
      if (side == Side::Inside && opaque.at(px, py) == kWhite) {
        ++solid;
        wrong += late.at(px, py) != kWhite;
      }
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(solid, 0);
}

}  // namespace
