// Exits that split the caption as time passes: the leading characters stay
// together and leave by the exit slide, while the characters released from
// the end are drawn one by one away from them, dropping toward the bottom
// of the frame, flying to its right edge, or spreading out and fading.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "VideoFrame.h"
#include "textframe.h"

namespace texteffect {
namespace {

// The caption cut at one progress: the first `kept` units lead, the units
// from `kept` to n - 1 trail, and `at` is where the leading part stands.
struct Parting {
  const WCHAR* caption;
  EnteringCaption whole;  // the whole caption measured and slid out
  int kept;
  CaptionPlace place;  // the box the member positions by
  Gdiplus::PointF at;
};

// Which box places the leading part: the whole caption's, or its own.
enum class Box { Whole, Leading };

using Trailing = void (*)(TextStage& stage, const Parting& part);

// The shared steps: the characters released so far (n x p, truncated, kept
// inside the caption for times outside the phase), nothing at all once
// every one is released, else the leading part with the caption brush at
// its slide position followed by the member's trailing characters.
template <Box box, Trailing trailing>
int Splitting(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
              int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& whole) {
    const int released = std::clamp(Trunc(static_cast<float>(whole.n) * whole.p), 0, whole.n);
    const int kept = whole.n - released;
    if (kept == 0) return;
    Parting part{caption, whole, kept, whole.place, whole.at};
    if (box == Box::Leading) {
      part.place = stage.Place(*base, caption, kept);
      part.at = part.place.ExitSlide(base->GetTextDirection(), whole.p);
    }
    const Gdiplus::SolidBrush brush(stage.color());
    stage.Draw(caption, kept, part.at, brush);
    trailing(stage, part);
  });
}

// "falling off": the first released character drops by its line's distance
// to the bottom edge times p, each one after it a further H x p, until one
// would stand below the frame. Each stands where the measured width of the
// caption up to and including it ends.
void Falling(TextStage& stage, const Parting& part) {
  const float H = part.place.H, p = part.whole.p;
  const Gdiplus::SolidBrush brush(stage.color());
  float y = part.at.Y + std::fabs(H - part.at.Y) * p;
  for (int i = part.kept; i < part.whole.n; ++i, y += H * p) {
    if (H < y) break;
    const float left = part.at.X + stage.Measure(part.caption, i + 1, stage.font()).Width;
    stage.Draw(part.caption + i, 1, {left, y}, brush);
  }
}

// "Fly Out": the released characters stand at 1/2, then 1/2 + 1/3, ... of
// the way from the leading part to the right edge; the first past the edge
// ends the flight (a third never fits).
void Flying(TextStage& stage, const Parting& part) {
  const float W = part.place.W, s = W - part.at.X;
  const Gdiplus::SolidBrush brush(stage.color());
  float x = part.at.X;
  for (int i = part.kept, k = 2; i < part.whole.n; ++i, ++k) {
    x += s / static_cast<float>(k);
    if (W < x) break;
    stage.Draw(part.caption + i, 1, {x, part.at.Y}, brush);
  }
}

// "unfold": the released characters follow the leading part at twice the
// caption's mean character width apart, all fading together.
void Unfolding(TextStage& stage, const Parting& part) {
  const float step = 2 * part.whole.place.w / static_cast<float>(part.whole.n);
  const Gdiplus::SolidBrush brush(WithAlpha(stage.color(), Trunc((1 - part.whole.p) * 255)));
  float x = part.at.X + part.place.w;
  for (int i = part.kept; i < part.whole.n; ++i) {
    x += step;
    stage.Draw(part.caption + i, 1, {x, part.at.Y}, brush);
  }
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Exit, 45, Splitting<Box::Whole, Falling>},     // "falling off"
    {TextEffectPhase::Exit, 48, Splitting<Box::Leading, Flying>},    // "Fly Out"
    {TextEffectPhase::Exit, 49, Splitting<Box::Leading, Unfolding>}, // "unfold"
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
