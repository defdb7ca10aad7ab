#pragma once
// Probes for the exit members that move, resize or fade the whole caption:
// the caption drawn plainly at a point with a font of its face at a given
// size and style, the box measured with such a font, and exit rows drawn
// with a font record of a given style.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "exit_probe.h"

namespace exitprobe {

constexpr int kSize = 28;

inline size_t Length(const char16_t* caption) { return std::char_traits<char16_t>::length(caption); }

// An exit row drawn with the probe's font record at a given style.
inline TestFrame DrawnStyled(uint32_t id, const char16_t* caption, int64_t t, int style, const Look& look = {},
                             int64_t dur = kDur) {
  TestFrame frame(kW, kH, look.fill);
  CTextEffectBase base = Phase(id, look);
  tagOrvoFont font = texttest::MakeFont(u"Arial", kSize, look.color, style);
  EXPECT_EQ(
      DispatchTextEffect(TextEffectCatalogue(TextEffectPhase::Exit), &base, frame.frame(), caption, &font, t, dur), 1)
      << id;
  return frame;
}

// The caption at (x, y) with the probe's face at `size` points, plain
// otherwise: what a member that only places, sizes and colours it draws.
inline TestFrame AtPoint(const char16_t* caption, Gdiplus::PointF at, float size, uint32_t argb, int style = 0,
                         uint32_t fill = texttest::kGrey) {
  TestFrame frame(kW, kH, fill);
  tagOrvoFont record = texttest::MakeFont(u"Arial", kSize, argb);
  texteffect::TextStage stage(frame.frame(), &record);
  const std::unique_ptr<Gdiplus::Font> font = texteffect::MemberFont(&record, size, style);
  const Gdiplus::SolidBrush brush(argb);
  stage.Draw(caption, static_cast<int>(Length(caption)), at, brush, *font);
  EXPECT_EQ(stage.Result(), 1);
  return frame;
}

// The caption measured and placed with the probe's face at `size` points.
inline texteffect::CaptionPlace MeasureAt(const char16_t* caption, float size, int style = 0, const Look& look = {}) {
  TestFrame frame(kW, kH);
  const CTextEffectBase base = Phase(0, look);
  tagOrvoFont record = texttest::MakeFont(u"Arial", kSize, look.color);
  texteffect::TextStage stage(frame.frame(), &record);
  const std::unique_ptr<Gdiplus::Font> font = texteffect::MemberFont(&record, size, style);
  return stage.Place(base, caption, static_cast<int>(Length(caption)), *font);
}

// Two drawings put their ink in the same box, give or take `slack` pixels
// (a point apart by a fraction of a pixel may rasterise a column over).
inline void ExpectSameBox(const TestFrame& drawn, const TestFrame& expected, int slack = 1) {
  const PixelBox a = drawn.Changed(), b = expected.Changed();
  ASSERT_FALSE(b.empty());
  ASSERT_FALSE(a.empty());
  EXPECT_NEAR(a.left, b.left, slack);
  EXPECT_NEAR(a.right, b.right, slack);
  EXPECT_NEAR(a.top, b.top, slack);
  EXPECT_NEAR(a.bottom, b.bottom, slack);
}

// Every exit row that divides by its duration draws nothing and succeeds
// without one.
inline void ExpectNothingWithoutDuration(std::initializer_list<uint32_t> ids) {
  for (uint32_t id : ids)
    for (int64_t dur : {int64_t{0}, int64_t{-5}}) {
      TestFrame frame(kW, kH);
      EXPECT_EQ(Draw(frame, id, u"Caption", 0, {}, dur), 1) << id;
      EXPECT_TRUE(frame.Changed().empty()) << id;
    }
}

}  // namespace exitprobe
