// Zoom, bounce and push entrances: the caption scales into place, drops in
// with two bounces, or is pushed into its box through a moving clip.
#include <cstdint>

#include "VideoFrame.h"
#include "textframe.h"

namespace texteffect {
namespace {

// The caption drawn at the slide position and scaled about that corner,
// growing from nothing (Zoom Out, Zoom Fade Out: nothing shows while the
// progress is under 0.1) or shrinking from twice its size (Zoom In).
enum class Scale { Grows, Shrinks };

template <Scale scale, bool ramp>
int Zoom(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
         int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  TextStage stage(frame, font);
  const EnteringCaption e = stage.Enter(*base, caption, t, dur);
  if (scale == Scale::Grows && e.p < 0.1f) return stage.Result();
  const float s = scale == Scale::Grows ? e.p : 2.0f - e.p;
  const Gdiplus::Matrix matrix(s, 0, 0, s, (1 - s) * e.at.X, (1 - s) * e.at.Y);
  stage.Check(stage.graphics().SetTransform(&matrix));
  const Gdiplus::SolidBrush brush(ramp ? AlphaRamp(stage.color(), e.p) : stage.color());
  stage.Draw(caption, e.n, e.at, brush);
  return stage.Result();
}

// The caption comes down a 45-degree line from up-left, rising into view
// through a band above its rest line, then falls the last height and
// bounces twice (to h/8 and h/16) before it rests.
int Bounce(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
           int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  TextStage stage(frame, font);
  const EnteringCaption e = stage.Enter(*base, caption, t, dur);
  const float h = e.place.h;
  const float w = e.place.w;
  const float x = e.at.X - 2 * h * (1 - e.p);
  const float y = e.at.Y;
  const Gdiplus::SolidBrush brush(stage.color());
  if (e.p < 0.5f) {
    const float E = 2 * e.p;
    stage.ClipToBox(x, x + w, y - E * h, y);
    stage.Check(stage.graphics().TranslateTransform(0, -(1 - E) * h));
    stage.Draw(caption, e.n, {x, y - h}, brush);
    return stage.Result();
  }
  const float G = 2 * e.p - 1;
  float top = y;
  if (G <= 1.0f / 3)
    top = y - h * (1 - 9 * G * G);
  else if (G <= 2.0f / 3)
    top = y - 4.5f * h * (G - 1.0f / 3) * (2.0f / 3 - G);
  else if (G < 1)
    top = y - 2.25f * h * (G - 2.0f / 3) * (1 - G);
  stage.Draw(caption, e.n, {x, top}, brush);
  return stage.Result();
}

// The push members: one clip box in frame pixels and the caption moved by
// a translation, drawn fully opaque whatever the font colour's alpha.
struct Push {
  float left, right, top, bottom;  // clip box
  float dx, dy;                    // translation of the caption
};

// "Push in": the clip opens leftwards from the box's right edge while the
// caption comes in from the left.
Push PushInLayout(const EnteringCaption& e) {
  const float x = e.at.X, y = e.at.Y, w = e.place.w, h = e.place.h;
  return {x + w - e.p * w, x + w, y, y + h, e.p * w - w, 0};
}

// "Push in 2": the clip opens rightwards while the caption comes in from
// the right.
Push PushIn2Layout(const EnteringCaption& e) {
  const float x = e.at.X, y = e.at.Y, w = e.place.w, h = e.place.h;
  return {x, x + e.p * w, y, y + h, static_cast<float>(Trunc((1 - e.p) * w)), 0};
}

// "Push in Up to Down" and "Push in Down to Up": the clip opens downwards
// while the caption comes down from above (or up from below).
template <int sign>
Push PushVerticalLayout(const EnteringCaption& e) {
  const float x = e.at.X, y = e.at.Y, w = e.place.w, h = e.place.h;
  return {x, x + w, y, y + e.p * h, 0, sign * static_cast<float>(Trunc((1 - e.p) * h))};
}

template <Push (*layout)(const EnteringCaption&)>
int PushIn(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
           int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  TextStage stage(frame, font);
  const EnteringCaption e = stage.Enter(*base, caption, t, dur);
  const Push push = layout(e);
  stage.ClipToBox(push.left, push.right, push.top, push.bottom);
  stage.Check(stage.graphics().TranslateTransform(push.dx, push.dy));
  const Gdiplus::SolidBrush brush(WithAlpha(stage.color(), 255));
  stage.Draw(caption, e.n, e.at, brush);
  return stage.Result();
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Entrance, 15, Zoom<Scale::Grows, false>},        // "Zoom Out"
    {TextEffectPhase::Entrance, 16, Zoom<Scale::Grows, true>},         // "Zoom Fade Out"
    {TextEffectPhase::Entrance, 17, Zoom<Scale::Shrinks, true>},       // "Zoom In"
    {TextEffectPhase::Entrance, 18, Bounce},
    {TextEffectPhase::Entrance, 7, PushIn<PushInLayout>},
    {TextEffectPhase::Entrance, 8, PushIn<PushIn2Layout>},
    {TextEffectPhase::Entrance, 9, PushIn<PushVerticalLayout<-1>>},    // "Push in Up to Down"
    {TextEffectPhase::Entrance, 10, PushIn<PushVerticalLayout<1>>},    // "Push in Down to Up"
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
