// Clock wipes and fans over 480 x 270 coordinate-coded frames. Pie edges
// are rasterised by the drawing layer, so the pictures are probed at points
// well inside or outside each sector, given by angle (degrees, clockwise
// from 3 o'clock) and distance from the centre of the circle.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "render_checks.h"

namespace {

constexpr int kW = 480, kH = 270;
constexpr int64_t kHalf = kTestDuration / 2, kQuarter = kTestDuration / 4;

int Channel(uint32_t v, int shift) { return static_cast<int>(v >> shift & 0xFF); }

// What a pixel shows: A, B or the opaque half-and-half mix of the two.
enum Shows { kA, kB, kMix };

bool PixelShows(Shows kind, uint32_t out, uint32_t a, uint32_t b) {
  switch (kind) {
    case kA: return out == a;
    case kB: return out == b;
    default:
      for (int shift : {0, 8, 16})
        if (std::abs(Channel(out, shift) - (Channel(a, shift) + Channel(b, shift)) / 2) > 2) return false;
      return Channel(out, 24) == 255;
  }
}

struct Probe {
  double angle, distance;
  Shows shows;
};

struct ClockCase {
  int32_t id;
  int64_t position;
  double cx, cy;  // the centre of the circle
  std::vector<Probe> probes;
};

void CheckProbes(const ClockCase& c) {
  TestFrame a = CoordinateFrame(kW, kH), b = CodedB(kW, kH), out(kW, kH);
  ASSERT_TRUE(RenderRow(c.id, a, b, out, c.position)) << c.id;
  for (const Probe& probe : c.probes) {
    const double r = probe.angle * M_PI / 180;
    const int x = static_cast<int>(std::lround(c.cx + probe.distance * std::cos(r)));
    const int y = static_cast<int>(std::lround(c.cy + probe.distance * std::sin(r)));
    ASSERT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << c.id << " probe off the frame";
    EXPECT_TRUE(PixelShows(probe.shows, out.at(x, y), a.at(x, y), b.at(x, y)))
        << "id " << c.id << " at " << c.position << ": angle " << probe.angle << ", distance " << probe.distance
        << " should show " << probe.shows << ", is " << std::hex << out.at(x, y);
  }
}

constexpr double kCx = kW / 2.0, kCy = kH / 2.0;

TEST(ClockWipes, SectorsOpenFromTheirHands) {
  const ClockCase cases[] = {
      // One hand a quarter of the way round: the upper right, or left.
      {284, kQuarter, kCx, kCy, {{-80, 100, kB}, {-10, 200, kB}, {-100, 100, kA}, {10, 100, kA}, {120, 100, kA}}},
      {285, kQuarter, kCx, kCy, {{-100, 100, kB}, {-170, 200, kB}, {-80, 100, kA}, {170, 100, kA}}},
      // Two hands from 12 and 6 o'clock, 45 degrees round.
      {286, kQuarter, kCx, kCy, {{-67.5, 100, kB}, {112.5, 100, kB}, {-22.5, 100, kA}, {157.5, 100, kA}, {-135, 100, kA}}},
      {287, kQuarter, kCx, kCy, {{-112.5, 100, kB}, {67.5, 100, kB}, {-67.5, 100, kA}, {22.5, 100, kA}, {-45, 100, kA}}},
      // Four hands half way through their quarters.
      {288, kHalf, kCx, kCy,
       {{-67.5, 100, kB}, {-22.5, 100, kA}, {22.5, 100, kB}, {67.5, 100, kA}, {112.5, 100, kB}, {-157.5, 100, kB},
        {-112.5, 100, kA}}},
      {289, kHalf, kCx, kCy, {{-112.5, 100, kB}, {-67.5, 100, kA}, {67.5, 100, kB}, {22.5, 100, kA}}},
      // Clock-out: a hand in a circle of 183 that grows to 366 from the middle.
      {292, kQuarter, kCx, kCy, {{0, 60, kB}, {45, 80, kB}, {-45, 80, kB}, {180, 60, kA}, {0, 110, kA}}},
      {292, 3 * kQuarter, kCx, kCy, {{0, 170, kB}, {-160, 170, kB}, {90, 130, kB}, {0, 195, kA}, {180, 195, kA}}},
      {293, kQuarter, kCx, kCy, {{180, 60, kB}, {-135, 80, kB}, {0, 60, kA}}},
      // Split wedges about 12 (294) and 6 o'clock (295).
      {294, kHalf, kCx, kCy, {{-90, 100, kB}, {-170, 200, kB}, {-10, 200, kB}, {90, 100, kA}, {170, 200, kA}}},
      {294, kQuarter, kCx, kCy, {{-90, 100, kB}, {-60, 100, kB}, {-120, 100, kB}, {-30, 100, kA}, {-150, 100, kA}}},
      {295, kHalf, kCx, kCy, {{90, 100, kB}, {10, 200, kB}, {-90, 100, kA}}},
      {295, kQuarter, kCx, kCy, {{90, 100, kB}, {60, 100, kB}, {30, 100, kA}, {150, 100, kA}}},
      {296, kQuarter, kCx, kCy, {{-90, 60, kB}, {-170, 80, kB}, {-10, 80, kB}, {90, 60, kA}, {-90, 110, kA}}},
      {297, kQuarter, kCx, kCy, {{90, 60, kB}, {170, 80, kB}, {-90, 60, kA}, {90, 110, kA}}},
      {296, 3 * kQuarter, kCx, kCy, {{90, 120, kB}, {0, 170, kB}, {0, 195, kA}}},
  };
  for (const ClockCase& c : cases) CheckProbes(c);
}

TEST(ClockWipes, TheClockOutWipesEndOnBAtEverySize) {
  // The circle's growth falls a pixel short of the diagonal at these sizes.
  for (const auto& [w, h] : {std::pair{96, 54}, std::pair{720, 576}}) {
    TestFrame a = CoordinateFrame(w, h), b = PictureB(w, h), out(w, h);
    for (int32_t id : {292, 293, 296, 297}) {
      ASSERT_TRUE(RenderRow(id, a, b, out, kTestDuration)) << id;
      EXPECT_EQ(out.Pixels(), b.Pixels()) << id << " at " << w << " x " << h;
    }
  }
}

TEST(ClockWipes, EightHandsSweepTheirEighths) {
  // At the middle each of the eight sectors is half open: clockwise from
  // -90, -45, 0, ... for 290, counter-clockwise for 291.
  for (int32_t id : {290, 291}) {
    const double turn = id == 290 ? 1 : -1;
    ClockCase c{id, kHalf, kCx, kCy, {}};
    for (int k = 0; k < 8; ++k) {
      const double hand = k * 45.0 - 90;
      c.probes.push_back({hand + turn * 11.25, 120, kB});
      c.probes.push_back({hand + turn * 33.75, 120, kA});
    }
    CheckProbes(c);
  }
}

TEST(Fans, WedgesOpenAndCloseAboutTheEdgeMiddle) {
  const ClockCase cases[] = {
      // Half-angle 45 about straight up from (240, 270).
      {308, kHalf, kCx, kH, {{-90, 100, kB}, {-60, 200, kB}, {-120, 200, kB}, {-30, 100, kA}, {-150, 100, kA}}},
      {309, kHalf, kCx, kH, {{-90, 100, kA}, {-60, 200, kA}, {-30, 100, kB}, {-150, 100, kB}}},
      // 308 at a quarter: 22.5 degrees; 309 at a quarter: 67.5.
      {308, kQuarter, kCx, kH, {{-90, 150, kB}, {-75, 150, kB}, {-60, 150, kA}}},
      {309, kQuarter, kCx, kH, {{-90, 150, kA}, {-30, 150, kA}, {-15, 150, kB}}},
      // About straight down from (240, 0).
      {310, kQuarter, kCx, 0, {{90, 100, kA}, {30, 100, kA}, {150, 100, kA}, {10, 100, kB}, {170, 100, kB}}},
      {311, kQuarter, kCx, 0, {{90, 100, kB}, {80, 200, kB}, {60, 100, kA}, {120, 100, kA}}},
  };
  for (const ClockCase& c : cases) CheckProbes(c);
}

TEST(Fans, TwoPassFansMixTheFramesAtHalfOpacity) {
  const ClockCase cases[] = {
      // 314 closes: A in the wedge, the mix outside; 315 opens: the mix in
      // the wedge, A (then B) outside.
      {314, kQuarter, kCx, 0, {{90, 100, kA}, {20, 100, kMix}, {160, 100, kMix}}},
      {315, kQuarter, kCx, 0, {{90, 100, kMix}, {20, 100, kA}, {160, 100, kA}}},
      {315, 3 * kQuarter, kCx, 0, {{90, 100, kMix}, {20, 100, kB}}},
      // The bottom pivot draws the same way about (240, 270).
      {312, kQuarter, kCx, kH, {{-90, 100, kA}, {-20, 100, kMix}, {-160, 100, kMix}}},
      {313, kQuarter, kCx, kH, {{-90, 100, kMix}, {-20, 100, kA}, {-160, 100, kA}}},
      {313, 3 * kQuarter, kCx, kH, {{-90, 100, kMix}, {-20, 100, kB}}},
  };
  for (const ClockCase& c : cases) CheckProbes(c);

  // Whole frames, every pixel opaque: A at the start, the mix at the middle,
  // B at the end.
  const struct {
    int32_t id;
    int64_t position;
    Shows shows;
  } frames[] = {{314, 0, kA}, {314, kHalf, kMix}, {315, kHalf, kMix}, {314, kTestDuration, kB},
                {312, 0, kA},  {312, kHalf, kMix}, {312, kTestDuration, kB},
                {313, 0, kA},  {313, kHalf, kMix}, {313, kTestDuration, kB}};
  for (const auto& f : frames) {
    TestFrame a = CoordinateFrame(kW, kH), b = CodedB(kW, kH), out(kW, kH);
    ASSERT_TRUE(RenderRow(f.id, a, b, out, f.position)) << f.id;
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) wrong += !PixelShows(f.shows, out.at(x, y), a.at(x, y), b.at(x, y));
    EXPECT_EQ(wrong, 0) << "id " << f.id << " at " << f.position;
  }
}

TEST(ClockWipes, ContactSheet) {
  std::vector<int32_t> ids = BuiltRows(284, 297);
  for (int32_t id : BuiltRows(308, 315)) ids.push_back(id);
  WriteContactSheet("transitions-clockwipes.png", ids);
}

}  // namespace
