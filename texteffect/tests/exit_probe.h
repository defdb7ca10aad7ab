#pragma once
// Probes for the exit members: draw an exit row, draw the caption as the
// exit slide alone carries it, and compare a drawing pixel by pixel with
// what a shape over the caption's rectangle says each part should show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "catalogue.h"
#include "text_canvas.h"
#include "textframe.h"

namespace exitprobe {

using texttest::PixelBox;
using texttest::TestFrame;

constexpr int kW = 640, kH = 480;
constexpr int64_t kDur = 1000;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kHalfWhite = 0x7FFFFFFFu;

struct Look {
  TextDirection direction = TextDirection::None;
  TextPosition h = TextPosition::Near;
  TextPosition v = TextPosition::Near;
  uint32_t color = kWhite;
  uint32_t fill = texttest::kGrey;
};

inline CTextEffectBase Phase(uint32_t id, const Look& look) {
  CTextEffectBase base;
  base.SetTextEffectID(id);
  base.SetTextDirection(look.direction);
  base.SetAlignment(look.h);
  base.SetLineAlignment(look.v);
  return base;
}

inline int Draw(TestFrame& frame, uint32_t id, const char16_t* caption, int64_t t, const Look& look = {},
                int64_t dur = kDur) {
  CTextEffectBase base = Phase(id, look);
  tagOrvoFont font = texttest::MakeFont(u"Arial", 28, look.color);
  return DispatchTextEffect(TextEffectCatalogue(TextEffectPhase::Exit), &base, frame.frame(), caption, &font, t, dur);
}

inline TestFrame Drawn(uint32_t id, const char16_t* caption, int64_t t, const Look& look = {}) {
  TestFrame frame(kW, kH, look.fill);
  EXPECT_EQ(Draw(frame, id, caption, t, look), 1) << id;
  return frame;
}

// The caption where the exit slide alone puts it at t, with no effect: at
// rest (the None row) without a named edge, else the "Out" row.
inline TestFrame Slid(const char16_t* caption, int64_t t, const Look& look = {}) {
  return Drawn(look.direction == TextDirection::None ? 0 : 1, caption, t, look);
}

// The first n units of the caption measured and placed as the members do
// (the whole caption for n < 0).
inline texteffect::CaptionPlace Measure(const char16_t* caption, const Look& look = {}, int n = -1) {
  TestFrame frame(kW, kH);
  const CTextEffectBase base = Phase(0, look);
  tagOrvoFont font = texttest::MakeFont(u"Arial", 28, look.color);
  texteffect::TextStage stage(frame.frame(), &font);
  return stage.Place(base, caption, n < 0 ? static_cast<int>(std::char_traits<char16_t>::length(caption)) : n);
}

// The highest alpha on the frame: over a transparent fill, the brush's.
inline int MaxAlpha(const TestFrame& frame) {
  int best = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) best = std::max<int>(best, static_cast<int>(frame.at(x, y) >> 24));
  return best;
}

// The highest alpha a member draws at t over a transparent frame, with a
// font colour whose own alpha is 0x40.
inline int AlphaDrawn(uint32_t id, int64_t t) {
  Look look;
  look.fill = 0;
  look.color = 0x40FFFFFFu;
  return MaxAlpha(Drawn(id, u"III", t, look));
}

// The caption's rectangle on the frame at progress p.
struct CaptionRect {
  float x, y, w, h;
};

inline CaptionRect RectAt(const char16_t* caption, float p, const Look& look = {}) {
  const texteffect::CaptionPlace place = Measure(caption, look);
  const Gdiplus::PointF at = place.ExitSlide(look.direction, p);
  return {at.X, at.Y, place.w, place.h};
}

// Which drawing a point should show, from its place (u, v) in fractions of
// the caption's rectangle (0 to 1 inside it).
using Shows = std::function<const TestFrame*(float u, float v)>;

// Every pixel where either the drawing or a reference carries ink, and
// whose neighbourhood (1.5 pixels around its centre) the shape gives to one
// reference only, holds that reference's pixel. Pixels on a shape's edge
// are left alone: which side takes them is the rasteriser's business.
inline void ExpectShows(const TestFrame& drawn, const CaptionRect& r, const Shows& shows,
                        std::initializer_list<const TestFrame*> references, uint32_t fill = texttest::kGrey) {
  int checked = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      bool ink = drawn.at(x, y) != fill;
      for (const TestFrame* ref : references) ink = ink || ref->at(x, y) != fill;
      if (!ink) continue;
      const TestFrame* expected = nullptr;
      bool clear = true;
      for (float dy : {-1.5f, 0.0f, 1.5f})
        for (float dx : {-1.5f, 0.0f, 1.5f}) {
          const TestFrame* s = shows((x + 0.5f + dx - r.x) / r.w, (y + 0.5f + dy - r.y) / r.h);
          if (expected && s != expected) clear = false;
          expected = s;
        }
      if (!clear) continue;
      ++checked;
      ASSERT_EQ(drawn.at(x, y), expected->at(x, y)) << "at " << x << "," << y;
    }
  EXPECT_GT(checked, 50);  // the probe saw the caption's ink
}

}  // namespace exitprobe
