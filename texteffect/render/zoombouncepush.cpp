// Zoom, bounce and push entrances: the caption scales into place, drops in
// with two bounces, or is pushed into its box through a moving clip.
#include <cstdint>

#include "VideoFrame.h"
#include "textframe.h"
#include "win32/wstring.h"

namespace texteffect {
namespace {

// What every member of this family starts from: the whole caption measured
// and placed, the progress held as a float, and the entrance slide.
struct Entering {
  int n;
  CaptionPlace place;
  float P;
  Gdiplus::PointF at;
};

Entering Enter(TextStage& stage, const CTextEffectBase& base, const WCHAR* caption, int64_t t, int64_t dur) {
  Entering e;
  e.n = static_cast<int>(win32::StrLen(caption));
  e.place = stage.Place(base, caption, e.n);
  e.P = Progress(t, dur);
  e.at = e.place.EntranceSlide(base.GetTextDirection(), e.P);
  return e;
}

// The caption drawn at the slide position and scaled by s about that
// corner, with the caption brush or the alpha ramp. Nothing shows while
// the progress is under a threshold.
int Zoom(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
         int64_t dur, bool grows, bool ramp, float threshold) {
  if (NothingToDraw(caption, dur)) return 1;
  TextStage stage(frame, font);
  const Entering e = Enter(stage, *base, caption, t, dur);
  if (e.P < threshold) return stage.Result();
  const float s = grows ? e.P : 2.0f - e.P;
  const Gdiplus::Matrix scale(s, 0, 0, s, (1 - s) * e.at.X, (1 - s) * e.at.Y);
  stage.Check(stage.graphics().SetTransform(&scale));
  const Gdiplus::SolidBrush brush(ramp ? AlphaRamp(stage.color(), e.P) : stage.color());
  stage.Draw(caption, e.n, e.at, brush);
  return stage.Result();
}

constexpr float kNoThreshold = -1.0f;

int ZoomOut(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
            int64_t dur) {
  return Zoom(frame, base, caption, font, t, dur, true, false, 0.1f);
}

int ZoomFadeOut(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font,
                int64_t t, int64_t dur) {
  return Zoom(frame, base, caption, font, t, dur, true, true, 0.1f);
}

int ZoomIn(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
           int64_t dur) {
  return Zoom(frame, base, caption, font, t, dur, false, true, kNoThreshold);
}

// The caption comes down a 45-degree line from up-left, rising into view
// through a band above its rest line, then falls the last height and
// bounces twice (to h/8 and h/16) before it rests.
int Bounce(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
           int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  TextStage stage(frame, font);
  const Entering e = Enter(stage, *base, caption, t, dur);
  const float h = e.place.h;
  const float w = e.place.w;
  const float x = e.at.X - 2 * h * (1 - e.P);
  const float y = e.at.Y;
  const Gdiplus::SolidBrush brush(stage.color());
  if (e.P < 0.5f) {
    const float E = 2 * e.P;
    stage.ClipToBox(x, x + w, y - E * h, y);
    stage.Check(stage.graphics().TranslateTransform(0, -(1 - E) * h));
    stage.Draw(caption, e.n, {x, y - h}, brush);
    return stage.Result();
  }
  const float G = 2 * e.P - 1;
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

using PushLayout = Push (*)(const Entering& e);

int DrawPush(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
             int64_t dur, PushLayout layout) {
  if (NothingToDraw(caption, dur)) return 1;
  TextStage stage(frame, font);
  const Entering e = Enter(stage, *base, caption, t, dur);
  const Push push = layout(e);
  stage.ClipToBox(push.left, push.right, push.top, push.bottom);
  stage.Check(stage.graphics().TranslateTransform(push.dx, push.dy));
  const Gdiplus::SolidBrush brush(WithAlpha(stage.color(), 255));
  stage.Draw(caption, e.n, e.at, brush);
  return stage.Result();
}

int PushIn(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
           int64_t dur) {
  return DrawPush(frame, base, caption, font, t, dur, [](const Entering& e) {
    const float x = e.at.X, y = e.at.Y, w = e.place.w, h = e.place.h;
    return Push{x + w - e.P * w, x + w, y, y + h, e.P * w - w, 0};
  });
}

int PushIn2(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
            int64_t dur) {
  return DrawPush(frame, base, caption, font, t, dur, [](const Entering& e) {
    const float x = e.at.X, y = e.at.Y, w = e.place.w, h = e.place.h;
    return Push{x, x + e.P * w, y, y + h, static_cast<float>(Trunc((1 - e.P) * w)), 0};
  });
}

int PushInUpToDown(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font,
                   int64_t t, int64_t dur) {
  return DrawPush(frame, base, caption, font, t, dur, [](const Entering& e) {
    const float x = e.at.X, y = e.at.Y, w = e.place.w, h = e.place.h;
    return Push{x, x + w, y, y + e.P * h, 0, -static_cast<float>(Trunc((1 - e.P) * h))};
  });
}

int PushInDownToUp(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font,
                   int64_t t, int64_t dur) {
  return DrawPush(frame, base, caption, font, t, dur, [](const Entering& e) {
    const float x = e.at.X, y = e.at.Y, w = e.place.w, h = e.place.h;
    return Push{x, x + w, y, y + e.P * h, 0, static_cast<float>(Trunc((1 - e.P) * h))};
  });
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Entrance, 15, ZoomOut},
    {TextEffectPhase::Entrance, 16, ZoomFadeOut},
    {TextEffectPhase::Entrance, 17, ZoomIn},
    {TextEffectPhase::Entrance, 18, Bounce},
    {TextEffectPhase::Entrance, 7, PushIn},
    {TextEffectPhase::Entrance, 8, PushIn2},
    {TextEffectPhase::Entrance, 9, PushInUpToDown},
    {TextEffectPhase::Entrance, 10, PushInDownToUp},
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
