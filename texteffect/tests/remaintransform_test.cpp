// Remain members that turn the caption, echo it in translucent copies or
// sweep a dimming boundary across it, checked against pictures composed by
// hand from the caption's draws.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "remain_probe.h"

namespace {

using namespace remaintest;
using texttest::TestFrame;

constexpr uint32_t kCircle = 22, kRotate = 23, kFadeRotate = 24, kBlocked = 25, kBlocked2 = 26, kBlocked3 = 27,
                   kMotion = 28, kBlur = 29, kShadowed = 30, kEngraved = 31, kFade = 32;
constexpr uint32_t kColor = 0x80FFFFFFu;  // a quarter of its alpha: 32
constexpr uint32_t kDimmed = 0x7F7F7F7Fu;

uint32_t Alpha(int a) { return (static_cast<uint32_t>(a) << 24) | (kColor & 0xFFFFFFu); }

// One draw of the whole caption, moved from the slide position, in a
// colour.
struct Copy {
  float dx, dy;
  uint32_t color;
};

// Where the composed picture turns.
enum class Pivot { None, Corner, Centre };

// What a member is expected to draw: the caption's draws, turned.
struct Picture {
  std::vector<Copy> copies;
  Pivot pivot = Pivot::None;
  float degrees = 0;
};

std::vector<Copy> CaptionAnd(std::vector<Copy> copies) {
  copies.insert(copies.begin(), Copy{0, 0, kColor});
  return copies;
}

// The caption drawn at its slide position, then the copies, all under
// the picture's turn.
TestFrame Composed(const char16_t* caption, const Options& s, float p, const Picture& picture) {
  TestFrame frame(kW, kH, s.fill);
  const tagOrvoFont font = s.Font();
  texteffect::TextStage stage(frame.frame(), &font);
  const CTextEffectBase base = s.Base(0);
  const int n = static_cast<int>(std::char_traits<char16_t>::length(caption));
  const texteffect::CaptionPlace place = stage.Place(base, caption, n);
  const Gdiplus::PointF at = place.EntranceSlide(s.direction, p);
  if (picture.pivot != Pivot::None) {
    Gdiplus::Matrix turn;
    turn.RotateAt(picture.degrees, picture.pivot == Pivot::Corner ? at : Gdiplus::PointF(at.X + place.w / 2, at.Y + place.h / 2));
    EXPECT_EQ(stage.graphics().SetTransform(&turn), Gdiplus::Ok);
  }
  for (const Copy& c : picture.copies) stage.Draw(caption, n, {at.X + c.dx, at.Y + c.dy}, Gdiplus::SolidBrush(c.color));
  return frame;
}

std::vector<Copy> Echoes(int first, int end, float dx0, float sx, float sy, uint32_t color) {
  std::vector<Copy> copies;
  for (int i = first; i < end; ++i) copies.push_back({dx0 + i * sx, i * sy, color});
  return CaptionAnd(copies);
}

TEST(RemainTransformRenderers, DrawsByMemberAndProgress) {
  const char16_t caption[] = u"Echoing";
  Options s;
  s.h = s.v = TextPosition::Center;
  s.color = kColor;
  const float h = remaintest::Measure(caption, s).h;
  struct Case {
    const char* what;
    uint32_t id;
    int64_t t;
    Picture picture;
  };
  const Case cases[] = {
      {"upright at the start", kCircle, 0, {CaptionAnd({})}},
      {"a quarter turn about the corner", kCircle, 250, {CaptionAnd({}), Pivot::Corner, -90}},
      {"a full turn at the end", kCircle, kDur, {CaptionAnd({}), Pivot::Corner, -360}},
      {"a quarter turn about the centre half way", kRotate, 500, {CaptionAnd({}), Pivot::Centre, -90}},
      {"a full turn at the end", kRotate, kDur, {CaptionAnd({}), Pivot::Centre, -360}},
      {"opaque and upright at the start", kFadeRotate, 0, {{{0, 0, Alpha(255)}}}},
      {"three quarters opaque", kFadeRotate, 250, {{{0, 0, Alpha(191)}}, Pivot::Centre, -90}},
      {"half turned at half opacity", kFadeRotate, 500, {{{0, 0, Alpha(127)}}, Pivot::Centre, -180}},
      {"opaque again at the end", kFadeRotate, kDur, {{{0, 0, Alpha(255)}}, Pivot::Centre, -360}},
      {"invisible echoes at the start", kBlocked, 0, {CaptionAnd({})}},
      {"five copies at their peak", kBlocked, 500, {Echoes(0, 5, 0, -1, 1, Alpha(127))}},
      {"three copies rising", kBlocked2, 300, {Echoes(0, 3, 10, -1, 1, Alpha(19))}},
      {"five copies at their peak", kBlocked2, 500, {Echoes(0, 5, 10, -1, 1, Alpha(32))}},
      {"half turned with its copies", kBlocked3, 500, {Echoes(0, 5, 0, -1, 1, Alpha(32)), Pivot::Centre, -180}},
      {"no copies at the start", kBlocked3, 0, {CaptionAnd({})}},
      {"seven copies at their peak", kMotion, 500, {Echoes(0, 7, 0, 1, 0, Alpha(32))}},
      {"twelve copies falling", kMotion, 800, {Echoes(0, 12, 0, 1, 0, Alpha(12))}},
      {"fifteen invisible copies at the end", kMotion, kDur, {CaptionAnd({})}},
      {"four copies narrowing", kBlur, 250, {Echoes(1, 5, 0, 1, 1, Alpha(16))}},
      {"no copies at the middle", kBlur, 500, {CaptionAnd({})}},
      {"nine invisible copies at the start", kBlur, 0, {CaptionAnd({})}},
      {"a shadow under the caption", kShadowed, 0, {CaptionAnd({{0, 0, Alpha(127)}})}},
      {"a shadow moved out and fading", kShadowed, 750, {CaptionAnd({{0.25f * h, 0.25f * h, Alpha(31)}})}},
      {"a dimmed edge up and left", kEngraved, 300, {CaptionAnd({{-1, -1, kDimmed}})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << ": " << c.what);
    Remain(c.id, caption, c.t, s);  // every glyph at its offsets drawn once: see Alike
    EXPECT_TRUE(Remain(c.id, caption, c.t, s).SameAs(Composed(caption, s, c.t / float(kDur), c.picture)));
  }
}

// The members play about the position the phase slides the caption to.
TEST(RemainTransformRenderers, PlayAboutTheSlidePosition) {
  const char16_t caption[] = u"Echoing";
  struct Case {
    uint32_t id;
    TextDirection direction;
    int64_t t;
    Picture picture;
  };
  const Case cases[] = {
      {kMotion, TextDirection::Left, 500, {Echoes(0, 7, 0, 1, 0, Alpha(32))}},
      {kCircle, TextDirection::Bottom, 500, {CaptionAnd({}), Pivot::Corner, -180}},
      {kRotate, TextDirection::Right, 500, {CaptionAnd({}), Pivot::Centre, -90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Options s;
    s.h = s.v = TextPosition::Center;
    s.color = kColor;
    s.direction = c.direction;
    const TestFrame drawn = Remain(c.id, caption, c.t, s);
    EXPECT_FALSE(drawn.SameAs(Remain(c.id, caption, c.t, Options{})));
    EXPECT_TRUE(remaintest::Alike(drawn, Composed(caption, s, c.t / float(kDur), c.picture)));
  }
}

// Left of the sweeping boundary the caption is dimmed, right of it in full
// colour; the boundary runs to the right end and back.
TEST(RemainTransformRenderers, FadeSweepsADimmingBoundary) {
  const char16_t caption[] = u"WWWWWWWW";  // ink across the whole box
  Options s;
  s.color = remaintest::kWhite;
  const texteffect::CaptionPlace place = remaintest::Measure(caption, s);
  const TestFrame full = remaintest::AtRest(caption, s);
  Options dim = s;
  dim.color = kDimmed;
  const TestFrame dimmed = remaintest::AtRest(caption, dim);
  struct Case {
    int64_t t;
    float boundary;  // fraction of the box from its left end
  };
  const Case cases[] = {{0, 0}, {250, 0.125f}, {500, 0.5f}, {707, 1}, {900, 0.38f}, {kDur, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const TestFrame drawn = Remain(kFade, caption, c.t, s);
    const float boundary = place.ax + c.boundary * place.w;
    int dimmedColumns = 0, fullColumns = 0;
    const float right = place.ax + place.w;
    for (int x = 0; x < kW; ++x) {
      if (std::fabs(x - boundary) < 1.5f || std::fabs(x - right) < 1.5f) continue;
      // The box right of the boundary in full colour, the rest dimmed.
      const bool inFull = x >= boundary && x < right;
      const TestFrame& expected = inFull ? full : dimmed;
      bool same = true;
      for (int y = 0; y < kH; ++y) same = same && drawn.at(x, y) == expected.at(x, y);
      ASSERT_TRUE(same) << "column " << x;
      if (x >= place.ax && x < right) ++(inFull ? fullColumns : dimmedColumns);
    }
    EXPECT_EQ(dimmedColumns > 0, c.boundary > 0.1f);
    EXPECT_EQ(fullColumns > 0, c.boundary < 0.9f);
  }
}

TEST(RemainTransformRenderers, NothingToDrawLeavesTheFrame) {
  for (uint32_t id : {kCircle, kRotate, kFadeRotate, kBlocked, kBlocked2, kBlocked3, kMotion, kBlur, kShadowed,
                      kEngraved, kFade})
    remaintest::ExpectNothingDrawn(id);
}

}  // namespace
