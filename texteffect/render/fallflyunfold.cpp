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

// Where character i of the caption stands when the caption is drawn at x:
// after the measured width of the characters before it.
float OwnPlace(TextStage& stage, const Parting& part, int i) {
  return part.at.X + (i > 0 ? stage.Measure(part.caption, i, stage.font()).Width : 0.0f);
}

// "falling off": the first released character drops by its line's distance
// to the bottom edge times p, each one after it a further H x p, until one
// would stand below the frame. Each drops straight down from its own place.
void Falling(TextStage& stage, const Parting& part) {
  const float H = part.place.H, p = part.whole.p;
  const Gdiplus::SolidBrush brush(stage.color());
  float y = part.at.Y + std::fabs(H - part.at.Y) * p;
  for (int i = part.kept; i < part.whole.n; ++i, y += H * p) {
    if (H < y) break;
    stage.Draw(part.caption + i, 1, {OwnPlace(stage, part, i), y}, brush);
  }
}

// A released character's flight to the right edge lasts this share of the
// phase.
constexpr float kFlight = 0.25f;

// "Fly Out": the caption is placed by its whole box, so the characters
// still shown keep their places; each released character (the last one
// first) leaves from its own place and speeds up towards the right edge,
// reaching it a quarter of the phase after its release. One released
// earlier stands further right and moves faster, so none passes over
// another; the first past the edge ends the flight.
void Flying(TextStage& stage, const Parting& part) {
  const float W = part.place.W, n = static_cast<float>(part.whole.n), steps = n * part.whole.p;
  const Gdiplus::SolidBrush brush(stage.color());
  for (int i = part.kept; i < part.whole.n; ++i) {
    // Character i is released once n x p reaches n - i.
    const float flown = std::max(0.0f, (steps - (n - static_cast<float>(i))) / (n * kFlight));
    const float from = OwnPlace(stage, part, i), x = from + (W - from) * flown * flown;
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
    {TextEffectPhase::Exit, 48, Splitting<Box::Whole, Flying>},      // "Fly Out"
    {TextEffectPhase::Exit, 49, Splitting<Box::Leading, Unfolding>}, // "unfold"
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
