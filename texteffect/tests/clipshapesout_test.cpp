// Exits through a shrinking clip: at characteristic times each shows the
// caption exactly where its shape says, nothing elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "exit_probe.h"

namespace {

using namespace exitprobe;

const char16_t kCaption[] = u"Concealed caption";

// What a point of the caption's rectangle shows.
enum class Show { Nothing, Full, Half, Faded };

bool InR(float u, float v) { return u >= 0 && u <= 1 && v >= 0 && v <= 1; }

// In one of the four corner boxes of c times R's size.
bool InCorner(float u, float v, float c) { return InR(u, v) && (u < c || u > 1 - c) && (v < c || v > 1 - c); }

// Inside the ellipse about R's centre of `radius` times R's size each way.
bool InEllipse(float u, float v, float radius) {
  const float du = (u - 0.5f) / radius, dv = (v - 0.5f) / radius;
  return du * du + dv * dv < 1;
}

// Inside the pie of the ellipse of 1.1 times R's size from `start` over
// `sweep` degrees, clockwise on the frame; `aspect` is R's height / width.
bool InPie(float u, float v, float aspect, float start, float sweep) {
  if (!InEllipse(u, v, 0.55f)) return false;
  if (sweep >= 360) return true;
  const float angle = std::atan2((v - 0.5f) * aspect, u - 0.5f) * 180.0f / static_cast<float>(M_PI);
  return std::fmod(angle - start + 720.0f, 360.0f) <= sweep;
}

Show Seen(bool shown) { return shown ? Show::Full : Show::Nothing; }

struct Case {
  uint32_t id;
  float p;
  Show (*shows)(float u, float v, float p, float aspect);
};

const Case kCases[] = {
    {11, 0.5f, [](float u, float v, float, float) { return Seen(InR(u, v) && v < 0.5f); }},
    {12, 0.5f, [](float u, float v, float, float) { return Seen(InR(u, v) && v > 0.5f); }},
    {13, 0.3f, [](float u, float v, float, float) { return Seen(InR(u, v) && u < 0.7f); }},
    {14, 0.3f, [](float u, float v, float, float) { return Seen(InR(u, v) && u > 0.3f); }},
    {21, 0.4f, [](float u, float v, float, float) { return Seen(InR(u, v) && std::fmod(3 * v, 1.0f) < 0.6f); }},
    {22, 0.4f, [](float u, float v, float, float) { return Seen(InR(u, v) && std::fmod(3 * u, 1.0f) < 0.6f); }},
    {23, 0.5f, [](float u, float v, float, float) { return Seen(std::fabs(u - 0.5f) < 0.25f && std::fabs(v - 0.5f) < 0.25f); }},
    // From the start the lower bands are a third and two thirds wiped.
    {24, 0, [](float u, float v, float p, float) { return Seen(InR(u, v) && u > p + std::floor(3 * v) / 3); }},
    {24, 0.2f, [](float u, float v, float p, float) { return Seen(InR(u, v) && u > p + std::floor(3 * v) / 3); }},
    {24, 0.8f, [](float u, float v, float p, float) { return Seen(InR(u, v) && u > p + std::floor(3 * v) / 3); }},
    {25, 0.4f, [](float u, float v, float, float) { return Seen(std::fabs(u - 0.5f) + std::fabs(v - 0.5f) < 0.6f); }},
    {26, 0.4f, [](float u, float v, float, float) { return Seen(InR(u, v) && (v < 0.3f || v > 0.7f)); }},
    {27, 0.5f, [](float u, float v, float, float) { return Seen(InR(u, v) && !InCorner(u, v, 0.25f)); }},
    {28, 0.5f, [](float u, float v, float, float) { return Seen(InCorner(u, v, 0.25f)); }},
    // Ellipse In cuts R's corners from the start.
    {29, 0, [](float u, float v, float, float) { return Seen(InEllipse(u, v, 0.6f)); }},
    {29, 0.5f, [](float u, float v, float, float) { return Seen(InEllipse(u, v, 0.3f)); }},
    {30, 0.5f, [](float u, float v, float, float) { return Seen(InR(u, v) && !InEllipse(u, v, 0.3f)); }},
    {30, 1, [](float u, float v, float, float) { return Seen(InR(u, v) && !InEllipse(u, v, 0.6f)); }},
    {41, 0.25f, [](float u, float v, float, float a) { return Seen(!InPie(u, v, a, 225, 90)); }},
    {41, 1, [](float u, float v, float, float a) { return Seen(!InPie(u, v, a, 90, 360)); }},
    {42, 0.25f, [](float u, float v, float, float a) { return InPie(u, v, a, 225, 90) ? Show::Nothing : Show::Faded; }},
    {43, 0.25f, [](float u, float v, float, float a) { return Seen(!InPie(u, v, a, 270, 90)); }},
    {43, 0.75f, [](float u, float v, float, float a) { return Seen(!InPie(u, v, a, 270, 270)); }},
    // The first sweep turns the caption half transparent, the second
    // wipes it; at the middle the whole caption is half transparent.
    {44, 0.25f, [](float u, float v, float, float a) { return InPie(u, v, a, 270, 180) ? Show::Half : Show::Full; }},
    {44, 0.5f, [](float, float, float, float) { return Show::Half; }},
    {44, 0.75f, [](float u, float v, float, float a) { return InPie(u, v, a, 270, 180) ? Show::Nothing : Show::Half; }},
    {44, 1, [](float u, float v, float, float a) { return InPie(u, v, a, 270, 360) ? Show::Nothing : Show::Half; }},
};

// Draws a case with the phase's look and checks every clear pixel against
// the caption as the slide alone puts it (whole, half transparent, faded).
void ExpectCase(const Case& c, const Look& look) {
  SCOPED_TRACE("id " + std::to_string(c.id) + " at p " + std::to_string(c.p));
  const int64_t t = std::lround(c.p * kDur);
  const TestFrame drawn = Drawn(c.id, kCaption, t, look);
  const TestFrame blank(kW, kH);
  const TestFrame full = Slid(kCaption, t, look);
  Look half = look;
  half.color = kHalfWhite;
  Look faded = look;
  faded.color = texteffect::AlphaRamp(kWhite, 1 - c.p);
  const TestFrame halfFrame = Slid(kCaption, t, half);
  const TestFrame fadedFrame = Slid(kCaption, t, faded);
  const TestFrame* frames[] = {&blank, &full, &halfFrame, &fadedFrame};
  const CaptionRect r = RectAt(kCaption, c.p, look);
  ExpectShows(
      drawn, r,
      [&](float u, float v) { return frames[static_cast<int>(c.shows(u, v, c.p, r.h / r.w))]; },
      {&full, &halfFrame});
}

TEST(ClipShapeExits, ShowTheCaptionThroughTheirShape) {
  for (const Case& c : kCases) ExpectCase(c, {});
}

// The shape rides on the caption as the exit slide carries it out.
TEST(ClipShapeExits, ShapeFollowsTheSlide) {
  for (TextDirection d : {TextDirection::Right, TextDirection::Top}) {
    Look look;
    look.direction = d;
    look.h = TextPosition::Center;
    look.v = TextPosition::Center;
    for (const Case& c : {kCases[6], kCases[10], kCases[23]}) ExpectCase(c, look);
  }
}

// At the start every member but Cascade and Ellipse In shows the whole
// caption at rest; at the end only the pies' and Ellipse Out's corners
// remain (tested above), every other member shows nothing.
TEST(ClipShapeExits, WholeAtTheStartGoneAtTheEnd) {
  const TestFrame rest = Slid(kCaption, 0);
  for (uint32_t id : {11u, 12u, 13u, 14u, 21u, 22u, 23u, 25u, 26u, 27u, 28u, 30u, 41u, 42u, 43u, 44u})
    EXPECT_TRUE(Drawn(id, kCaption, 0).SameAs(rest)) << id;
  for (uint32_t id : {11u, 12u, 13u, 14u, 21u, 22u, 23u, 24u, 25u, 26u, 27u, 28u, 29u, 42u})
    EXPECT_TRUE(Drawn(id, kCaption, kDur).Changed().empty()) << id;
}

// The faded brush and CloseWise's full brush: from 255 whatever the font's
// own alpha for the fan; the font's alpha kept for CloseWise.
TEST(ClipShapeExits, FadedBrushIgnoresTheFontAlpha) {
  EXPECT_EQ(AlphaDrawn(42, 0), 255);
  EXPECT_NEAR(AlphaDrawn(42, kDur / 2), 127, 1);
  EXPECT_EQ(AlphaDrawn(44, 0), 0x40);
  EXPECT_EQ(AlphaDrawn(44, kDur / 2), 127);
}

}  // namespace
