#pragma once
// Entrance rows drawn on a small frame for pixel probes: one phase setup,
// the caption's measured place, and the ink of a drawing.
#include <gtest/gtest.h>

#include <string>

#include "catalogue.h"
#include "exit_probe.h"
#include "text_canvas.h"
#include "textframe.h"

namespace entrance {

using texttest::PixelBox;
using texttest::TestFrame;

constexpr int64_t kDur = 1000;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Entrance rows that draw the caption by the plain slide, the references
// for members that add a clip or a transform to it.
constexpr uint32_t kSlideIn = 1, kFadeIn = 2;

// The phase's direction and positions, the font colour and the frame's fill
// as the exit probes have them, and a frame of its own size.
struct Scene : exitprobe::Look {
  double customX = 0, customY = 0;
  int width = 360, height = 140;
};

inline CTextEffectBase Phase(uint32_t id, const Scene& s) {
  CTextEffectBase base = exitprobe::Phase(id, s);
  base.SetCustomHPos(s.customX);
  base.SetCustomVPos(s.customY);
  return base;
}

inline tagOrvoFont Font(const Scene& s) { return texttest::MakeFont(u"Arial", 30, s.color, 1); }

// Row id of the entrance catalogue at t of kDur; the renderer must succeed.
inline texttest::TestFrame Drawn(uint32_t id, const char16_t* caption, int64_t t, const Scene& s = {}) {
  texttest::TestFrame frame(s.width, s.height, s.fill);
  CTextEffectBase base = Phase(id, s);
  tagOrvoFont font = Font(s);
  EXPECT_EQ(
      DispatchTextEffect(TextEffectCatalogue(TextEffectPhase::Entrance), &base, frame.frame(), caption, &font, t, kDur),
      1)
      << "row " << id << " at " << t;
  return frame;
}

// The caption's text box and rest position as the renderers measure them.
inline texteffect::CaptionPlace Measure(const char16_t* caption, const Scene& s = {}) {
  texttest::TestFrame frame(s.width, s.height, s.fill);
  const CTextEffectBase base = Phase(0, s);
  const tagOrvoFont font = Font(s);
  texteffect::TextStage stage(frame.frame(), &font);
  return stage.Place(base, caption, static_cast<int>(std::char_traits<char16_t>::length(caption)));
}

using exitprobe::MaxAlpha;

// Two pixel boxes alike within tolerance pixels on every side.
inline void ExpectNear(const PixelBox& seen, const PixelBox& expected, double tolerance) {
  EXPECT_NEAR(seen.left, expected.left, tolerance);
  EXPECT_NEAR(seen.top, expected.top, tolerance);
  EXPECT_NEAR(seen.right, expected.right, tolerance);
  EXPECT_NEAR(seen.bottom, expected.bottom, tolerance);
}

}  // namespace entrance
