// Path and spin exits: where each puts the caption along its path, with
// which font and brush, and the bounce's sinking window.
#include <gtest/gtest.h>

#include <cmath>

#include "exit_point_probe.h"

namespace {

using namespace exitprobe;

const char16_t kCaption[] = u"Path caption";
constexpr int kItalic = 2, kBold = 1;

// The italic members draw with the face italic alone, whatever the
// record's style, at a point along their path from the rest corner (20, 20).
TEST(PathSpinExits, ItalicMembersFollowTheirPaths) {
  const float h = MeasureAt(kCaption, kSize, kItalic).h;
  struct Case {
    uint32_t id;
    int64_t t;
    float x, y;
    uint32_t argb;
  };
  const float p25 = 0.25f * -0.75f * 640 / 3, p50 = 0.5f * -0.5f * 640 / 3;
  const Case cases[] = {
      {50, 250, 175, 20, 0x80FFFFFFu},  // 20 + 620 p, the caption brush
      {50, 500, 330, 20, 0x80FFFFFFu},
      {50, 750, 485, 20, 0x80FFFFFFu},
      {51, 250, 20 + p25, 20 + (460 - h) * 0.25f, kWhite},  // left by 40 and down, opaque
      {51, 500, 20 + p50, 20 + (460 - h) * 0.5f, kWhite},
      {51, 1000, 20, 480 - h, kWhite},  // back at x and its bottom on the frame's edge
      {52, 250, 20 + p25, 20 + (460 - h) * 0.25f, 0xBFFFFFFFu},
      {52, 500, 20 + p50, 20 + (460 - h) * 0.5f, 0x7FFFFFFFu},
      {53, 250, -95, 20, kWhite},  // a quarter turn left of the rest point, radius 115
      {53, 750, 365, 20, kWhite},  // three quarters: right, radius 345
      {54, 250, -95, 20, 0xBFFFFFFFu},
      {54, 750, 365, 20, 0x3FFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " at " << c.t);
    Look look;
    look.color = 0x80FFFFFFu;
    ExpectSameBox(DrawnStyled(c.id, kCaption, c.t, kBold, look), AtPoint(kCaption, {c.x, c.y}, kSize, c.argb, kItalic));
    look.fill = 0;
    EXPECT_EQ(MaxAlpha(DrawnStyled(c.id, kCaption, c.t, kBold, look)), static_cast<int>(c.argb >> 24));
  }
  // At half time the spiral has the caption straight above its rest point,
  // off the frame.
  EXPECT_TRUE(Drawn(53, kCaption, 500).Changed().empty());
}

// The caption falls two heights, bouncing to h/4 and h/8 as it drifts
// right by h x p; at half time it stands on the floor line.
TEST(PathSpinExits, BounceFallsAndBouncesTwice) {
  constexpr int64_t kTwelfths = 1200;  // twelfths of the phase fall on whole times
  const texteffect::CaptionPlace place = Measure(kCaption);
  const float h = place.h;
  struct Case {
    int64_t t;
    float drift, lift;  // in text heights: x + drift x h, y + 2h - lift x h
  };
  const Case cases[] = {
      {0, 0, 2},                     // at rest
      {200, 1.0f / 6, 0},            // first touch of the floor
      {300, 0.25f, 0.25f},           // top of the first bounce
      {400, 1.0f / 3, 0},            // second touch
      {500, 5.0f / 12, 0.125f},      // top of the second bounce
      {599, 599.0f / 1200, 0.001f},  // almost down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    TestFrame drawn(kW, kH);
    ASSERT_EQ(Draw(drawn, 20, kCaption, c.t, {}, kTwelfths), 1);
    ExpectSameBox(drawn, AtPoint(kCaption, {20 + c.drift * h, 20 + 2 * h - c.lift * h}, kSize, kWhite));
  }
}

// From half time the caption sinks behind the floor line: a window from
// the line down whose height closes from h to 0 at three quarters while
// the caption moves down through it.
TEST(PathSpinExits, BounceSinksBehindTheFloor) {
  const texteffect::CaptionPlace place = Measure(kCaption);
  const float w = place.w, h = place.h;
  const float x = 20 + h, floor = 20 + 2 * h;
  for (float p : {0.5f, 0.55f, 0.625f}) {
    SCOPED_TRACE(p);
    const float bottom = floor + h * (2 - 2 * p);
    const TestFrame drawn = Drawn(20, kCaption, static_cast<int64_t>(p * kDur));
    const TestFrame sunk = AtPoint(kCaption, {x, floor + (2 * p - 1) * h}, kSize, kWhite);
    int seen = 0;
    for (int py = 0; py < kH; ++py)
      for (int px = 0; px < kW; ++px) {
        const float cx = px + 0.5f, cy = py + 0.5f;
        const bool inside = cx > x + 1.5f && cx < x + w - 1.5f && cy > floor + 1.5f && cy < bottom - 1.5f;
        const bool outside = cx < x - 1.5f || cx > x + w + 1.5f || cy < floor - 1.5f || cy > bottom + 1.5f;
        if (inside) {
          ASSERT_EQ(drawn.at(px, py), sunk.at(px, py)) << px << "," << py;
          seen += sunk.at(px, py) != texttest::kGrey;
        } else if (outside) {
          ASSERT_EQ(drawn.at(px, py), texttest::kGrey) << px << "," << py;
        }
      }
    EXPECT_GT(seen, 50);
  }
  for (int64_t t : {int64_t{750}, int64_t{900}, kDur}) EXPECT_TRUE(Drawn(20, kCaption, t).Changed().empty()) << t;
}

// One full turn counter-clockwise about the box's centre while it fades: at
// a quarter the ink stands on end about the centre, at half it is upside
// down in the rest box.
TEST(PathSpinExits, RotateFadeOutTurnsAboutTheCentre) {
  const Look centred{TextDirection::None, TextPosition::Center, TextPosition::Center};
  const texteffect::CaptionPlace place = Measure(kCaption, centred);
  const PixelBox rest = Slid(kCaption, 0, centred).Changed();
  const float cx = place.ax + place.w / 2, cy = place.ay + place.h / 2;
  const PixelBox quarter = Drawn(39, kCaption, 250, centred).Changed();
  ASSERT_FALSE(quarter.empty());
  // The rest ink's box turned by -90 degrees about the centre.
  EXPECT_NEAR(quarter.left, cx - (cy - rest.top), 2);
  EXPECT_NEAR(quarter.right, cx + (rest.bottom - cy), 2);
  EXPECT_NEAR(quarter.top, cy - (rest.right - cx), 2);
  EXPECT_NEAR(quarter.bottom, cy + (cx - rest.left), 2);
  const PixelBox half = Drawn(39, kCaption, 500, centred).Changed();
  EXPECT_NEAR(half.left, 2 * cx - rest.right, 2);
  EXPECT_NEAR(half.right, 2 * cx - rest.left, 2);
  EXPECT_NEAR(half.top, 2 * cy - rest.bottom, 2);
  EXPECT_NEAR(half.bottom, 2 * cy - rest.top, 2);
  // At the start and the end it is the caption at rest, fading from 255
  // to nothing; the record's own alpha is not used.
  EXPECT_TRUE(Drawn(39, kCaption, 0).SameAs(Slid(kCaption, 0)));
  EXPECT_TRUE(Drawn(39, kCaption, kDur).Changed().empty());
  EXPECT_EQ(AlphaDrawn(39, 250), 191);
  EXPECT_EQ(AlphaDrawn(39, 500), 127);
}

// The bounce keeps the caption font and brush: a bold record stays bold.
TEST(PathSpinExits, BounceKeepsTheRecordsFont) {
  Look look;
  look.color = 0x80FFFFFFu;
  EXPECT_TRUE(DrawnStyled(20, kCaption, 0, kBold, look).SameAs(AtPoint(kCaption, {20, 20}, kSize, look.color, kBold)));
}

// Without a duration there is no progress to divide: nothing is drawn,
// the turning member included.
TEST(PathSpinExits, NoDurationDrawsNothing) { ExpectNothingWithoutDuration({20, 39, 50, 51, 52, 53, 54}); }

}  // namespace
