#pragma once
// Drawing one remain effect through its catalogue row onto a test frame,
// with the phase's placement and the font as a test case sets them, and
// probes of what it drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "catalogue.h"
#include "text_canvas.h"
#include "textframe.h"

namespace remaintest {

constexpr int64_t kDur = 1000;
constexpr int kW = 640, kH = 480;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// One call's options: the phase's placement and the caption's font.
struct Options {
  TextDirection direction = TextDirection::None;
  TextPosition h = TextPosition::Near;
  TextPosition v = TextPosition::Near;
  uint32_t color = kWhite;
  int size = 28;
  int style = 0;
  uint32_t fill = texttest::kGrey;

  CTextEffectBase Base(uint32_t id) const {
    CTextEffectBase base;
    base.SetTextEffectID(id);
    base.SetTextDirection(direction);
    base.SetAlignment(h);
    base.SetLineAlignment(v);
    return base;
  }
  tagOrvoFont Font() const { return texttest::MakeFont(u"Arial", size, color, style); }
};

inline int DrawRemain(texttest::TestFrame& frame, uint32_t id, const char16_t* caption, int64_t t,
                      const Options& s = {}, int64_t dur = kDur) {
  CTextEffectBase base = s.Base(id);
  tagOrvoFont font = s.Font();
  return DispatchTextEffect(TextEffectCatalogue(TextEffectPhase::Remain), &base, frame.frame(), caption, &font, t,
                            dur);
}

inline texttest::TestFrame Remain(uint32_t id, const char16_t* caption, int64_t t, const Options& s = {}) {
  texttest::TestFrame frame(kW, kH, s.fill);
  EXPECT_EQ(DrawRemain(frame, id, caption, t, s), 1);
  return frame;
}

// The caption still at its rest position (the None row), with the setup's
// font.
inline texttest::TestFrame AtRest(const char16_t* caption, const Options& s = {}) { return Remain(0, caption, 0, s); }

// The caption's box and rest position measured with the setup's font.
inline texteffect::CaptionPlace Measure(const char16_t* caption, const Options& s = {}) {
  texttest::TestFrame frame(kW, kH);
  const CTextEffectBase base = s.Base(0);
  const tagOrvoFont font = s.Font();
  texteffect::TextStage stage(frame.frame(), &font);
  return stage.Place(base, caption, static_cast<int>(std::char_traits<char16_t>::length(caption)));
}

// Ink at its rest box moved by (dx, dy), to a pixel of antialiasing.
inline void ExpectMoved(const texttest::PixelBox& box, const texttest::PixelBox& rest, float dx, float dy) {
  ASSERT_FALSE(box.empty());
  EXPECT_NEAR(box.left, rest.left + dx, 1.01);
  EXPECT_NEAR(box.right, rest.right + dx, 1.01);
  EXPECT_NEAR(box.top, rest.top + dy, 1.01);
  EXPECT_NEAR(box.bottom, rest.bottom + dy, 1.01);
}

// The same picture but for antialiasing: the drawing layer may shade a
// glyph's edges a few levels differently the first time it draws that
// glyph at a new size or offset. A misplaced run or a wrong font differs
// by far more.
inline bool Alike(const texttest::TestFrame& a, const texttest::TestFrame& b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a.at(x, y) >> shift) & 0xFF) - static_cast<int>((b.at(x, y) >> shift) & 0xFF);
        if (d > 8 || d < -8) return false;
      }
  return true;
}

inline int MaxAlpha(const texttest::TestFrame& frame) {
  int best = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) best = std::max<int>(best, frame.at(x, y) >> 24);
  return best;
}

// An empty caption, or a duration of 0 or less, returns 1 and leaves every
// pixel as it was.
inline void ExpectNothingDrawn(uint32_t id) {
  SCOPED_TRACE(testing::Message() << "remain id " << id);
  const texttest::TestFrame clean(kW, kH);
  for (const char16_t* caption : {static_cast<const char16_t*>(nullptr), u""}) {
    texttest::TestFrame frame(kW, kH);
    EXPECT_EQ(DrawRemain(frame, id, caption, 500), 1);
    EXPECT_TRUE(frame.SameAs(clean));
  }
  for (int64_t dur : {0, -1000}) {
    texttest::TestFrame frame(kW, kH);
    EXPECT_EQ(DrawRemain(frame, id, u"Caption", 0, {}, dur), 1);
    EXPECT_TRUE(frame.SameAs(clean));
  }
}

}  // namespace remaintest
