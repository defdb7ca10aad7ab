// Exits under a changing transform: the ink each draws lies where the
// caption at rest lands under the motion the member describes on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "exit_probe.h"

namespace {

using namespace exitprobe;

const char16_t kCaption[] = u"Turning caption";

// Where a point of the caption at rest lands on the frame at progress p;
// r is the caption's rectangle at rest, W the frame width.
struct Motion {
  CaptionRect r;
  float p, W;
  float q() const { return 1 - p; }
  float cx() const { return r.x + r.w / 2; }
  float cy() const { return r.y + r.h / 2; }
};
using Lands = Gdiplus::PointF (*)(const Motion& m, float X, float Y);

// Turned by `degrees` clockwise on the frame about (cx, cy).
Gdiplus::PointF Turned(float X, float Y, float cx, float cy, float degrees) {
  const double a = degrees * M_PI / 180;
  const double dx = X - cx, dy = Y - cy;
  return {static_cast<float>(cx + dx * std::cos(a) - dy * std::sin(a)),
          static_cast<float>(cy + dx * std::sin(a) + dy * std::cos(a))};
}

// The box of the caption's ink at rest carried by the motion (pixel
// centres mapped), as much of it as stays on the frame.
PixelBox Carried(const TestFrame& rest, const Motion& m, Lands lands) {
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  for (int y = 0; y < rest.height(); ++y)
    for (int x = 0; x < rest.width(); ++x) {
      if (rest.at(x, y) == texttest::kGrey) continue;
      const Gdiplus::PointF at = lands(m, x + 0.5f, y + 0.5f);
      if (at.X < 0 || at.Y < 0 || at.X > rest.width() || at.Y > rest.height()) continue;
      left = std::min(left, at.X);
      right = std::max(right, at.X);
      top = std::min(top, at.Y);
      bottom = std::max(bottom, at.Y);
    }
  return {static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)), static_cast<int>(std::ceil(right)),
          static_cast<int>(std::ceil(bottom))};
}

struct Case {
  uint32_t id;
  float p;
  Lands lands;
};

const Case kCases[] = {
    // Shear: each row left by 5 p times its depth in the frame.
    {100, 0.2f, [](const Motion& m, float X, float Y) { return Gdiplus::PointF(X - 5 * m.p * Y, Y); }},
    // Squeezed to the left edge, to the centre line, to the centre.
    {32, 0.5f, [](const Motion& m, float X, float Y) { return Gdiplus::PointF(m.r.x + m.q() * (X - m.r.x), Y); }},
    {33, 0.7f, [](const Motion& m, float X, float Y) { return Gdiplus::PointF(m.r.x + m.q() * (X - m.r.x), Y); }},
    {34, 0.5f, [](const Motion& m, float X, float Y) { return Gdiplus::PointF(m.cx() + m.q() * (X - m.cx()), Y); }},
    {35, 0.3f, [](const Motion& m, float X, float Y) { return Gdiplus::PointF(m.cx() + m.q() * (X - m.cx()), Y); }},
    {18, 0.5f,
     [](const Motion& m, float X, float Y) {
       return Gdiplus::PointF(m.cx() + m.q() * (X - m.cx()), m.cy() + m.q() * (Y - m.cy()));
     }},
    {19, 0.25f,
     [](const Motion& m, float X, float Y) {
       return Gdiplus::PointF(m.cx() + m.q() * (X - m.cx()), m.cy() + m.q() * (Y - m.cy()));
     }},
    // Stretched to (1 + p) times its width about its centre.
    {40, 0.5f, [](const Motion& m, float X, float Y) { return Gdiplus::PointF(m.cx() + (1 + m.p) * (X - m.cx()), Y); }},
    // Turned about its own centre, then shrunk toward its top-left corner.
    {37, 0.5f,
     [](const Motion& m, float X, float Y) {
       const Gdiplus::PointF t = Turned(X, Y, m.cx(), m.cy(), -360 * m.q());
       return Gdiplus::PointF(m.r.x + m.q() * (t.X - m.r.x), m.r.y + m.q() * (t.Y - m.r.y));
     }},
    {38, 0.3f,
     [](const Motion& m, float X, float Y) {
       const Gdiplus::PointF t = Turned(X, Y, m.cx(), m.cy(), -360 * m.q());
       return Gdiplus::PointF(m.r.x + m.q() * (t.X - m.r.x), m.r.y + m.q() * (t.Y - m.r.y));
     }},
    // Spin: half width about the centre line at the middle; just after,
    // full width with its top-left corner at the former centre, then
    // travelling right and up while it turns counter-clockwise.
    {55, 0.5f, [](const Motion& m, float X, float Y) { return Gdiplus::PointF(m.cx() + 0.5f * (X - m.cx()), Y); }},
    {55, 0.502f,
     [](const Motion& m, float X, float Y) {
       const float r = m.p - 0.5f;
       const float px = m.cx() + 2 * r * (m.W - m.r.w - m.cx()), py = m.cy() * (1 - r / 5);
       return Turned(px + X - m.r.x, py + Y - m.r.y, px, py, -180 * r);
     }},
    {55, 0.7f,
     [](const Motion& m, float X, float Y) {
       const float r = m.p - 0.5f;
       const float px = m.cx() + 2 * r * (m.W - m.r.w - m.cx()), py = m.cy() * (1 - r / 5);
       return Turned(px + X - m.r.x, py + Y - m.r.y, px, py, -180 * r);
     }},
    // Float: drifts down and left, then rises right turning about its corner.
    {36, 0.5f,
     [](const Motion& m, float X, float Y) { return Gdiplus::PointF(X - m.r.w / 4, Y + m.r.h); }},
    {36, 0.6f,
     [](const Motion& m, float X, float Y) {
       const float r = m.p - 0.5f;
       const float px = m.r.x - m.r.w / 4 + 2 * r * (m.W - m.r.w), py = (m.r.y + m.r.h) * (1 - 2 * r);
       return Turned(px + X - m.r.x, py + Y - m.r.y, px, py, -180 * r);
     }},
    // Throw: turned about its centre, moved right by the travel to the
    // frame's right edge (all of it at the middle, coming back after).
    {31, 0.25f,
     [](const Motion& m, float X, float Y) {
       const Gdiplus::PointF t = Turned(X, Y, m.cx(), m.cy(), 45);
       return Gdiplus::PointF(t.X + 0.5f * (m.W - m.r.w - m.r.x), t.Y);
     }},
    {31, 0.5f,
     [](const Motion& m, float X, float Y) {
       const Gdiplus::PointF t = Turned(X, Y, m.cx(), m.cy(), 90);
       return Gdiplus::PointF(t.X + m.W - m.r.w - m.r.x, t.Y);
     }},
    {31, 0.75f,
     [](const Motion& m, float X, float Y) {
       const Gdiplus::PointF t = Turned(X, Y, m.cx(), m.cy(), 90);
       return Gdiplus::PointF(t.X + 0.5f * (m.W - m.r.w - m.r.x), t.Y);
     }},
};

TEST(TransformExits, InkLandsWhereTheMotionCarriesIt) {
  for (Look look : {Look{}, Look{TextDirection::None, TextPosition::Center, TextPosition::Center}}) {
    const TestFrame rest = Slid(kCaption, 0, look);
    for (const Case& c : kCases) {
      SCOPED_TRACE("id " + std::to_string(c.id) + " at p " + std::to_string(c.p));
      const PixelBox expected = Carried(rest, {RectAt(kCaption, 0, look), c.p, kW}, c.lands);
      const PixelBox seen = Drawn(c.id, kCaption, std::lround(c.p * kDur), look).Changed();
      ASSERT_FALSE(seen.empty());
      EXPECT_NEAR(seen.left, expected.left, 2);
      EXPECT_NEAR(seen.right, expected.right, 2);
      EXPECT_NEAR(seen.top, expected.top, 2);
      EXPECT_NEAR(seen.bottom, expected.bottom, 2);
    }
  }
}

// The transform plays about the slide position: with an edge named the
// squeezed caption travels with it.
TEST(TransformExits, TransformRidesOnTheSlide) {
  Look look;
  look.direction = TextDirection::Bottom;
  const float p = 0.5f;
  const CaptionRect at = RectAt(kCaption, p, look);
  const PixelBox rest = Slid(kCaption, 0).Changed();
  const PixelBox seen = Drawn(34, kCaption, std::lround(p * kDur), look).Changed();
  ASSERT_FALSE(seen.empty());
  EXPECT_NEAR(seen.top, rest.top + (at.y - RectAt(kCaption, 0).y), 1.01);
}

// At the start every member shows the caption at rest, upright and whole,
// the faded, floating and thrown ones at 255 whatever the font's alpha.
TEST(TransformExits, WholeAtTheStart) {
  const TestFrame rest = Slid(kCaption, 0);
  for (uint32_t id : {100u, 32u, 33u, 34u, 35u, 18u, 19u, 40u, 37u, 38u, 55u, 36u, 31u})
    EXPECT_TRUE(Drawn(id, kCaption, 0).SameAs(rest)) << id;
  for (uint32_t id : {100u, 33u, 35u, 19u, 40u, 38u, 55u, 36u, 31u}) EXPECT_EQ(AlphaDrawn(id, 0), 255) << id;
  for (uint32_t id : {32u, 34u, 18u, 37u}) EXPECT_EQ(AlphaDrawn(id, 0), 0x40) << id;
  // Float and Throw stay opaque up to the middle, then fade to nothing.
  for (uint32_t id : {36u, 31u}) {
    EXPECT_EQ(AlphaDrawn(id, kDur / 2 - 1), 255) << id;
    EXPECT_NEAR(AlphaDrawn(id, kDur * 3 / 4), 127, 1) << id;
  }
}

// At the end the faded members are invisible; the squeezes keep a sliver
// near the frame's origin once their scale is under 0.01, and the turning
// shrinks draw nothing then.
TEST(TransformExits, TheLastSliver) {
  for (uint32_t id : {100u, 33u, 35u, 19u, 40u, 38u, 55u, 36u, 31u})
    EXPECT_TRUE(Drawn(id, kCaption, kDur).Changed().empty()) << id;
  const int64_t late = kDur * 995 / 1000;
  for (uint32_t id : {37u, 38u}) EXPECT_TRUE(Drawn(id, kCaption, late).Changed().empty()) << id;
  for (uint32_t id : {32u, 34u, 18u})
    for (int64_t t : {late, kDur}) {
      const PixelBox sliver = Drawn(id, kCaption, t).Changed();
      if (!sliver.empty()) {
        EXPECT_LE(sliver.right, 3) << id;
      }
    }
}

}  // namespace
